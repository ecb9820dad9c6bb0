#include "imagefiles/loading/dialog_filter.h"
#include "imagelib/image_loaders.h"
#include "imagelib/img_type_entry.h"
#include "imagelib/magic_numbers.h"
#include "kelm2/core/cache/loadable_image_formats.h"

#include <gmock/gmock.h>

#include <cctype>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

/// Names a type in a failure by the extensions of its loader.
void PrintTo(ImgTypeId type, std::ostream* out)
{
    for (const ImgLoaderEntry& loader : getImageLoaders()) {
        if (loader.typeId == type) {
            *out << loader.exts;
            return;
        }
    }
    *out << "ImgTypeId " << static_cast<int>(type);
}

namespace kelm::test {
namespace {

/// The extensions of each format, in lower case and by the format's first extension.
using Formats = std::map<std::string, std::set<std::string>>;

/// Reads lists such as ".JPG|.JPEG", "jpg;jpeg" and "*.jpg *.jpeg".
void addFormat(Formats& formats, std::string_view list, std::string_view separators)
{
    std::set<std::string> extensions;
    std::string first;
    while (!list.empty()) {
        const std::size_t end = std::min(list.find_first_of(separators), list.size());
        std::string extension(list.substr(0, end));
        list.remove_prefix(std::min(end + 1, list.size()));

        std::erase_if(extension,
                      [](char character) { return character == '.' || character == '*'; });
        for (char& character : extension)
            character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
        if (first.empty())
            first = extension;
        extensions.insert(std::move(extension));
    }
    formats[first] = std::move(extensions);
}

/// Names each format that `table` lacks or has beyond `expected`, and the file that holds it.
void expectFormats(const Formats& table, const std::set<std::string>& expected, const char* file)
{
    for (const std::string& name : expected)
        EXPECT_TRUE(table.contains(name)) << file << " lacks the format " << name;
    for (const auto& [name, extensions] : table) {
        EXPECT_TRUE(expected.contains(name))
            << file << " lists the format " << name << ", which imagelib/image_loaders.cpp lacks";
    }
}

// The library reads DDS files, but nothing offers them; the raw image format, which the
// library does not read, is offered first.
TEST(ImageFormatTables, ListTheSameFormats)
{
    Formats loaders;
    for (const ImgLoaderEntry& loader : getImageLoaders())
        addFormat(loaders, loader.exts, "|");

    Formats types;
    for (const ImgTypeEntry& type : getImageTypes())
        addFormat(types, type.exts, ";");

    Formats loadable;
    for (const PropertyFileFilter& filter : getLoadableImageFormats())
        addFormat(loadable, filter.pattern, " ");

    Formats offered;
    const TUtils::Table<char> filter = buildImageFileDialogFilter(getImageTypes());
    std::vector<std::string> texts;
    for (const char* text = filter.begin(); *text; text += texts.back().size() + 1)
        texts.emplace_back(text);
    ASSERT_EQ(texts.size() % 2, 0u);
    for (std::size_t pattern = 1; pattern + 2 < texts.size(); pattern += 2)
        addFormat(offered, texts[pattern], ";");

    std::set<std::string> expected;
    for (const auto& [name, extensions] : loaders)
        expected.insert(name);
    EXPECT_EQ(expected.erase("dds"), 1u);
    expected.insert("tnimg");
    expectFormats(types, expected, "imagelib/img_type_entry.cpp");
    expectFormats(loadable, expected, "kelm2/core/cache/loadable_image_formats.cpp");
    expected.insert("tnprog");
    expectFormats(offered, expected,
                  "the load dialog's filter, which imagefiles/loading/dialog_filter.cpp makes of "
                  "imagelib/img_type_entry.cpp,");

    // The type table leaves out the rarest extension of JPEG files.
    for (const auto& [name, extensions] : types) {
        const std::set<std::string> read = name == "tnimg" ? extensions : loaders[name];
        EXPECT_THAT(extensions, testing::IsSubsetOf(read))
            << name << " in imagelib/img_type_entry.cpp against imagelib/image_loaders.cpp";
        EXPECT_EQ(loadable[name], read)
            << name << " in kelm2/core/cache/loadable_image_formats.cpp";
        EXPECT_EQ(offered[name], extensions) << name << " in the load dialog's filter";
    }
}

TEST(ImageFormatTables, EveryFormatButDDSIsFoundByItsFirstBytes)
{
    using namespace std::string_view_literals;
    const std::map<std::string, std::string_view> heads = {
        {"png", "\x89PNG\r\n\x1A\n"sv},
        {"bmp", "BM"sv},
        {"exr", "\x76\x2F\x31\x01"sv},
        {"hdr", "#?RADIANCE\n"sv},
        {"sgi", "\x01\xDA\x00\x01"sv},
        {"pic", "\x53\x80\xF6\x34"sv},
        {"tif", "II*\0"sv},
        {"jpg", "\xFF\xD8\xFF\xE0"sv},
        {"tga", "\0\0\x02\0\0\0\0\0\0\0\0\0\x01\0\x01\0\x18\x20"sv},
        {"psd", "8BPS\0\x01\0\0\0\0\0\0\0\x03\0\0\0\x01\0\0\0\x01\0\x08\0\x03"sv},
        {"dds", "DDS \x7C\0\0\0"sv},
    };
    for (const ImgLoaderEntry& loader : getImageLoaders()) {
        Formats format;
        addFormat(format, loader.exts, "|");
        const std::string& name = format.begin()->first;
        if (!heads.contains(name)) {
            ADD_FAILURE() << name << " has no head in this test";
            continue;
        }

        const std::string_view head = heads.at(name);
        const auto found =
            recogniseImageType({reinterpret_cast<const std::uint8_t*>(head.data()), head.size()});
        if (loader.typeId == ImgTypeId::DDS)
            EXPECT_EQ(found, std::nullopt) << name << " in imagelib/magic_numbers.cpp";
        else
            EXPECT_EQ(found, loader.typeId) << name << " in imagelib/magic_numbers.cpp";
    }
}

} // namespace
} // namespace kelm::test
