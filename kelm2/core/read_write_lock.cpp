#include "kelm2/core/read_write_lock.h"

#include "foundation/debug_print.h"

#include <array>

namespace kelm {

namespace {

/// The read locks that the calling thread holds. A thread rarely holds more than one lock; beyond
/// the slots, reads are counted for all other locks together, which still never lets a thread
/// release more than it took.
struct ThreadReads {
    struct Held {
        const ReadWriteLock* lock = nullptr;
        int count = 0;
    };

    Held* find(const ReadWriteLock* lock)
    {
        for (Held& held : slots) {
            if (held.lock == lock && held.count > 0)
                return &held;
        }
        return nullptr;
    }

    /// Those beyond the slots are not told apart, and count for none.
    int countOf(const ReadWriteLock* lock)
    {
        const Held* const held = find(lock);
        return held ? held->count : 0;
    }

    void add(const ReadWriteLock* lock)
    {
        if (Held* held = find(lock)) {
            ++held->count;
            return;
        }
        for (Held& held : slots) {
            if (held.count == 0) {
                held = {lock, 1};
                return;
            }
        }
        ++others;
    }

    /// False when the thread holds no read lock that this could be.
    bool remove(const ReadWriteLock* lock)
    {
        if (Held* held = find(lock)) {
            --held->count;
            return true;
        }
        if (others == 0)
            return false;
        --others;
        return true;
    }

    std::array<Held, 4> slots{};
    int others = 0;
};

thread_local ThreadReads threadReads;

} // namespace

void ReadWriteLock::lockRead()
{
    threadReads.add(this);

    const std::scoped_lock guard(section);
    ++readers;
}

bool ReadWriteLock::unlockRead()
{
    // Counting down for a read lock of another thread would let a writer in beside that reader.
    if (!threadReads.remove(this)) {
        TUtils::debugPrint("[ReadWriteLock::unlockRead] The calling thread holds no read lock; "
                           "the unlock is ignored\n");
        return false;
    }

    const std::scoped_lock guard(section);

    // A writer waits for no reader at all, or for none but itself.
    if (--readers <= 1)
        readerLeft.notify_all();
    return true;
}

bool ReadWriteLock::lockWrite(bool allowOwnReader)
{
    std::unique_lock guard(section);

    // A writer keeps the section, so whoever finds one here is that writer.
    if (writerDepth == 0) {
        const int allowed = allowOwnReader ? 1 : 0;
        if (threadReads.countOf(this) > allowed)
            return false;
        readerLeft.wait(guard, [&] { return readers <= allowed; });
    }

    ++writerDepth;
    guard.release();
    return true;
}

bool ReadWriteLock::isReadByThisThread() const
{
    return threadReads.countOf(this) > 0;
}

void ReadWriteLock::unlockWrite()
{
    --writerDepth;
    section.unlock();
}

} // namespace kelm
