// What the tests of the raw image file share.
#pragma once

#include "imagefiles/loading/read_region_data_cb.h"
#include "imagefiles/raw/ri_file_mt.h"
#include "tests/imagefiles/packed_bytes.h"
#include "tests/support/error_assertions.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_image.h"

#include <array>
#include <optional>

namespace kelm::test {

class RawFileTest : public testing::Test {
protected:
    static std::string fileHeader(int flags = 1)
    {
        return "PMTN" + packed(1, 3, std::int64_t{0}, flags, 0, 0);
    }

    static std::string tag(int type, std::array<int, 8> parameters, const std::string& payload = {},
                           std::optional<std::uint32_t> size = {})
    {
        return packed(type, size.value_or(40 + payload.size()), parameters, payload);
    }

    /// The tags that announce a 2 x 2 image with one float channel.
    static std::string smallImageHead()
    {
        return tag(256, {2, 2}) + tag(262, {1, 80}, packed(0, 1, 1000, 0, zeroPadded("z", 64)));
    }

    /// Creates the file with its header, resolution and channel list.
    void beginFile(RIFile& file, const TUtils::TNRegionData& image)
    {
        EXPECT_OK(file.Create(path));
        EXPECT_OK(file.WriteHeader(32));
        EXPECT_OK(file.WTResolution(image.getWidth(), image.getHeight(), 1.5f));
        EXPECT_OK(file.WTChannelInfo(&image));
    }

    TUtils::ErrorChain parse(RIFileCallback& callback, int threads = 1)
    {
        RIFileMT file(nullptr, threads);
        if (auto error = file.open(path))
            return error;
        return file.ParseFile(callback);
    }

    TUtils::ErrorChain load(int threads = 1, bool uncorrected = false)
    {
        ReadRegionDataCb callback(loaded, nullptr, nullptr, nullptr, uncorrected);
        return parse(callback, threads);
    }

    /// Has python3 walk the file, inflate its blocks and compare its index with its tags. Gives
    /// "type:size" for each tag, with "+" when the index lists it. A channel tag shows
    /// "type[p7,p5]" instead.
    std::string judge() const;

    TempFolder folder;
    const std::string path = folder.path("image.tnimg");
    TUtils::TNRegionData loaded;
};

} // namespace kelm::test
