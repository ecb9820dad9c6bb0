// Prints "name ratio limit" for the rows named on the command line, or for all of them.

#include "bench/measure.h"
#include "bench/rows.h"

#include <QApplication>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kelm::bench {
namespace {

// The name has three uses: the command line, the registered benchmark, and the search that leads
// the reporter back to the row. It must therefore be unique. The limit is only printed beside the
// ratio and does not change the exit status.
struct Row {
    const char* name;
    double limit;
    int repetitions;
    void (*measure)(benchmark::State&);
};

constexpr Row kRows[] = {
    {"display_srgb", 3.5, 25, displaySrgb},
    {"display_lut", 0.5, 7, displayLut},
    {"display_graded", 0.35, 7, displayGraded},
    {"display_threads", 0.33, 9, displayThreads},
    {"display_scaling", 1.15, 5, displayScaling},
    {"sorvel_mix", 1.3, 25, sorvelMix},
    {"image_setup", 0.5, 3, imageSetup},
    {"bucket_delivery", 1.5, 9, bucketDelivery},
    {"render_overhead", 1.1, 3, renderOverhead},
    {"raw_buckets", 1.3, 3, rawBuckets},
    {"raw_save", 1.15, 3, rawSave},
    {"raw_load", 1.5, 3, rawLoad},
    {"exr_save", 1.1, 7, exrSave},
    {"load_png", 1.0, 5, [](benchmark::State& state) { loadFile(state, "picture.png"); }},
    {"load_hdr", 1.0, 5, [](benchmark::State& state) { loadFile(state, "picture.hdr"); }},
    {"load_tga", 1.0, 5, [](benchmark::State& state) { loadFile(state, "picture.tga"); }},
    {"load_bmp", 1.0, 5, [](benchmark::State& state) { loadFile(state, "picture.bmp"); }},
    {"load_jpeg", 1.2, 5, [](benchmark::State& state) { loadFile(state, "picture.jpg"); }},
    {"load_exr", 1.2, 5, [](benchmark::State& state) { loadFile(state, "picture.exr"); }},
    {"load_tiff", 2.0, 5, [](benchmark::State& state) { loadFile(state, "picture.tif"); }},
    {"memory", 1.1, 1, peakMemory},
    {"idle_window", 0.01, 1, idleWindow},
};

const Row* findRow(std::string_view name)
{
    // The names are compared by their text, not by pointer, because `name` is a string_view. An
    // unknown name yields null.
    const Row* const row = std::ranges::find(kRows, name, &Row::name);
    return row == std::end(kRows) ? nullptr : row;
}

/// The ratios go to standard output, and the costs behind them to standard error.
class RatioReporter final : public benchmark::BenchmarkReporter {
    // Answering true lets the benchmarks run. Nothing is printed about the machine, so standard
    // output holds only the rows.
    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;

            // The function name comes without the suffix that the library adds for a fixed
            // iteration count. runRow() registered it from the table, so the search finds it.
            const Row& row = *findRow(run.run_name.function_name);
            // compare() leaves both counters. A measure that sets only one would make at() throw.
            const double ours = run.counters.at(kOurs);
            const double yardstick = run.counters.at(kYardstick);
            // Costs of 10 and 4 in "display_srgb" print as "display_srgb 2.500 3.5".
            std::printf("%s %.3f %g\n", row.name, ours / yardstick, row.limit);
            // Flushed at once, so that the ratio stands before its costs when both streams end up
            // in one place.
            std::fflush(stdout);
            std::fprintf(stderr, "    %.1f against %.1f\n", ours, yardstick);
        }
    }
};

int runRow(const char* name)
{
    const Row* const row = findRow(name);
    if (!row) {
        std::fprintf(stderr, "kelm_bench: there is no row \"%s\"\n", name);
        return EXIT_FAILURE;
    }

    RatioReporter reporter;
    // The fixed count stops the library from choosing its own, so the loop in compare() runs
    // exactly as often as the row says.
    benchmark::RegisterBenchmark(row->name, row->measure)->Iterations(row->repetitions);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}

/// Each row gets a process of its own, so that no figure depends on the heap that others left.
int runRows(std::vector<const char*> names)
{
    // A single name is measured right here. This is also where the child processes started below
    // end up, so they start no further ones.
    if (names.size() == 1)
        return runRow(names.front());
    if (names.empty())
        std::ranges::transform(kRows, std::back_inserter(names), &Row::name);

    bool failed = false;
    // `|=` lets the remaining rows run after one has failed. execute() answers a negative number
    // when a child crashes or cannot start, and that counts as a failure too.
    for (const char* name : names)
        failed |= QProcess::execute(QApplication::applicationFilePath(), {name}) != EXIT_SUCCESS;
    return failed ? EXIT_FAILURE : EXIT_SUCCESS;
}

} // namespace
} // namespace kelm::bench

int main(int argc, char** argv)
{
    // Qt picks its platform when the application object is created, so the default must be set
    // before that. A value from outside is kept, and the child processes inherit either one.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    const QApplication application(argc, argv);
    // QApplication has by now removed the options that it knows from `argc` and `argv`, so what
    // follows the program's name are row names.
    return kelm::bench::runRows({argv + 1, argv + argc});
}
