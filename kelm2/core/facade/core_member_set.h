// Owns the managers, and fixes the order in which they are built, linked and destroyed.
#pragma once

#include "kelm2/core/actions/action_properties.h"
#include "kelm2/core/actions/popup_menus_manager.h"
#include "kelm2/core/analysis/image_analysis_manager.h"
#include "kelm2/core/cache/img_cache_manager.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/output/render_view_pixel_buffer_if.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/progress_manager.h"
#include "kelm2/core/render/render_image_manager.h"
#include "kelm2/core/view/regions_gen_manager.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/history/history.h"
#include "kelm2/layers/effects/post_effects_manager.h"
#include "kelm2/layers/layer_manager.h"

namespace kelm {

/// Only the core includes this header; everything else knows the managers through `CoreMembers`.
class CoreMemberSet {
public:
    /// Borrows all four. Throws when a manager cannot be built.
    CoreMemberSet(TovanKELM2Core& core, TUtils::ThreadManager& threadManager,
                  LocalizationManager& localization, SharedOutputSettings& outputSettings);
    ~CoreMemberSet();

    CoreMembers& getMembers() { return members; }
    RenderViewPixelBufferIf& getPixelBuffer() { return pixelBuffer; }

private:
    void link();

    /// Leaves the managers without anything that could call one of them while another is gone.
    void unlink();

    CoreMembers members; ///< First, so that each manager can reach those that were built before it.

    PropertyOwnerManager sceneProperties;
    UserPreferences userPreferences;
    ImgCacheManager imgCache;
    LayerManager layerManager;
    History history;
    RegionsGenManager regionsGen;
    RenderImageManager renderImage;
    RenderView renderView;
    ActionProperties actions;
    PopupMenusManager popupMenus;
    ProgressManager progress;
    KELMPostEffectsManager postEffects;
    ImageAnalysisManager imageAnalysis;

    RenderViewPixelBufferIf pixelBuffer{members};
};

} // namespace kelm
