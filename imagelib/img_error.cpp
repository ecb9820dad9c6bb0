/*
 * Turns image error codes into error chains, with either the code's fixed text or a formatted
 * message.
 */
#include "imagelib/img_error.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>

namespace TUtils {

const char* getImgErrorText(ImgErrorCode code)
{
    static constexpr const char* kTexts[] = {
        "no error",
        "cannot open file",
        "error reading file",
        "error in file format",
        "cannot allocate memory",
        "format is not supported",
        "internal error",
        "error writing file",
    };
    // This catches a missing text but not a wrong order: the code's value is the index.
    static_assert(std::size(kTexts) == static_cast<std::size_t>(ImgErrorCode::Count),
                  "kTexts needs one text for each ImgErrorCode");
    const auto index = static_cast<std::size_t>(code);
    // A negative code becomes a huge index, so one comparison covers both ends.
    return index < std::size(kTexts) ? kTexts[index] : "unknown error";
}

ErrorChain makeImgError(ImgErrorCode code)
{
    if (code == ImgErrorCode::None)
        return {};
    return makeError(nullptr, static_cast<int>(code), "%s", getImgErrorText(code));
}

ErrorChain makeImageError(const char* where, ImgErrorCode code, const char* format, ...)
{
    // A longer message is cut to fit, still with its terminator.
    char message[sizeof ErrorRecord::message] = {};
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);

    // The finished message may hold percent signs, so it must not serve as a format.
    return makeError(where, static_cast<int>(code), "%s", message);
}

} // namespace TUtils
