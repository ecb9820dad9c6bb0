/*
 * Finds each settings interface of the writer's plugin by its identifier and fills in what the
 * output settings hold. Only RawImageSettings is required; the other two are used where the plugin
 * offers them.
 */
#include "kelm2/core/output/image_writer_settings.h"

namespace TUtils {

namespace {

/// The image library's code for a format that is not supported.
constexpr int kErrorNotSupported = 5;

template <class Interface>
Interface* findInterface(ImageWriter& writer, InterfaceID id)
{
    // The cast is unchecked, so `Interface` must be the type that `id` stands for. A writer
    // without a plugin has no interfaces.
    PluginBase* const plugin = writer.getPlugin();
    return plugin ? static_cast<Interface*>(plugin->getInterface(id)) : nullptr;
}

} // namespace

ErrorChain findRawImageSettings(ImageWriter& writer, const char* where, RawImageSettings*& found)
{
    found = findInterface<RawImageSettings>(writer, kRawImageSettingsInterfaceID);
    if (found)
        return {};
    return makeError(where, kErrorNotSupported,
                     "Image writter doesn't support EXT_RAW_IMAGE_SETTINGS");
}

ErrorChain fillCommonImageWriterSettings(ImageWriter& writer, const kelm::OutputSettings& settings,
                                         bool use32Bits)
{
    if (auto* extra = findInterface<WriterExtraSettings>(writer, kWriterExtraSettingsInterfaceID)) {
        extra->setCameraSettings({.valid = true, .camera = settings.camera});
        extra->setExtraAttributes(settings.extraAttributes);
    }

    RawImageSettings* raw = nullptr;
    if (auto error = findRawImageSettings(writer, "TUtils::fillCommonImageWriterSettings", raw))
        return error;

    // Otherwise the depth that the writer has is left alone.
    if (use32Bits)
        raw->setBitDepth(32);
    raw->setOptions(0);
    raw->setRenderRegion(settings.region);
    raw->setCameraInfo(settings.camera);
    raw->setSceneInfo(settings.sceneInfo);

    // A writer without this interface gets no renderer information, and the call still succeeds.
    if (auto* further =
            findInterface<WriterFurtherSettings>(writer, kWriterFurtherSettingsInterfaceID))
        further->setRendererInfo(settings.rendererInfo);
    return {};
}

} // namespace TUtils
