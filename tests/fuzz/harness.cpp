// The entry points of libFuzzer. Besides its own options the program takes:
//
//     --list          Prints the names of the readers.
//     --reader=NAME   The one to run.
//     --seed=FOLDER   Writes that reader's seeds there instead of running it.

#include "tests/fuzz/reader.h"
#include "tests/support/corpus.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>

// libFuzzer supplies this, its ordinary mutation; mutate() falls back on it.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace kelm::test {

// Aborting makes libFuzzer report the input as a crash and save it. Unlike assert(), the check
// stays in builds that define NDEBUG.
void require(bool holds, const char* what)
{
    if (!holds) {
        std::cerr << "Does not hold: " << what << '\n';
        std::abort();
    }
}

void requireOk(const ErrorChain& error)
{
    if (error)
        std::cerr << error << '\n';
    require(!error, "The operation succeeds");
}

namespace {

constexpr std::size_t kLargestCorpusSeed = 32 << 10;

constexpr std::string_view kHostileValues[] = {
    "0",     "-1",   "1",          "2",           "7",          "255",   "65536",
    "1e-30", "1e30", "-1e30",      "3.4e38",      "1e300",      "0.5",   "null",
    "true",  "[]",   "2147483647", "-2147483648", "4294967296", "false", "\"\""};

/// As integers, and as floats: the largest, infinity, NaN, the smallest, 1e30 and -1e30.
constexpr std::uint32_t kHostileWords[] = {
    0,          1,          2,          0x8000,     0xFFFF,     46340,
    0x1000000,  0x7FFFFFFF, 0x7FFFFFF0, 0x80000000, 0xFFFFFFFF, 0x7F7FFFFF,
    0x7F800000, 0x7FC00000, 0x00800000, 0x7149F2CA, 0xF149F2CA};

// Set once by initialise(), which libFuzzer calls before it mutates or runs an input. The
// functions below use it without a null check.
const Reader* chosenReader = nullptr;

// The result points into the readers' own tables, so those must last as long as the program.
std::vector<const Reader*> listReaders()
{
    std::vector<const Reader*> readers;
    for (const auto table :
         {getImageReaders(), getRenderReaders(), getSettingsReaders(), getMenuReaders()}) {
        for (const Reader& reader : table)
            readers.push_back(&reader);
    }
    return readers;
}

const std::string& getInputPath()
{
    // Both are created on the first call, which must come after chosenReader is set. One path
    // serves all inputs, each overwriting the last, and it keeps the extension because loaders are
    // picked by path.
    static const TempFolder folder;
    static const std::string path = folder.path(std::string("input") + chosenReader->extension);
    return path;
}

void writeSeeds(const std::string& folder)
{
    Seeds seeds = chosenReader->makeSeeds(getInputPath());
    // The corpus is optional; without one, the reader's own seeds are all there is.
    if (!corpusFolder().empty()) {
        for (const std::string& path : corpusFiles({}, chosenReader->extension)) {
            if (std::string bytes = readFile(path); bytes.size() <= kLargestCorpusSeed)
                seeds.push_back(std::move(bytes));
        }
    }

    for (std::size_t i = 0; i < seeds.size(); ++i)
        writeFile(folder + "/seed-" + std::to_string(i), seeds[i]);
}

/// What follows `prefix` in the first argument that starts with it, or null.
const char* findOption(std::span<char*> arguments, std::string_view prefix)
{
    for (const char* argument : arguments) {
        if (std::string_view(argument).starts_with(prefix))
            return argument + prefix.size();
    }
    return nullptr;
}

// libFuzzer ignores arguments that start with two dashes, so these can share its command line.
// Listing and seeding exit here, before any fuzzing starts.
void initialise(std::span<char*> arguments)
{
    // Nothing follows `--list`, but the pointer to that empty rest is not null and so counts as
    // found.
    if (findOption(arguments, "--list")) {
        for (const Reader* reader : listReaders())
            std::cout << reader->name << '\n';
        std::exit(EXIT_SUCCESS);
    }

    const char* const name = findOption(arguments, "--reader=");
    for (const Reader* reader : listReaders()) {
        if (name && std::string_view(name) == reader->name)
            chosenReader = reader;
    }
    if (!chosenReader) {
        std::cerr << "--reader=NAME must name one of --list\n";
        std::exit(EXIT_FAILURE);
    }

    if (const char* const folder = findOption(arguments, "--seed=")) {
        writeSeeds(folder);
        std::exit(EXIT_SUCCESS);
    }
}

/// Changed bytes mostly break a text's syntax. This keeps it, and so reaches what uses the values.
bool replaceNumber(std::string& text, std::minstd_rand& random)
{
    constexpr std::string_view kNumber = "-+.0123456789e";
    // The search starts at a random place, so different numbers get their turn. The + 1 also keeps
    // the modulo from being zero for an empty text. No digit behind that place means no change,
    // even if there are some before it.
    const std::size_t digit = text.find_first_of("0123456789", random() % (text.size() + 1));
    if (digit == std::string::npos)
        return false;

    // Widens from the digit to the whole number. In `a:-1.5}` the digit is at 3, the character
    // before the number at 1, so `first` is 2 and four characters are replaced. At the start of
    // the text npos + 1 wraps to 0, and at the end replace() cuts the excessive length.
    const std::size_t first = text.find_last_not_of(kNumber, digit) + 1;
    text.replace(first, text.find_first_not_of(kNumber, digit) - first,
                 kHostileValues[random() % std::size(kHostileValues)]);
    return true;
}

bool replaceWord(std::string& bytes, std::minstd_rand& random)
{
    std::uint32_t word = kHostileWords[random() % std::size(kHostileWords)];
    if (bytes.size() < sizeof word)
        return false;

    // Some formats store their numbers with the high byte first, so one word in four is swapped.
    if (random() % 4 == 0)
        word = __builtin_bswap32(word);
    // The last possible offset is size - 4, so the word stays inside; with exactly four bytes the
    // modulo is 1 and the offset 0. memcpy allows an unaligned place.
    std::memcpy(&bytes[random() % (bytes.size() - sizeof word + 1)], &word, sizeof word);
    return true;
}

std::size_t mutate(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed)
{
    // Drawing only on the given seed makes a mutation repeatable.
    std::minstd_rand random(seed);
    const auto replace = chosenReader->form == Reader::Form::Text ? replaceNumber : replaceWord;

    // The replacement works on a copy. If it finds nothing to change or outgrows maxSize, `data`
    // is still intact for libFuzzer's own mutation, which also gets about half of all calls.
    std::string bytes(data, data + size);
    if (random() % 2 == 0 || !replace(bytes, random) || bytes.size() > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);

    std::ranges::copy(bytes, data);
    return bytes.size();
}

void read(const std::uint8_t* data, std::size_t size)
{
    // A reader gets the same input twice, as bytes in memory and as a file on disk, and may use
    // either.
    const FuzzInput input{{data, data + size}, getInputPath().c_str()};
    writeFile(input.path, input.bytes);
    chosenReader->read(input);
}

} // namespace

} // namespace kelm::test

#pragma GCC visibility push(default)

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kelm::test::initialise({*argv, *argv + *argc});
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned seed)
{
    return kelm::test::mutate(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kelm::test::read(data, size);
    return 0;
}

#pragma GCC visibility pop
