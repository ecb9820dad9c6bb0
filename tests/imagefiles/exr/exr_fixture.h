// Writes and reads OpenEXR files for the tests, and asks exrheader and oiiotool about them.
#pragma once

#include "imagefiles/attributes/ri_attribute.h"
#include "imagefiles/exr/exr_file.h"
#include "imagefiles/ri_file_callback.h"
#include "tests/support/error_assertions.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_image.h"

#include <gmock/gmock.h>

#include <map>
#include <optional>

namespace kelm::test {

inline constexpr ExrFile::Kind kExrKinds[] = {ExrFile::Kind::ScanLine, ExrFile::Kind::Tiled,
                                              ExrFile::Kind::MultiPart};

/// Everything that a parse delivers. It answers false throughout, which must change nothing.
struct ParsedExr final : RIFileCallback {
    struct Channel : ChannelSpec {
        std::vector<float> values; ///< Integers keep their bits.
    };

    bool setResolution(int width, int height, float pixelAspect) override;
    bool setNumChannels(int count) override;
    bool setChannel(int index, TUtils::DataType type, int alias, const char* name,
                    int flags) override;
    bool setImageData(const TUtils::ChunkedBuffer& pixels, int count, int channelIndex, int x,
                      int y, int width, int height, int flags, int extra) override;
    bool setCameraInfo(const RICameraInfo& record) override;
    bool setTovanInfo(const TUtils::StringMap& record) override;
    bool setRenderRegion(const RIRenderRegion& record) override;
    bool setExtraAttributeList(const RIAttributeList& list) override;

    TUtils::ErrorChain read(const std::string& path);

    /// "name type alias" for each channel.
    std::vector<std::string> describeChannels() const;

    std::optional<TUtils::RegionRect> displayRect;
    TUtils::RegionRect pixelRect;
    RIRenderRegion region;
    std::vector<Channel> channels;
    std::optional<RICameraInfo> camera;
    std::map<std::string, std::string> rendererInfo;
    std::map<std::string, std::unique_ptr<RIAttribute>> attributes;
};

class ExrTest : public testing::Test {
protected:
    static constexpr int kTileSize = 16;

    /// Names the file and gives it the size, the tiles, `region` and the channels of `image`.
    void begin(ExrFile& file, const TUtils::TNRegionData& image, int bitDepth = 32);

    /// Writes `image`, whole or as tiles from the last to the first, and closes the file.
    void finish(ExrFile& file, ExrFile::Kind kind, const TUtils::TNRegionData& image,
                int flags = 0);

    void save(ExrFile::Kind kind, const TUtils::TNRegionData& image, int bitDepth = 32);

    /// What exrheader prints.
    std::string header() const;

    /// "part: channel channel ..." for each part, according to exrheader.
    std::vector<std::string> layout() const;

    struct Selection {
        std::string names; ///< "a,b,c", with the layers in alphabetical order.
        int part = 0;
        std::string type = "float";
    };

    /// The values that oiiotool finds in each selection, pixel by pixel. It is slow to start.
    std::vector<std::vector<double>> judgeEach(const std::vector<Selection>& selections) const;

    std::vector<double> judgePixels(const std::string& names) const
    {
        return judgeEach({{.names = names}}).at(0);
    }

    /// Has oiiotool make the file.
    void makeFile(std::vector<std::string> arguments) const;

    TempFolder folder;
    std::string path = folder.path("渲染 é.exr");
    RIRenderRegion region;
};

} // namespace kelm::test
