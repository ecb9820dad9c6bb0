// OpenEXR behind the image-file interface.
#pragma once

#include "imagefiles/exr/exr_options.h"
#include "imagefiles/ri_file_base.h"

#include <memory>

class ColCor;
class ExrFileDataBase;

/// No exception leaves it. Nothing is on disk before the first `WTRegion`, and only `Close` tells
/// whether all of it arrived; the destructor finishes the file too, but drops the result. The
/// `source` streams of `Create` and `open` are not used.
class ExrFile final : public RIFileBase {
public:
    /// How the file is written. Every kind reads every file.
    enum class Kind {
        /// One `WTRegion` with the whole image. Attributes may come at any time before it, but a
        /// refused one is dropped silently, and the stamp text is not stored.
        ScanLine = 0,
        /// One `WTRegion` for each tile, in any order. Attributes come between the channels and
        /// the first tile.
        Tiled = 1,
        /// Like `ScanLine`, with the channels spread over parts by name.
        MultiPart = 2,
    };

    explicit ExrFile(Kind kind = Kind::ScanLine);
    ~ExrFile() override;

    /// `Zips` until it is set. A tiled file needs it before its channels.
    void setCompression(ExrCompression compression);

    /// The colour-space index of the pixels of a tiled file, which its header states before any
    /// tile is known. The other kinds take that of the image that they write.
    void setColorSpace(int colorSpace);

    // These three have no effect on a tiled file.

    void setDataWindowMode(ExrDataWindowMode mode);

    /// Moves the data window, and with it the pixels, against the display window.
    void setRegionOrigin(int x, int y);

    /// Borrows the array and the correctors until they are replaced or the object goes. They
    /// correct the RGB and the effects-result channel of a region written with `kRIColorCorrected`.
    TUtils::ErrorChain setColorCorrections(bool enabled, int count, ColCor* const* correctors);

    /// A sentence for each channel that `WTChannelInfo` gave another name in the file, so that a
    /// reader finds it and no other in its place.
    std::vector<std::string> getRenamedChannels() const;

    TUtils::ErrorChain Create(TUtils::TextRef path, PStream* source = nullptr) override;
    TUtils::ErrorChain open(TUtils::TextRef path, PStream* source = nullptr) override;
    TUtils::ErrorChain Close() override;

    /// Reads every part, and ignores the answers of `callback`.
    TUtils::ErrorChain ParseFile(RIFileCallback& callback) override;

    /// Up to 16 bits store halves, more store floats.
    TUtils::ErrorChain WriteHeader(int bitDepth) override;

    TUtils::ErrorChain WTResolution(int width, int height, float pixelAspect) override;
    TUtils::ErrorChain WTTileInfo(int tileWidth, int tileHeight, int variableSize) override;
    TUtils::ErrorChain WTRegion(const TUtils::TNRegionData* region, int channel, int flags,
                                int extra, TUtils::ProgressCallback* progress) override;
    TUtils::ErrorChain WTChannelInfo(const TUtils::ChannelList* channels) override;
    TUtils::ErrorChain WTChannelInfo(const TUtils::TNRegionData* region) override;
    TUtils::ErrorChain WTCameraInfo(const RICameraInfo& camera) override;
    TUtils::ErrorChain WTTovanInfo(const TUtils::StringMap& rendererInfo) override;
    TUtils::ErrorChain WTRenderRegion(const RIRenderRegion& region) override;
    TUtils::ErrorChain WTExtraAttributeList(const RIAttributeList& attributes) override;
    TUtils::ErrorChain WTExtraAttributes(TUtils::TextRef text) override;
    TUtils::ErrorChain WTStampText(TUtils::TextRef text) override;

    // These three are accepted and not written.
    TUtils::ErrorChain WTSceneInfo(const RISceneInfo& sceneInfo) override;
    TUtils::ErrorChain WTFrameNumber(int frame) override;
    TUtils::ErrorChain WTTovanSettings(const void* bytes, int count) override;

private:
    std::unique_ptr<ExrFileDataBase> data; ///< Null only when it could not be made.
    Kind kind;
};
