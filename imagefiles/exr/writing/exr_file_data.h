// Writes a whole image as a scan-line OpenEXR file of one part or several.
#pragma once

#include "imagefiles/attributes/ri_attribute.h"
#include "imagefiles/exr/exr_file_data_base.h"
#include "imagefiles/renderer_info.h"

/// It only stores what it is given until `writeRegion`, which makes the headers and the file: the
/// data window may depend on the pixels.
class ExrFileData final : public ExrFileDataBase {
public:
    explicit ExrFileData(bool multiPart) : multiPart(multiPart) {}

    TUtils::ErrorChain create() override { return {}; }
    TUtils::ErrorChain close() override;
    TUtils::ErrorChain setChannels(const TUtils::ChannelList* list) override;

    /// Once for a file, with an image of its size.
    TUtils::ErrorChain writeRegion(const TUtils::TNRegionData& image,
                                   TUtils::ProgressCallback* progress, int flags) override;

    TUtils::ErrorChain setCameraInfo(const RICameraInfo& camera) override;
    TUtils::ErrorChain setTovanInfo(const TUtils::StringMap& rendererInfo) override;
    TUtils::ErrorChain setExtraAttributes(const RIAttributeList& attributes) override;
    TUtils::ErrorChain setExtraAttributes(TUtils::TextRef text) override;
    void setDataWindowMode(ExrDataWindowMode mode) override { dataWindowMode = mode; }

private:
    TUtils::RegionRect chooseWindow(const TUtils::TNRegionData& image) const;

    ExrChannelRules chooseRules() const;
    void setupHeaders();
    int findOrAddPart(std::string_view name);
    void writeStoredAttributes();
    TUtils::ErrorChain createFile();

    void writeParts(const TUtils::TNRegionData& image, TUtils::ProgressCallback* progress,
                    TUtils::ColCorList activeCorrectors);

    /// Copies `strip` of the image's channels in one part, and returns the slices of the copies.
    Imf::FrameBuffer copyStrip(int part, const TUtils::TNRegionData& image,
                               const TUtils::RegionRect& strip,
                               TUtils::ColCorList activeCorrectors);

    bool multiPart;
    ExrDataWindowMode dataWindowMode = ExrDataWindowMode::RenderRegion;
    std::vector<ExrOutputChannel> channels;

    RICameraInfo storedCamera;
    TUtils::CharString storedAttributeText;
    RIAttributeList storedAttributes;
    TUtils::StringMap storedRendererInfo = initRendererInfoTable();

    TUtils::RegionRect window; ///< The pixels to store: the data window less the region origin.
    int rgbPart = -1;
    std::unique_ptr<EXRMultiPartOutputFile> outputFile;
};
