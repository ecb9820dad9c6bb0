#include "foundation/debug_print.h"

#include "platform/numeric_locale.h"
#include "platform/process.h"

#include <cstdarg>

namespace TUtils {

void debugPrint(const char* format, ...)
{
    char text[4096];
    std::va_list arguments;
    va_start(arguments, format);
    const int length = platform::formatClassic(text, sizeof text, format, arguments);
    va_end(arguments);

    if (length >= 0)
        platform::writeDebugOutput(text);
}

} // namespace TUtils
