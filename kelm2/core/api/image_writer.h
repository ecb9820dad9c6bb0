// The host's image writer, and the interfaces through which it is told about the image to write.
#pragma once

#include "foundation/containers/string_map.h"
#include "foundation/error_chain.h"
#include "foundation/plugin_base.h"
#include "image/channels/channel_callback.h"
#include "image/col_cor.h"
#include "image/pixel_buffer_interface.h"
#include "imagefiles/image_records.h"

namespace TUtils {

class TNRegionData;

/// Implemented and owned by the host, which hands it to `TovanKELM2Core::writeImage`. That call
/// describes the shown image through the interfaces below and then calls `write`, all on the
/// caller's thread. A reference given to a setter is valid during the call only.
class ImageWriter {
public:
    virtual ~ImageWriter() = default;

    /// The object whose `getInterface` offers `RawImageSettings` and, if it likes,
    /// `WriterExtraSettings` and `WriterFurtherSettings`. Without the first nothing is written.
    virtual PluginBase* getPlugin() = 0;

    /// Writes the file. `target`, `flags` and `value` are those given to `writeImage`; `frame` is
    /// always -1. `pixels` delivers the picture with its colour corrections, and the image and the
    /// correctors given to `RawImageSettings` are the other way to it.
    ///
    /// The image is held throughout: do not set up, resize or finish a render from here.
    virtual ErrorChain write(const char* target, int frame, PixelBufferInterface& pixels, int flags,
                             int value) = 0;
};

/// What a raw image file or an OpenEXR file needs beside the pixels.
class RawImageSettings : public PluginInterface {
public:
    InterfaceID getInterfaceID() override { return kRawImageSettingsInterfaceID; }
    const char* getInterfaceName() override { return "EXT_RAW_IMAGE_SETTINGS"; }

    /// Called only to ask for 32; otherwise the writer keeps its own choice.
    virtual void setBitDepth(int bits) = 0;

    /// The size of the pixels that are handed over.
    virtual void setWidth(int width) = 0;
    virtual void setHeight(int height) = 0;

    virtual void setPixelAspect(float aspect) = 0;

    /// With the mode `RIRenderRegion::kWholeImage` the rectangle is empty and means nothing.
    virtual void setRenderRegion(const RIRenderRegion& region) = 0;

    /// The size of the whole picture; the frame buffer always hands over all of it.
    virtual void setFullWidth(int width) = 0;
    virtual void setFullHeight(int height) = 0;

    /// For the host to give a meaning. The frame buffer passes 0.
    virtual void setOptions(int options) = 0;

    /// A description of every channel of the image, in order. Borrowed until it is called again
    /// with null, right after the write.
    virtual void setChannels(const ChannelList* channels) = 0;

    virtual void setCameraInfo(const RICameraInfo& camera) = 0;

    /// The pixels as they were rendered. Borrowed like the channels. When nothing is shown, neither
    /// is given before the write.
    virtual void setRegionData(const TNRegionData* image) = 0;

    virtual void setSceneInfo(const RISceneInfo& sceneInfo) = 0;

    /// The correctors that turn the image's RGB channel into the picture that the user sees.
    /// Borrowed until it is called again with (0, null), right after the write.
    virtual void setColorCorrections(int count, ColCor* const* correctors) = 0;
};

/// A camera that may be absent.
struct WriterCameraSettings {
    bool valid = false;
    RICameraInfo camera;
};

/// Optional: what goes into the header of an OpenEXR file.
class WriterExtraSettings : public PluginInterface {
public:
    InterfaceID getInterfaceID() override { return kWriterExtraSettingsInterfaceID; }

    /// `name=value` items separated by ";".
    virtual void setExtraAttributes(const CharString& text) = 0;

    virtual void setCameraSettings(const WriterCameraSettings& settings) = 0;
};

/// Optional: the description of the renderer.
class WriterFurtherSettings : public PluginInterface {
public:
    InterfaceID getInterfaceID() override { return kWriterFurtherSettingsInterfaceID; }

    virtual void setRendererInfo(const StringMap& rendererInfo) = 0;
};

} // namespace TUtils
