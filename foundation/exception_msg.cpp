#include "foundation/exception_msg.h"

#include <cstdarg>
#include <cstdio>

namespace TUtils {

ExceptionMsg::ExceptionMsg(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
}

} // namespace TUtils
