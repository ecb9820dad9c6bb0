#include "foundation/progress_callback.h"

#include "foundation/text/string_builder.h"

#include <algorithm>
#include <cstdarg>

namespace TUtils {
namespace {

constexpr int kUsualLineLength = 512;

[[gnu::format(printf, 3, 0)]] void logLine(ProgressCallback& sink, LogLevel level,
                                           const char* format, std::va_list arguments)
{
    char buffer[kUsualLineLength];
    StringBuilder line(buffer);
    sink.logMessage(0, level, "%s", line.appendv(format, arguments).ptr());
}

} // namespace

int ProgressCallback::resetProgressTotal()
{
    progressTotal = 0;
    return 1;
}

int ProgressCallback::setProgressTotal(int total)
{
    return progressTotal.exchange(std::max(total, 1));
}

int ProgressCallback::getProgressTotal() const
{
    return progressTotal;
}

void ProgressCallback::addProgressTotal(int amount)
{
    progressTotal += amount;
}

void ProgressCallback::logText(const char* text)
{
    logMessage(0, kLogInfo, "%s", text ? text : "");
}

void ProgressCallback::logMessage(int /*source*/, int /*level*/, const char* /*format*/, ...) {}

void ProgressCallback::logErrorChain(const ErrorChain& chain)
{
    if (!chain)
        logMessage(0, kLogErrorChain, "%s", "No error");

    for (const ErrorRecord* record = chain.head(); record; record = record->cause) {
        char buffer[kUsualLineLength];
        StringBuilder line(buffer);
        if (record != chain.head())
            line.append("  ");
        if (record->where)
            line.appendf("[%s] ", record->where);
        if (showsErrorCode(*record)) {
            line.appendInteger(record->code);
            if (*record->message)
                line.append(": ");
        }
        line.append(record->message);

        logMessage(0, kLogErrorChain, "%s", line.ptr());
    }
}

void ProgressCallback::logDebug(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    logLine(*this, kLogDebug, format, arguments);
    va_end(arguments);
}

void ProgressCallback::logWarning(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    logLine(*this, kLogWarning, format, arguments);
    va_end(arguments);
}

void ProgressCallback::logError(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    logLine(*this, kLogError, format, arguments);
    va_end(arguments);
}

void ProgressCallback::logInfo(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    logLine(*this, kLogInfo, format, arguments);
    va_end(arguments);
}

} // namespace TUtils
