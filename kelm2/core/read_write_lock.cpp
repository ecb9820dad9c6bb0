#include "kelm2/core/read_write_lock.h"

namespace kelm {

void ReadWriteLock::lockRead()
{
    const std::scoped_lock guard(section);
    ++readers;
}

void ReadWriteLock::unlockRead()
{
    const std::scoped_lock guard(section);

    // A writer waits for no reader at all, or for none but itself.
    if (--readers <= 1)
        readerLeft.notify_all();
}

void ReadWriteLock::lockWrite(bool allowOwnReader)
{
    std::unique_lock guard(section);

    // A writer keeps the section, so whoever finds one here is that writer.
    if (writerDepth == 0)
        readerLeft.wait(guard, [&] { return readers <= (allowOwnReader ? 1 : 0); });

    ++writerDepth;
    guard.release();
}

void ReadWriteLock::unlockWrite()
{
    --writerDepth;
    section.unlock();
}

} // namespace kelm
