// Hands a costly record, such as a colour transform, from a layer to its live correctors.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace kelm {

/// The layer publishes each rebuilt record, which never changes afterwards. A pass keeps the record
/// that it began with, and nobody waits for anybody. The buffer's state outlives the layer for as
/// long as a reader needs it.
template <class Record>
class SharedSwapBuffer {
    struct Slot {
        std::shared_ptr<const Record> get() const
        {
            const std::scoped_lock guard(lock);
            return record;
        }

        mutable std::mutex lock;
        std::shared_ptr<const Record> record;
    };

public:
    /// A corrector's view of the buffer.
    class Reader {
    public:
        explicit Reader(const SharedSwapBuffer& buffer) : slot(buffer.slot), current(slot->get()) {}

        /// Takes the newest record, unless another pass is still running on this reader.
        void begin()
        {
            const std::scoped_lock guard(lock);
            if (passes++ == 0)
                current = slot->get();
        }

        void end()
        {
            const std::scoped_lock guard(lock);
            passes -= passes > 0;
        }

        /// The record of the running pass, without a lock; null when none was published.
        const Record* get() const { return current.get(); }

    private:
        const std::shared_ptr<const Slot> slot;
        std::shared_ptr<const Record> current;
        std::mutex lock;
        int passes = 0;
    };

    /// Null publishes that there is no record.
    void publish(std::shared_ptr<const Record> record)
    {
        const std::scoped_lock guard(slot->lock);
        slot->record.swap(record);
    }

    std::shared_ptr<const Record> getNewest() const { return slot->get(); }

private:
    const std::shared_ptr<Slot> slot = std::make_shared<Slot>();
};

} // namespace kelm
