// How a long operation reports progress, logs, and learns that it should stop.
#pragma once

#include "foundation/error_chain.h"
#include "foundation/plugin_base.h"

#include <atomic>

namespace TUtils {

/// The levels that reach `ProgressCallback::logMessage`.
enum LogLevel : int {
    kLogErrorChain = 0,
    kLogError = 9998,
    kLogWarning = 19998,
    kLogInfo = 20000,
    kLogThreads = 30000,
    kLogDebug = 39998,
};

/// Any thread of the operation may call it, so one that draws hands the work to its GUI thread.
/// Only the abort state must be provided; whatever else is not overridden is ignored.
class ProgressCallback : public PluginBase {
public:
    /// Sets the total to 0 and answers 1.
    virtual int resetProgressTotal();

    /// Stores at least 1 and returns the previous total.
    virtual int setProgressTotal(int total);
    virtual int getProgressTotal() const;
    virtual void addProgressTotal(int amount);

    /// `value` runs from 0 to the total.
    virtual void setProgress(int /*value*/) {}
    virtual void setProgressText(const char* /*text*/) {}

    /// Polled by long operations. Any answer but 0 stops them, and becomes a job's stop code.
    virtual int checkAbort() { return isAborted(); }

    /// The stored abort state: 0 to go on, else the reason for stopping.
    virtual int isAborted() = 0;
    virtual void setAbort(int abort) = 0;

    /// True when the thread that waits in a long call is a GUI thread, whose messages must flow.
    virtual bool pumpsMessages() { return false; }

    /// Also called after each step of progress.
    virtual void pumpMessages() {}

    virtual void logText(const char* text);

    /// The sink of every log line. `source` is always 0 and `level` is a `LogLevel`.
    [[gnu::format(printf, 4, 5)]] virtual void logMessage(int source, int level, const char* format,
                                                          ...);

    /// Called by the pool around a job that runs for this callback.
    virtual void multiThreadedBegin() {}
    virtual void multiThreadedEnd() {}

    /// Called around a run of progress steps.
    virtual void progressBegin() {}
    virtual void progressEnd() {}

    /// These hand the whole formatted line to the sink, however long.
    [[gnu::format(printf, 2, 3)]] virtual void logDebug(const char* format, ...);
    [[gnu::format(printf, 2, 3)]] virtual void logWarning(const char* format, ...);

    /// One line to a record, newest first, with the causes indented.
    virtual void logErrorChain(const ErrorChain& chain);

    [[gnu::format(printf, 2, 3)]] virtual void logError(const char* format, ...);
    [[gnu::format(printf, 2, 3)]] virtual void logInfo(const char* format, ...);

private:
    std::atomic<int> progressTotal = 0;
};

} // namespace TUtils
