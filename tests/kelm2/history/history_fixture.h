// A core with its history on, which writes down what the history's observers are told.
#pragma once

#include "kelm2/core/render/render_image_manager.h"
#include "kelm2/layers/layer_class_ids.h"
#include "kelm2/layers/layer_manager.h"
#include "tests/support/core/history_folder.h"
#include "tests/support/error_assertions.h"

#include <gmock/gmock.h>

#include <mutex>

namespace kelm::test {

class HistoryLog : private HistoryObserver {
public:
    explicit HistoryLog(History& history) { attach(history); }
    ~HistoryLog() override { detach(); }

    /// The hooks since the last call, each followed by a semicolon.
    std::string take()
    {
        const std::scoped_lock guard(lock);
        return std::exchange(text, {});
    }

private:
    void onHistoryCleared() override { add("cleared"); }
    void onHistoryListChanged() override { add("list"); }
    void onItemUpdated(int id) override { add("item " + std::to_string(id)); }
    void onCompareModeChanged(CompareMode, CompareMode) override { add("mode"); }
    void onCompareSlotChanged(int slot, int, int) override { add("slot " + std::to_string(slot)); }
    void onImageSaved(const TUtils::TNRegionData*, const CharString&) override { add("saved"); }

    void add(const std::string& hook)
    {
        const std::scoped_lock guard(lock);
        text += hook + ";";
    }

    std::mutex lock;
    std::string text;
};

class HistoryTest : protected HistoryFolders, public CoreTest, protected HistoryDriver {
protected:
    HistoryTest() : HistoryDriver(*this, folder.path()) {}

    /// Brightens by one stop.
    Layer* addExposureLayer()
    {
        ErrorChain error;
        Layer* const layer = layers.createLayer(layer_class::kExposure, {}, error);
        layer->findProperty<PropertyFloat>("exposure")->setValue(1.0f);
        return layer;
    }

    /// As a host does that ends a render without saving it.
    void leaveRenderUnsaved()
    {
        EXPECT_OK(members.renderImage.closeOutputFile(false, 0));
        EXPECT_TRUE(members.renderImage.hasUnsavedRender());
    }

    bool hasExposureLayer() const { return layers.findLayerByClass(layer_class::kExposure); }

    LayerManager& layers = members.layerManager;
    HistoryLog log{history};
};

} // namespace kelm::test
