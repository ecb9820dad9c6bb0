/*
 * Asks the C library and `/proc` about the process's surroundings and routes its text output.
 * Debug text goes to the installed sink, or else to standard error while a tracer is attached,
 * which is looked up anew for each text.
 */
#include "platform/process.h"

#include "platform/file.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

std::atomic<DebugSink> debugSink = nullptr;

void writeUnderDebugger(const char* text)
{
    if (isDebuggerAttached())
        writeErrorOutput(text);
}

} // namespace

std::optional<std::string> environmentVariable(const char* name)
{
    const char* const value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return value;
}

void setEnvironmentVariable(const char* name, const char* value)
{
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

std::string computerName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) < 0)
        return {};

    // Without a dot `find` gives `npos` and the whole name stays; "alpha.lan" becomes "alpha".
    const std::string_view full = name;
    return std::string(full.substr(0, full.find('.')));
}

bool isDebuggerAttached()
{
    File file;
    char buffer[1024];
    std::size_t length = 0;
    // A status that cannot be read counts as no debugger.
    if (file.open("/proc/self/status", {.share = FileShare::ReadWrite}) ||
        file.read(buffer, sizeof buffer, length))
        return false;

    constexpr std::string_view kField = "TracerPid:\t";
    const std::string_view status(buffer, length);
    const std::size_t position = status.find(kField);
    // The field holds the tracer's process number, and 0 means none. No other number starts with
    // that digit.
    return position != status.npos && !status.substr(position + kField.size()).starts_with('0');
}

DebugSink setDebugSink(DebugSink sink)
{
    return debugSink.exchange(sink);
}

void writeDebugOutput(const char* text)
{
    // Loaded once, so that a concurrent `setDebugSink` cannot put null between the test and the
    // call.
    const DebugSink sink = debugSink.load();
    (sink ? sink : writeUnderDebugger)(text);
}

void writeErrorOutput(const char* text)
{
    std::fprintf(stderr, "%s%s", text, std::string_view(text).ends_with('\n') ? "" : "\n");
}

} // namespace platform
