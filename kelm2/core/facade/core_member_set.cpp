/*
 * Builds the managers, gives them one shared `members` through which they reach each other, and
 * takes them apart again. After construction `link` connects their observers, and `unlink` stops
 * the threads and then disconnects them, both on destruction and when linking fails.
 */
#include "kelm2/core/facade/core_member_set.h"

#include "imagefiles/loading/load_img_file.h"

namespace kelm {

// `members` refers to managers that aren't built yet. Keeping such a reference is fine, but a
// manager's constructor must not use a manager that is built after it.
CoreMemberSet::CoreMemberSet(TovanKELM2Core& core, TUtils::ThreadManager& threadManager,
                             LocalizationManager& localization,
                             SharedOutputSettings& outputSettings)
    : members{core,           threadManager,   localization,
              outputSettings, sceneProperties, userPreferences,
              imgCache,       layerManager,    history,
              regionsGen,     renderImage,     renderView,
              actions,        popupMenus,      progress,
              postEffects,    imageAnalysis},
      sceneProperties(localization),
      userPreferences(members),
      imgCache(threadManager, loadImgFile),
      layerManager(members),
      history(members),
      regionsGen(threadManager, sceneProperties),
      renderImage(members),
      renderView(members),
      actions(members),
      popupMenus(members),
      postEffects(members),
      imageAnalysis(members)
{
    try {
        link();
    } catch (...) {
        // The destructor doesn't run when a constructor throws, so this is done by hand. `unlink`
        // must therefore cope with connections that were not made.
        unlink();
        throw;
    }
}

CoreMemberSet::~CoreMemberSet()
{
    unlink();
}

void CoreMemberSet::link()
{
    layerManager.ensureDefaultLayers();

    layerManager.getHookRelay().connect();
    renderImage.connectObservers();
    renderView.connectObservers();
    imageAnalysis.attach();
}

void CoreMemberSet::unlink()
{
    // Cleared first, so the steps below find no listener to call.
    members.hostListener = nullptr;

    // A pass of any thread may use any manager, so all threads stop before the first manager goes.
    renderView.enableUpdateThreads(false);
    imgCache.stopLoadingThread();
    history.shutDown();

    layerManager.getHookRelay().disconnect();
    renderImage.disconnectObservers();
    renderView.disconnectObservers();
    imageAnalysis.detach();
}

} // namespace kelm
