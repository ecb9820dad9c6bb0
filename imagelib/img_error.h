// The error codes of the image library.
#pragma once

#include "foundation/error_chain.h"

namespace TUtils {

/// Decoders throw these; each loader returns them as an error chain.
enum class ImgErrorCode : int {
    None = 0,
    CannotOpen = 1,
    ReadFailed = 2,
    BadFormat = 3,
    OutOfMemory = 4,
    Unsupported = 5,
    Internal = 6,
    WriteFailed = 7,

    /// Not a code: the number of them. A new code goes just before it.
    Count
};

const char* getImgErrorText(ImgErrorCode code);

/// A record with the code and its text; a null chain for `None`.
ErrorChain makeImgError(ImgErrorCode code);

/// A record with a message of its own, formatted printf-style. `where` is kept by pointer.
[[gnu::format(printf, 3, 4)]] ErrorChain makeImageError(const char* where, ImgErrorCode code,
                                                        const char* format, ...);

} // namespace TUtils
