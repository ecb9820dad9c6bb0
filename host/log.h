// The host's message log.
#pragma once

#include "foundation/error_chain.h"

#include <QStringList>

#include <mutex>

namespace host {

/// Keeps the newest lines for the log window. Any thread.
class Log {
public:
    void add(const QString& line);

    /// Also prints the line to standard error.
    void addError(const QString& line);

    QString text() const;

private:
    mutable std::mutex lock;
    QStringList lines;
};

/// The messages of a chain as one line for the user.
QString describe(const TUtils::ErrorChain& error);

} // namespace host
