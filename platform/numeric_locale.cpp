#include "platform/numeric_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <cstring>

namespace platform {

ClassicNumericLocale::ClassicNumericLocale()
{
    if (std::strcmp(::nl_langinfo(RADIXCHAR), ".") == 0)
        return;

    const locale_t copy = ::duplocale(::uselocale(nullptr));
    if (!copy)
        return;

    // On success the new locale has taken over the copy.
    const locale_t classicNumbers = ::newlocale(LC_NUMERIC_MASK, "C", copy);
    if (!classicNumbers) {
        ::freelocale(copy);
        return;
    }

    installed = classicNumbers;
    previous = ::uselocale(classicNumbers);
}

ClassicNumericLocale::~ClassicNumericLocale()
{
    if (!installed)
        return;

    ::uselocale(static_cast<locale_t>(previous));
    ::freelocale(static_cast<locale_t>(installed));
}

int formatClassic(char* buffer, std::size_t size, const char* format, std::va_list arguments)
{
    // The C library answers with a constant of its own, so there is nothing to free.
    static const locale_t classic = ::newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t previous = ::uselocale(classic);

    std::va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(buffer, size, format, copy);
    va_end(copy);

    ::uselocale(previous);
    return length;
}

} // namespace platform
