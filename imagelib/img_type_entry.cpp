/*
 * Looks up image types by file extension in a constant table whose row number is the result. A
 * lookup cuts the extension from the path, then asks row by row whether one of the listed
 * extensions begins with it. The pointers handed out in `getImageTypeExtensions` stay valid, as
 * the table is static.
 */
#include "imagelib/img_type_entry.h"

#include "foundation/text/char_string.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr ImgTypeEntry imageTypes[] = {
    {"png", "Portable Network Graphics (*.png)"},
    {"bmp", "Windows bitmap (*.bmp)"},
    {"tga", "Targa image file (*.tga)"},
    {"hdr", "Radiance High-Dynamic Range image (*.hdr)"},
    {"sgi;rgb;rgba", "Silicon Graphics (*.sgi *.rgb *.rgba)"},
    {"jpg;jpeg", "JPEG image file (*.jpg *.jpeg)"},
    {"exr", "OpenEXR image file (*.exr)"},
    {"pic", "Softimage PICT file (*.pic)"},
    {"tif;tiff", "Tagged image file format (*.tif *.tiff)"},
    {"psd", "Photoshop (*.psd)"},
    {"tnimg", "Tovan image file (*.tnimg)"},
};

std::string_view firstExtension(std::string_view list)
{
    return list.substr(0, list.find(';'));
}

bool listsExtension(std::string_view list, std::string_view prefix)
{
    while (!list.empty()) {
        const std::string_view entry = firstExtension(list);
        // Only the prefix is lowered, as the table is lower case already. "JP" matches "jpg",
        // while "jpeg2" fails against the shorter "jpeg".
        if (std::ranges::equal(entry.substr(0, prefix.size()), prefix, {}, {},
                               TUtils::toLowerASCII))
            return true;
        list.remove_prefix(std::min(entry.size() + 1, list.size()));
    }
    return false;
}

} // namespace

std::span<const ImgTypeEntry> getImageTypes()
{
    return imageTypes;
}

void getImageTypeExtensions(TUtils::Table<const ImgTypeEntry*>& table)
{
    table.clear();
    for (const ImgTypeEntry& type : imageTypes)
        table.append(&type);
}

int getImageTypeByExtension(const char* path, char* buffer, int length)
{
    if (!path || !*path)
        return -1;

    // Without a dot the whole path counts as the extension, so "tga" gives row 2.
    std::string_view extension = path;
    if (const auto dot = extension.rfind('.'); dot != std::string_view::npos)
        extension.remove_prefix(dot + 1);

    const bool wantsExtension = buffer && length > 0;
    // `copy` adds no terminator, so these zeros provide it. They also leave an empty string when
    // no row matches.
    if (wantsExtension)
        std::fill_n(buffer, length, '\0');

    for (int row = 0; row < std::ssize(imageTypes); ++row) {
        if (!listsExtension(imageTypes[row].exts, extension))
            continue;

        // With a `length` of 3, "png" is cut to "pn".
        if (wantsExtension)
            firstExtension(imageTypes[row].exts).copy(buffer, static_cast<std::size_t>(length - 1));
        return row;
    }
    return -1;
}
