/*
 * Shows an image file as a layer. A changed path asks the image cache for an entry, which waits as
 * the pending one and becomes the drawn one only when its load is reported. The corrector works on
 * a snapshot of the drawn entry and of the placement.
 */
#include "kelm2/layers/references/external_layer.h"

#include "kelm2/core/cache/loadable_image_formats.h"
#include "kelm2/core/core_members.h"
#include "kelm2/layers/layer_manager.h"

namespace kelm {

LayerRef_External::LayerRef_External(LayerManager& manager, const CharString& name)
    : LayerWithBlendBase(manager, name)
{
    path = addString({"image", "图像"}, SK_OPEN_FILE);
    path->setFileFilters(getLoadableImageFormats());
    addBool({"as_foreground", "作为前景"}, false, &placement.asForeground);
    addBool({"keep_aspect", "保持相位"}, false, &placement.keepAspect);
    problem =
        addString({"image_problem", verbatim(""), PROPERTY_HIDDEN | PROPERTY_NOT_SAVED}, SK_INFO);
    // Attached last, since a finished load writes to the properties made above.
    attach(manager.getHookRelay());
}

LayerRef_External::~LayerRef_External()
{
    detach();
}

std::unique_ptr<LayerColorCorrector>
LayerRef_External::makeCorrector(const TUtils::TNRegionData& image)
{
    return makeExternalCorrector(snapshot(current), image, snapshot(placement));
}

void LayerRef_External::onPropertyChanged(Property* property)
{
    if (property && property != path)
        return;

    const CharString fileName = path->getValue();
    const ImgCacheRef entry =
        fileName.empty() ? nullptr : getMembers().imgCache.requestLoad(fileName);
    {
        const auto guard = lockValues();
        pending = entry;
    }
    // An empty path or an image that is already loaded is taken over at once, without waiting for
    // the observer call.
    if (!entry || entry->isLoaded())
        onLoadFinished(entry);
}

void LayerRef_External::onLoadFinished(const ImgCacheRef& entry)
{
    {
        const auto guard = lockValues();
        // If A is requested and then B, pending is B, so the late call for A ends here and cannot
        // replace B.
        if (entry != pending)
            return;
        current = entry;
    }

    const ErrorChain error = entry ? entry->getError() : ErrorChain();
    showProblem(*problem,
                error ? formatString("The image file \"%s\" could not be loaded: %s",
                                     entry->getFileName().ptr(), getErrorMessages(error).ptr())
                      : CharString());

    // Redraws the view, and renews the input of the post effects if this layer is part of it.
    getManager().notifyPropChanged(this, path);
}

} // namespace kelm
