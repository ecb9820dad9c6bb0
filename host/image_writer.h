// The host's image writer: it saves the shown image as OpenEXR or as a raw image file.
#pragma once

#include "imagefiles/output_settings.h"
#include "kelm2/core/api/host_listener.h"
#include "kelm2/core/api/image_writer.h"

#include <QStringList>

#include <string>
#include <vector>

namespace host {

/// Where each channel goes when every channel is saved to a file of its own.
struct ChannelFileNames {
    std::vector<std::string> paths; ///< One for each channel, in their order; no two alike.
    QStringList notices;            ///< A sentence for each channel whose file has another name.
};

/// "out.exr" and "Object ID" give "out.Object_ID.exr". A channel's name may come from a loaded
/// file. Names that meet once their punctuation is replaced are told apart by a number.
ChannelFileNames nameChannelFiles(const QString& target, const std::vector<QString>& channels);

/// For one call of `writeImage`. It saves linear colours, with the layers' corrections applied.
class ImageWriter final : public TUtils::ImageWriter,
                          private PluginBase,
                          private TUtils::RawImageSettings,
                          private TUtils::WriterExtraSettings,
                          private TUtils::WriterFurtherSettings {
public:
    explicit ImageWriter(kelm::SaveMode mode) : mode(mode) {}

    /// What the user should hear of the last write, beside its error.
    const QStringList& getNotices() const { return notices; }

private:
    PluginBase* getPlugin() override { return this; }
    PluginInterface* getInterface(InterfaceID id) override;

    TUtils::ErrorChain write(const char* target, int frame, TUtils::PixelBufferInterface& pixels,
                             int flags, int value) override;
    TUtils::ErrorChain writeFile(const std::string& path,
                                 const TUtils::TNRegionData& content) const;
    TUtils::ErrorChain stopSeparateFiles(TUtils::ErrorChain cause,
                                         const std::vector<std::string>& paths, std::size_t failed);

    void setBitDepth(int bits) override { bitDepth = bits; }
    void setPixelAspect(float aspect) override { pixelAspect = aspect; }
    void setRenderRegion(const RIRenderRegion& region) override { settings.region = region; }
    void setCameraInfo(const RICameraInfo& camera) override { settings.camera = camera; }
    void setSceneInfo(const RISceneInfo& info) override { settings.sceneInfo = info; }
    void setRegionData(const TUtils::TNRegionData* shown) override { image = shown; }
    void setColorCorrections(int count, ColCor* const* list) override
    {
        correctors = {list, list + count};
    }
    void setExtraAttributes(const TUtils::CharString& text) override
    {
        settings.extraAttributes = text;
    }
    void setRendererInfo(const TUtils::StringMap& info) override { settings.rendererInfo = info; }

    // The image itself tells these.
    void setWidth(int) override {}
    void setHeight(int) override {}
    void setFullWidth(int) override {}
    void setFullHeight(int) override {}
    void setOptions(int) override {}
    void setChannels(const TUtils::ChannelList*) override {}
    void setCameraSettings(const TUtils::WriterCameraSettings&) override {}

    const kelm::SaveMode mode;
    int bitDepth = 16;
    float pixelAspect = 1;
    kelm::OutputSettings settings;
    const TUtils::TNRegionData* image = nullptr;
    TUtils::ColCorList correctors;
    QStringList notices;
};

} // namespace host
