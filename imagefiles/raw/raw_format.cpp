/*
 * Interprets tags for the code that reads or replaces them: the size of a pixel, which colour copy
 * to take, which tags supersede each other, and how a text fits a note.
 */
#include "imagefiles/raw/raw_format.h"

#include "imagefiles/ri_file_callback.h"

#include <algorithm>

int RITagHeader::elementSize() const
{
    switch (type) {
    case RITag::kChannelFloat:
    case RITag::kChannelInt:
        return 4;
    case RITag::kChannel2Float:
        return 8;
    case RITag::kChannel3Float:
    case RITag::kChannelUncorrected:
        return 12;
    case RITag::kChannel4Float:
        return 16;
    default:
        return 0;
    }
}

bool RITagHeader::selectColorCopy(RIFileCallback& callback)
{
    if (type == RITag::kChannel3Float && (block().flags & kRIColorCorrected))
        return !callback.wantsUncorrectedRGB();

    if (type == RITag::kChannelUncorrected) {
        if (!callback.wantsUncorrectedRGB())
            return false;
        // Retagged so that later steps treat it like any other colour block.
        type = RITag::kChannel3Float;
    }
    return true;
}

std::optional<RITagKey> findReplaceableKey(const RITagHeader& tag)
{
    RITagKey key{static_cast<std::int32_t>(tag.type)};
    if (tag.isChannelData()) {
        // All eight parameters count, so blocks that differ only in flags do not replace each
        // other.
        std::ranges::copy(tag.p, key.begin() + 1);
        return key;
    }
    if (tag.type == RITag::kResumingData) {
        key[2] = tag.p[1]; // Not the size, which may differ.
        return key;
    }
    return std::nullopt;
}

std::string_view cutToNote(std::string_view text)
{
    if (text.size() < kRINoteSize)
        return text;

    // A character's later bytes are 10xxxxxx; the cut goes before its first.
    std::size_t end = kRINoteSize - 1;
    // If a two-byte character occupies bytes 1022 and 1023, the cut moves from 1023 to 1022 and
    // drops it whole.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

RINoteField makeNoteField(std::string_view text)
{
    RINoteField field{};
    // The field starts as zeros, so at least its last byte stays zero.
    cutToNote(text).copy(field.data(), field.size() - 1);
    return field;
}
