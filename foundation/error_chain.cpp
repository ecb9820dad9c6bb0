#include "foundation/error_chain.h"

#include "foundation/text/string_builder.h"
#include "platform/file.h"
#include "platform/numeric_locale.h"

#include <cstdarg>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace TUtils {

/// The only code that links records.
struct ErrorChainEditor {
    /// Puts a record without a message in front. Null, with the chain unchanged, without memory.
    static ErrorRecord* push(ErrorChain& chain, const char* where, int code)
    {
        auto* const record = new (std::nothrow) ErrorRecord{.where = where, .code = code};
        if (!record) {
            keepFailing(chain);
            return nullptr;
        }

        record->cause = std::exchange(chain.record, record);
        return record;
    }

    static void copyInFront(ErrorChain& destination, const ErrorRecord* source)
    {
        // Each copy goes in at `link`, behind the copies before it.
        ErrorRecord** link = &destination.record;
        for (; source; source = source->cause) {
            auto* const copy =
                new (std::nothrow) ErrorRecord{.where = source->where, .code = source->code};
            if (!copy)
                return keepFailing(destination);

            std::memcpy(copy->message, source->message, sizeof copy->message);
            copy->cause = std::exchange(*link, copy);
            link = &copy->cause;
        }
    }

    /// A failure must not turn into success for want of memory.
    static void keepFailing(ErrorChain& chain)
    {
        // Its first reference is never released.
        static constinit ErrorRecord outOfMemory{nullptr, "Out of memory", -1};

        if (!chain) {
            outOfMemory.references.fetch_add(1, std::memory_order_relaxed);
            chain.record = &outOfMemory;
        }
    }
};

namespace {

constexpr const char* kNoError = "No error";
constexpr const char* kRecordSeparator = " | ";

[[gnu::format(printf, 4, 0)]] void pushFormatted(ErrorChain& chain, const char* where, int code,
                                                 const char* format, std::va_list arguments)
{
    ErrorRecord* const record = ErrorChainEditor::push(chain, where, code);
    if (record && format) {
        platform::formatClassic(record->message, ErrorRecord::kMaxMessageLength + 1, format,
                                arguments);
    }
}

} // namespace

void ErrorChain::release(ErrorRecord* record) noexcept
{
    while (record && record->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete std::exchange(record, record->cause);
}

ErrorChain makeError(const char* where, int code, const char* format, ...)
{
    ErrorChain chain;
    std::va_list arguments;
    va_start(arguments, format);
    pushFormatted(chain, where, code, format, arguments);
    va_end(arguments);
    return chain;
}

ErrorChain makeError(const char* where, int code)
{
    return wrapError({}, where, code);
}

ErrorChain wrapError(ErrorChain inner, const char* where, int code, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    pushFormatted(inner, where, code, format, arguments);
    va_end(arguments);
    return inner;
}

ErrorChain wrapError(ErrorChain inner, const char* where, int code)
{
    pushError(inner, where, code);
    return inner;
}

void pushError(ErrorChain& chain, const char* where, int code, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    pushFormatted(chain, where, code, format, arguments);
    va_end(arguments);
}

void pushError(ErrorChain& chain, const char* where, int code)
{
    ErrorChainEditor::push(chain, where, code);
}

void copyErrorChain(ErrorChain& destination, const ErrorChain& source)
{
    ErrorChainEditor::copyInFront(destination, source.head());
}

ErrorChain replaceInMessages(const ErrorChain& chain, std::string_view from, std::string_view to)
{
    if (from.empty())
        return chain;

    std::vector<const ErrorRecord*> records;
    for (const ErrorRecord* record = chain.head(); record; record = record->cause)
        records.push_back(record);

    ErrorChain copy;
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        std::string message = (*record)->message;
        for (std::size_t at = 0; (at = message.find(from, at)) != message.npos; at += to.size())
            message.replace(at, from.size(), to);
        pushError(copy, (*record)->where, (*record)->code, "%s", message.c_str());
    }
    return copy;
}

int getErrorCode(const ErrorChain& chain, int depth)
{
    const ErrorRecord* record = chain.head();
    for (; record && depth > 0; --depth)
        record = record->cause;
    return record ? record->code : 0;
}

bool showsErrorCode(const ErrorRecord& record)
{
    return record.code != platform::kErrorNotRegularFile;
}

CharString getErrorChainText(const ErrorChain& chain)
{
    if (!chain)
        return kNoError;

    StringBuilder text(128, 1.7f);
    for (const ErrorRecord* record = chain.head(); record; record = record->cause) {
        if (record != chain.head())
            text.append(kRecordSeparator);
        if (record->where)
            text.append("[").append(record->where).append("] ");
        if (showsErrorCode(*record)) {
            text.appendInteger(record->code);
            if (*record->message)
                text.append(": ");
        }
        text.append(record->message);
    }
    return text.toCharString();
}

CharString getErrorMessages(const ErrorChain& chain)
{
    StringBuilder text(128, 1.7f);
    const char* last = "";
    for (const ErrorRecord* record = chain.head(); record; record = record->cause) {
        if (!*record->message || std::strcmp(record->message, last) == 0)
            continue;
        if (*last)
            text.append(": ");
        text.append(record->message);
        last = record->message;
    }
    return text.toCharString();
}

void formatErrorChain(const ErrorChain& chain, char* buffer, int size)
{
    copyStringBounded(buffer, chain ? "" : kNoError, size);

    // Keeps a piece that fitted and takes back one that was cut.
    const auto keep = [&](int length) {
        if (length < 0) {
            *buffer = 0;
            return false;
        }
        buffer += length;
        size -= length;
        return true;
    };

    for (const ErrorRecord* record = chain.head(); record && size >= 2; record = record->cause) {
        if (record != chain.head())
            keep(copyStringBounded(buffer, kRecordSeparator, size) - 1);
        if (record->where && !keep(formatToBuffer(buffer, size, "[%s] ", record->where)))
            return;

        const bool withCode = showsErrorCode(*record);
        const char* const colon = withCode && *record->message ? ": " : "";
        const int written =
            withCode ? formatToBuffer(buffer, size, "%d%s%s", record->code, colon, record->message)
                     : formatToBuffer(buffer, size, "%s", record->message);
        if (!keep(written))
            return;
    }
}

int formatToBuffer(char* buffer, int size, const char* format, ...)
{
    if (size <= 0)
        return 0;

    std::va_list arguments;
    va_start(arguments, format);
    const int length =
        platform::formatClassic(buffer, static_cast<std::size_t>(size), format, arguments);
    va_end(arguments);
    return length >= 0 && length < size ? length : -1;
}

CharString getWinErrorText(unsigned long code)
{
    if (code == 0)
        return {};

    // The platform's own codes mean nothing to a user, unlike the system's numbers.
    if (code == platform::kErrorNotRegularFile)
        return platform::errorText(platform::kErrorNotRegularFile).c_str();
    return formatString("(%lu) %s", code, platform::errorText(static_cast<int>(code)).c_str());
}

ErrorChain makeSystemError(const char* where, int code)
{
    return makeError(where, code, "%s", getWinErrorText(static_cast<unsigned>(code)).ptr());
}

} // namespace TUtils
