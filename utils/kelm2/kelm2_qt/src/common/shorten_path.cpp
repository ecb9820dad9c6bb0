/*
 * Keeps the head of a path and as few trailing components as reach the wanted length. With a limit
 * of 12, "C:/a/bb/cc/d.txt" becomes "C:/a/.../d.txt", which has 14 characters.
 */
#include "utils/kelm2/kelm2_qt/src/common/shorten_path.h"

namespace kelm {

QString shortenPath(const QString& path, int maxLength)
{
    const int length = path.size();
    if (length <= maxLength)
        return path;

    const auto isSeparator = [&path](int index) {
        return path[index] == '/' || path[index] == '\\';
    };

    int headEnd = 0;
    // A leading slash counts as the first run, so "/home/x/y" has the head "/home/".
    for (int run = 0; run < 2; ++run) {
        while (headEnd < length && !isSeparator(headEnd))
            ++headEnd;
        while (headEnd < length && isSeparator(headEnd))
            ++headEnd;
    }

    const QString start = path.left(headEnd) + "...";
    for (int tail = length - 1; tail > headEnd; --tail) {
        // Cutting at the first separator of a run keeps doubled ones together.
        const bool startsRun = isSeparator(tail) && !isSeparator(tail - 1);
        if (startsRun && start.size() + length - tail >= maxLength)
            return start + path.mid(tail);
    }
    // No tail behind the head is long enough, so the path stays whole.
    return path;
}

} // namespace kelm
