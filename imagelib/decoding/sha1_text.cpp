/*
 * Copies what follows the last mark in a comment.
 */
#include "imagelib/decoding/sha1_text.h"

#include <string_view>

bool parseSHA1Text(const char* text, char* buffer)
{
    constexpr std::string_view kMark = "SHA-1=";

    const std::string_view whole = text ? text : "";
    const std::size_t position = whole.rfind(kMark);
    if (position == std::string_view::npos)
        return false;

    // `copy` returns how many characters it copied, so a shorter tail is terminated right after
    // its end.
    buffer[whole.copy(buffer, kSHA1TextLength, position + kMark.size())] = '\0';
    return true;
}
