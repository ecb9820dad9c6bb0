/*
 * Builds the filter as one string with embedded zeros. Each type adds its own pair and also its
 * patterns to a running total, which becomes the last pair.
 */
#include "imagefiles/loading/dialog_filter.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

constexpr ImgTypeEntry kRawType{"tnimg", "Tovan image file (*.tnimg)"};
constexpr ImgTypeEntry kResumeType{"tnprog", "Tovan progressive resumable file (*.tnprog)"};

// Puts "*." before each extension: "jpg;jpeg" gives "*.jpg;*.jpeg".
std::string patternsOf(std::string_view extensions)
{
    std::string patterns = "*.";
    for (const char character : extensions) {
        patterns += character;
        if (character == ';')
            patterns += "*.";
    }
    return patterns;
}

} // namespace

TUtils::Table<char> buildImageFileDialogFilter(std::span<const ImgTypeEntry> imageTypes)
{
    std::string filter;
    std::string allPatterns;
    const auto addPair = [&](std::string_view description, std::string_view patterns) {
        filter.append(description).append(1, '\0').append(patterns).append(1, '\0');
    };
    const auto addType = [&](const ImgTypeEntry& type) {
        const std::string patterns = patternsOf(type.exts);
        addPair(type.description, patterns);
        allPatterns.append(allPatterns.empty() ? "" : ";").append(patterns);
    };

    addType(kRawType);
    for (const ImgTypeEntry& type : imageTypes) {
        // The raw type already stands first, so an entry with the same extensions would show
        // twice.
        if (std::string_view(type.exts) != kRawType.exts)
            addType(type);
    }
    addType(kResumeType);

    std::string description = "All supported formats (" + allPatterns + ")";
    // Only the shown text gets spaces; `allPatterns` keeps the semicolons that separate patterns.
    std::ranges::replace(description, ';', ' ');
    addPair(description, allPatterns);

    // The last pair ends in a zero already, so this one forms the empty text.
    filter += '\0';
    return TUtils::Table<char>(std::span<const char>(filter));
}
