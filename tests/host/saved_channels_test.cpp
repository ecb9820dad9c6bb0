/*
 * Saves images through host::ImageWriter into a temporary folder, then loads the files back or
 * inspects the error and the folder. Both save helpers end in the same write: the one that takes a
 * mode makes a writer for a single save, while the one that takes a writer lets the caller read
 * its notices afterwards. The tests cover which channels a file keeps, a write that runs out of
 * room, and a save of several files that stops partway.
 */
#include "host/image_writer.h"

#include "imagefiles/loading/image_file_data.h"
#include "imagefiles/loading/load_img_file.h"
#include "tests/support/error_assertions.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_image.h"

#include <gmock/gmock.h>

#include <cstring>

namespace kelm::test {
namespace {

using testing::HasSubstr;
using testing::Not;
using TUtils::DataType;

/// Writes `image` to `path` as the frame buffer has the host do it.
ErrorChain save(host::ImageWriter& writer, const TUtils::TNRegionData& image,
                const std::string& path)
{
    TUtils::ImageWriter& writing = writer;
    // The image goes in twice, as the region data of the settings and as an argument of write(),
    // and the settings receive it before the write starts.
    auto* const settings = static_cast<TUtils::RawImageSettings*>(
        writing.getPlugin()->getInterface(kRawImageSettingsInterfaceID));
    settings->setRegionData(&image);
    return writing.write(path.c_str(), -1, const_cast<TUtils::TNRegionData&>(image), 0, 0);
}

ErrorChain save(SaveMode mode, const TUtils::TNRegionData& image, const std::string& path)
{
    host::ImageWriter writer(mode);
    return save(writer, image, path);
}

/// The names and ids of the channels of `path`, as the frame buffer loads them.
std::vector<std::pair<std::string, int>> channelsOf(const std::string& path)
{
    ImageFileData loaded;
    // A failed load is recorded but does not end the test, so the list may then be empty.
    EXPECT_OK(loadImgFile(loaded, path.c_str()));
    std::vector<std::pair<std::string, int>> found;
    for (const TUtils::Channel& channel : loaded.getChannels())
        found.emplace_back(channel.name.toStdString(), channel.alias);
    return found;
}

TEST(SavedChannels, AFileOfAllChannelsHoldsWhatTheMixNeeds)
{
    // Two channels here are hidden, and only kChannelNotSaved keeps one of them out of the file.
    // The hidden flag alone does not.
    const auto image = makeImage(
        {0, 0, 4, 2}, {rgbChannel(),
                       alphaChannel(),
                       {"Sorvel", DataType::Color, TUtils::kAliasSorvel, TUtils::kChannelHidden},
                       {"Key", DataType::Color, TUtils::kAliasLight},
                       {"Effects source", DataType::Color, TUtils::kAliasUser,
                        TUtils::kChannelHidden | TUtils::kChannelNotSaved}});
    const TempFolder folder;

    for (const char* name : {"all.exr", "all.tnimg"}) {
        ASSERT_OK(save(SaveMode::SingleFile, *image, folder.path(name)));

        // A superset is enough, as colour and alpha are in the file too. The ids are spelled as
        // numbers, which pins the values that a load returns.
        EXPECT_THAT(channelsOf(folder.path(name)),
                    testing::IsSupersetOf({std::pair<std::string, int>("Sorvel", 178),
                                           std::pair<std::string, int>("Key", 163)}))
            << name;
        EXPECT_THAT(channelsOf(folder.path(name)),
                    testing::Not(testing::Contains(testing::Key("Effects source"))))
            << name;
    }
    // exrheader reads the file without the loader used above, so the layer name is checked
    // independently of it.
    EXPECT_THAT(runProgram({"exrheader", folder.path("all.exr")}).output,
                testing::HasSubstr("Sorvel.R"));

    // The current channel alone stays as it was.
    ASSERT_OK(save(SaveMode::CurrentChannel, *image, folder.path("visible.exr")));
    EXPECT_THAT(channelsOf(folder.path("visible.exr")),
                testing::Not(testing::Contains(testing::Key("Sorvel"))));
}

/// Colours that do not compress, so that the pixels reach the disk while the file is written.
std::unique_ptr<TUtils::TNRegionData> makeNoisyImage(const std::vector<ChannelSpec>& channels)
{
    auto image = makeImage({0, 0, 600, 600}, channels);
    std::uint32_t state = 1;
    const auto next = [&] {
        // Unsigned arithmetic wraps at 2^32, and the fixed start value gives the same sequence on
        // each call.
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits over 2^24 give a value from 0 up to, but not including, 1. A float
        // holds 24 bits without rounding.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    paintChannel(*image, 0, [&](int, int) { return TUtils::Color(next(), next(), next()); });
    return image;
}

TEST(SavedChannels, AFullDiskIsReportedWithTheChosenFileAndLeavesNoPart)
{
    const auto image = makeNoisyImage({rgbChannel(), alphaChannel()});
    // Separate files begin with the colour channel, so its file is the one that fails.
    const struct {
        SaveMode mode;
        const char* name;
        const char* failed; ///< The file that the error must name.
    } cases[] = {
        {SaveMode::SingleFile, "c.exr", "c.exr"},
        {SaveMode::SingleFile, "c.tnimg", "c.tnimg"},
        {SaveMode::CurrentChannel, "c.exr", "c.exr"},
        {SaveMode::SeparateFiles, "c.exr", "c.RGB_color.exr"},
        {SaveMode::SeparateFiles, "c.tnimg", "c.RGB_color.tnimg"},
    };
    for (const auto& [mode, name, failed] : cases) {
        SCOPED_TRACE(name);
        const TempFolder folder;
        ErrorChain error;
        {
            // The limit ends with this block, before the folder is examined, and `error` is
            // declared outside so that it outlives it.
            const FileSizeLimit fullDisk(0);
            error = save(mode, *image, folder.path(name));
        }
        ASSERT_TRUE(error);
        EXPECT_THAT(errorText(error), HasSubstr(folder.path(failed)));
        // No temporary name may reach the message, and the empty folder below shows that neither a
        // partial file nor a temporary one stays.
        EXPECT_THAT(errorText(error), Not(HasSubstr(".tmp")));
        EXPECT_THAT(errorText(error), HasSubstr(std::strerror(EFBIG)));
        EXPECT_EQ(folder.list(), std::vector<std::string>{});
    }
}

TEST(SavedChannels, ASaveOfSeparateFilesThatStopsSaysWhichFilesItWrote)
{
    const auto image =
        makeImage({0, 0, 4, 2},
                  {rgbChannel(), alphaChannel(), {"Key", DataType::Color, TUtils::kAliasLight}});
    const TempFolder folder;
    // A folder of the name refuses the second file.
    folder.write("c.Alpha.exr/kept", "");

    // The writer is made here because its notices are read after the save has failed.
    host::ImageWriter writer(SaveMode::SeparateFiles);
    const ErrorChain error = save(writer, *image, folder.path("c.exr"));
    ASSERT_TRUE(error);
    // Colour is written, Alpha meets the folder and Key is not tried, hence 1 of 3 saved and 1
    // left over.
    EXPECT_THAT(errorText(error),
                HasSubstr("Saved 1 of 3 channel files: \"" + folder.path("c.Alpha.exr") +
                          "\" was not saved, and the 1 after it were not tried"));
    EXPECT_THAT(errorText(error), HasSubstr(std::strerror(EISDIR)));
    EXPECT_EQ(writer.getNotices().join('\n').toStdString(),
              "Saved " + folder.path("c.RGB_color.exr"));

    // A file finished before the failure stays on the disk, and it holds its own channel alone.
    EXPECT_EQ(folder.list(), (std::vector<std::string>{"c.Alpha.exr", "c.RGB_color.exr"}));
    EXPECT_EQ(channelsOf(folder.path("c.RGB_color.exr")).size(), 1);
}

} // namespace
} // namespace kelm::test
