// The reader/writer lock of the render image and of the view state.
#pragma once

#include <condition_variable>
#include <mutex>

namespace kelm {

/// Favours readers, which `std::shared_mutex` does not promise: reads nest, a writer may read and
/// write again, one reader may become the writer, and a writer that waits holds nobody up.
///
/// A thread that asks for the write lock while it holds a read lock would wait for itself, so it
/// is refused, unless that is its only read lock and it says so with `allowOwnReader`. Only one
/// thread may do that at a time.
class ReadWriteLock {
public:
    /// Waits only while another thread holds the write lock.
    void lockRead();

    /// Releases a read lock of the calling thread. Without one it changes nothing, says so on the
    /// debug output and answers false.
    bool unlockRead();

    /// False, at once and without the lock, when the calling thread holds read locks that it does
    /// not give up and is not the writer already.
    [[nodiscard]] bool lockWrite(bool allowOwnReader = false);
    void unlockWrite();

    /// Whether the calling thread holds a read lock of this one. Any thread.
    bool isReadByThisThread() const;

private:
    std::recursive_mutex section; ///< A writer keeps it from `lockWrite` to `unlockWrite`.
    std::condition_variable_any readerLeft;
    int readers = 0;
    int writerDepth = 0;
};

/// Holds a read lock for its lifetime.
class [[nodiscard]] ReadLock {
public:
    explicit ReadLock(ReadWriteLock& target) : lock(target) { lock.lockRead(); }
    ~ReadLock() { lock.unlockRead(); }

    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

private:
    ReadWriteLock& lock;
};

/// Holds the write lock for its lifetime, when `ReadWriteLock::lockWrite` granted it.
class [[nodiscard]] WriteLock {
public:
    explicit WriteLock(ReadWriteLock& target, bool allowOwnReader = false)
        : lock(target), held(lock.lockWrite(allowOwnReader))
    {}

    ~WriteLock()
    {
        if (held)
            lock.unlockWrite();
    }

    explicit operator bool() const { return held; }

    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    ReadWriteLock& lock;
    const bool held;
};

} // namespace kelm
