/*
 * Keeps up to 1000 message lines behind one lock, so that threads can add lines while another
 * reads the joined text, and flattens error chains into single lines.
 */
#include "host/log.h"

#include <QTime>

#include <cstdio>

namespace host {
namespace {

constexpr int kMaxLines = 1000;

} // namespace

void Log::add(const QString& line)
{
    const std::scoped_lock guard(lock);
    lines << QTime::currentTime().toString("HH:mm:ss  ") + line.trimmed();
    if (lines.size() > kMaxLines)
        lines.removeFirst();
}

void Log::addError(const QString& line)
{
    // Printed before `add` takes the lock, which is not recursive and so must not be held here.
    std::fprintf(stderr, "kelm_host: %s\n", qUtf8Printable(line));
    add(line);
}

QString Log::text() const
{
    const std::scoped_lock guard(lock);
    return lines.join('\n');
}

QString describe(const TUtils::ErrorChain& error)
{
    QStringList messages;
    for (const TUtils::ErrorRecord* record = error.head(); record; record = record->cause)
        messages << QString(record->message).simplified();
    return messages.join(" - ");
}

} // namespace host
