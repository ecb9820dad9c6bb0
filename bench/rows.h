// The measurements; docs/performance.md says what each one compares.
#pragma once

#include <benchmark/benchmark.h>

namespace kelm::bench {

// display_rows.cpp
void displaySrgb(benchmark::State& state);
void displayLut(benchmark::State& state);
void displayGraded(benchmark::State& state);
void displayThreads(benchmark::State& state);
void displayScaling(benchmark::State& state);
void sorvelMix(benchmark::State& state);

// render_rows.cpp
void imageSetup(benchmark::State& state);
void bucketDelivery(benchmark::State& state);
void renderOverhead(benchmark::State& state);
void idleWindow(benchmark::State& state);
void peakMemory(benchmark::State& state);

// raw_file_rows.cpp
void rawBuckets(benchmark::State& state);
void rawSave(benchmark::State& state);
void rawLoad(benchmark::State& state);

// image_file_rows.cpp
void exrSave(benchmark::State& state);
void loadFile(benchmark::State& state, const char* fileName);

} // namespace kelm::bench
