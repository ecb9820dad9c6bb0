// The result of every operation that can fail: null on success, else a chain of error records.
#pragma once

#include "foundation/text/char_string.h"

#include <atomic>
#include <cstdint>
#include <string_view>
#include <utility>

namespace TUtils {

/// One link of a chain. It never changes once a handle holds it.
struct ErrorRecord {
    static constexpr int kMaxMessageLength = 510;

    const char* where = nullptr; ///< The failing operation's name: a literal, or null.
    char message[512] = {};
    std::int32_t code = 0;
    ErrorRecord* cause = nullptr; ///< The older record, of which this one owns a reference.
    std::atomic<std::int32_t> references = 1;
};

/// A handle to a chain of records, newest first. Copies share the chain and may go to other
/// threads.
class [[nodiscard]] ErrorChain {
public:
    ErrorChain() = default;

    ErrorChain(const ErrorChain& other) noexcept : record(other.record)
    {
        if (record)
            record->references.fetch_add(1, std::memory_order_relaxed);
    }

    ErrorChain(ErrorChain&& other) noexcept : record(std::exchange(other.record, nullptr)) {}

    ErrorChain& operator=(ErrorChain other) noexcept
    {
        std::swap(record, other.record);
        return *this;
    }

    ~ErrorChain()
    {
        if (record)
            release(record);
    }

    /// True for a failure.
    explicit operator bool() const { return record != nullptr; }

    /// The newest record, or null on success.
    const ErrorRecord* head() const { return record; }

    /// The newest record's code and message; 0 and "" on success.
    int code() const { return record ? record->code : 0; }
    const char* message() const { return record ? record->message : ""; }

    /// Makes the handle null.
    void clear() { *this = ErrorChain(); }

    /// Says at the call that a failure is dropped on purpose.
    void ignore() const {}

private:
    friend struct ErrorChainEditor;

    static void release(ErrorRecord* record) noexcept;

    ErrorRecord* record = nullptr;
};

// The makers keep `where` by pointer. They format printf-style under the "C" locale and cut the
// message at `ErrorRecord::kMaxMessageLength`; without a format the message is empty.

/// A chain of one record. Never null: without memory it is a record that says so.
[[gnu::format(printf, 3, 4)]] ErrorChain makeError(const char* where, int code, const char* format,
                                                   ...);
ErrorChain makeError(const char* where, int code);

/// A new record in front of `inner`, which may be null.
[[gnu::format(printf, 4, 5)]] ErrorChain wrapError(ErrorChain inner, const char* where, int code,
                                                   const char* format, ...);
ErrorChain wrapError(ErrorChain inner, const char* where, int code);

/// Puts a new record in front of what `chain` holds.
[[gnu::format(printf, 4, 5)]] void pushError(ErrorChain& chain, const char* where, int code,
                                             const char* format, ...);
void pushError(ErrorChain& chain, const char* where, int code);

/// Puts copies of the records of `source`, in their order, in front of what `destination` holds.
void copyErrorChain(ErrorChain& destination, const ErrorChain& source);

/// A copy of `chain` with each `from` in its messages replaced by `to`, such as the name of a
/// temporary file by that of the file that it was to become.
ErrorChain replaceInMessages(const ErrorChain& chain, std::string_view from, std::string_view to);

/// The code of the record at `depth` (0 is the newest); 0 when the chain is shorter.
int getErrorCode(const ErrorChain& chain, int depth = 0);

/// False for a code that means nothing to a user, such as the platform's own for a file that is
/// not a regular one, whose message says it in words.
bool showsErrorCode(const ErrorRecord& record);

/// "[where] code: message" for each record, joined by " | "; "No error" for a null chain. A record
/// whose code is not shown gives its message alone.
CharString getErrorChainText(const ErrorChain& chain);

/// The messages of the records, newest first, joined by ": ", without places, codes, empty
/// messages and a message that repeats the one before it: the words for a user. Empty for a null
/// chain.
CharString getErrorMessages(const ErrorChain& chain);

/// The same text in a buffer of `size` bytes. A piece that does not fit is left out whole.
void formatErrorChain(const ErrorChain& chain, char* buffer, int size);

/// Formats printf-style under the "C" locale. Returns the length, or -1 when the text had to be
/// cut; the buffer is terminated either way. With no room at all it returns 0.
[[gnu::format(printf, 3, 4)]] int formatToBuffer(char* buffer, int size, const char* format, ...);

/// "(code) " and the system's English text for an `errno` value; a null string for 0.
CharString getWinErrorText(unsigned long code);

/// A record with a system error's code and its `getWinErrorText`.
ErrorChain makeSystemError(const char* where, int code);

template <class Traits>
std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& stream,
                                             const ErrorChain& chain)
{
    return stream << getErrorChainText(chain);
}

} // namespace TUtils
