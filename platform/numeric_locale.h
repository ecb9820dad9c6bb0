// Numbers with a decimal point, whatever locale the host has chosen.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace platform {

/// While it lives, the calling thread's `printf`, `scanf` and `strtod` use "." as the decimal
/// point. Other threads, threads started meanwhile and C++ streams are not affected. Scopes nest.
class ClassicNumericLocale {
public:
    ClassicNumericLocale();
    ~ClassicNumericLocale();

    ClassicNumericLocale(const ClassicNumericLocale&) = delete;
    ClassicNumericLocale& operator=(const ClassicNumericLocale&) = delete;

private:
    void* previous = nullptr;
    void* installed = nullptr; ///< Null when the locale already had a decimal point.
};

/// `vsnprintf` under the "C" locale. It works on a copy of `arguments`, which stay usable.
[[gnu::format(printf, 3, 0)]] int formatClassic(char* buffer, std::size_t size, const char* format,
                                                std::va_list arguments);

} // namespace platform
