// A layer manager of its own beside a real core.
#pragma once

#include "image/region_data.h"
#include "kelm2/layers/display/display_correction_layer.h"
#include "kelm2/layers/layer_bases.h"
#include "kelm2/layers/layer_manager.h"
#include "kelm2/layers/sources/source_folder.h"
#include "tests/support/core/fake_layer.h"
#include "tests/support/core/test_core.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace kelm::test {

/// A layers file whose tree gets only the layers that every tree has.
inline constexpr char kBareTree[] = R"({"class": "root"})";

/// Logs the hooks that it gets, with the names of intact layers.
class LayerLog : public LayerObserver {
public:
    explicit LayerLog(LayerManager& manager) { attach(manager); }

    /// The hooks since the last call, separated by blanks.
    std::string take() { return std::exchange(text, {}); }

    // These pointers are in the order in which the manager announced the destruction. They serve
    // only for comparison with addresses taken earlier and must not be dereferenced.
    std::vector<const Layer*> destroyed;

private:
    static std::string nameOf(const Layer* layer)
    {
        return layer ? layer->getName().toStdString() : "null";
    }

    void add(const std::string& hook) { text += (text.empty() ? "" : " ") + hook; }

    void layerCreated(Layer* layer) override { add("created(" + nameOf(layer) + ")"); }
    // Keeps just the address and adds nothing to the text, because the layer is no longer intact
    // and nameOf would read from it.
    void layerDestroyed(Layer* layer) override { destroyed.push_back(layer); }
    void afterLayersDelete() override { add("deleted"); }
    void layerTreeReloaded() override { add("reloaded"); }

    void layerCommandFailed(Layer*, const char* caption, const ErrorChain& error) override
    {
        add(std::string(caption) + ": " + error.message());
    }

    void beforeLayersDelete(const Table<Layer*>& layers) override
    {
        std::string names;
        // The comma depends on the names gathered so far, so an empty table logs "deleting()" and
        // two layers log "deleting(folder,correction)".
        for (const Layer* layer : layers)
            names += (names.empty() ? "" : ",") + nameOf(layer);
        add("deleting(" + names + ")");
    }

    void layerMoved(Layer* layer, Layer* from, Layer* to) override
    {
        add("moved(" + nameOf(layer) + "," + nameOf(from) + "," + nameOf(to) + ")");
    }

    void displayProfileChanged(DisplayProfile profile) override
    {
        add("profile(" + std::to_string(static_cast<int>(profile)) + ")");
    }

    std::string text;
};

/// `manager` starts with the default tree. Nothing of the core observes it.
class LayerTest : public CoreTest {
public:
    LayerTest()
    {
        manager.ensureDefaultLayers();
        manager.getHookRelay().connect();
    }

    // These four accessors search the tree on each call, so they follow a load that replaces it,
    // while a reference kept from before a load does not. They dereference the result unchecked,
    // so the tree must hold such a layer.
    LayerDC_Builtin& display() { return *manager.findLayer<LayerDC_Builtin>(); }
    SourceFolder& sourceFolder() { return *manager.findLayer<SourceFolder>(); }
    Layer& composite() { return *manager.findLayerByClass(layer_class::kComposite); }
    Layer& sorvel() { return *manager.findLayerByClass(layer_class::kSorvel); }

    FakeLayer& add(Layer& parent, const char* name, LayerKind kind, FakeLayer::Effect effect = {})
    {
        // The parent takes ownership through the moved pointer. The layer goes straight to the
        // given parent, without the placement rules of createLayer.
        return static_cast<FakeLayer&>(parent.appendChild(
            std::make_unique<FakeLayer>(manager, name, kind, std::move(effect))));
    }

    LayerWithBlendBase& add(Layer& parent, const char* name, const char* classId)
    {
        // The cast is unchecked, so classId must name a class that derives from
        // LayerWithBlendBase, as kFolder and kLevels do.
        return static_cast<LayerWithBlendBase&>(
            parent.appendChild(manager.createLayerInstance(classId, name)));
    }

    /// The first layer of that name, or null.
    Layer* find(std::string_view name)
    {
        Layer* found = nullptr;
        manager.getRoot()->enumLayers([&](Layer& layer) {
            found = layer.getName() == name ? &layer : nullptr;
            // Returning false ends the walk at the match. If it went on, the next layer with
            // another name would set `found` back to null.
            return !found;
        });
        return found;
    }

    /// One pixel through the whole tree.
    TUtils::Color correct(TUtils::Color pixel, int mode = ColCor::kApplyForDisplay)
    {
        // Each call builds a new corrector, so the result reflects the tree as it is at that
        // moment. begin, apply and end must get the same mode.
        const auto corrector = manager.createTreeCorrector(image, CorrectorScope::WholeTree);
        corrector->begin(mode, false, image.getSetupValue());
        corrector->apply(&pixel, nullptr, 1, 0, 0, mode);
        corrector->end(mode);
        return pixel;
    }

    /// The classes below `layer`, by the last word of their ids: "folder[levels] denoiser".
    static std::string outline(const Layer& layer)
    {
        std::string text;
        for (int i = 0; i < layer.getChildCount(); ++i) {
            const Layer& child = *layer.getChild(i);
            const std::string classId = child.getClassId();
            // "zenta.pe.denoiser" gives "denoiser". For an id without a dot, such as "folder",
            // rfind returns npos, which wraps to 0 when 1 is added, so the whole id stays.
            text += (i > 0 ? " " : "") + classId.substr(classId.rfind('.') + 1);
            if (child.getChildCount() > 0)
                text += "[" + outline(child) + "]";
        }
        return text;
    }

    static constexpr const char* kDefaultOutline =
        "displayCorrection[sourcefolder[sorvel composite] denoiser lensfx]";

    LayerManager manager{members};
    TUtils::TNRegionData image;
};

inline testing::AssertionResult isNear(TUtils::Color actual, TUtils::Color expected,
                                       float tolerance = 2e-6f)
{
    for (int i = 0; i < 3; ++i) {
        // The negated comparison also rejects NaN: each comparison with NaN is false, so `!(… <=
        // tolerance)` becomes true and the check fails.
        if (!(std::abs(actual[i] - expected[i]) <= tolerance))
            return testing::AssertionFailure() << actual.r << ", " << actual.g << ", " << actual.b;
    }
    return testing::AssertionSuccess();
}

} // namespace kelm::test
