// The table of everything that the window's menus and toolbar offer, and what each entry does.
#pragma once

#include "kelm2/core/actions/action.h"
#include "kelm2/core/api/core_options.h"
#include "kelm2/core/api/geometry.h"
#include "kelm2/core/view/render_view_observer.h"
#include "kelm2/layers/layer_observer.h"
#include "kelm2/properties/property_owner.h"

#include <atomic>
#include <string_view>
#include <vector>

namespace kelm {

struct CoreMembers;

/// The window builds its actions from the entries and drives them by setting their properties;
/// the changes are broadcast by the manager of the scene properties. The table itself never
/// changes after construction.
///
/// `TovanKELM2Core` documents the operations that it forwards here.
class ActionProperties final : public PropertyOwner,
                               private RenderViewObserver,
                               private LayerObserver {
public:
    struct TestResolution {
        int choice = 0; ///< Counted from 0.
        bool on = false;
    };

    struct DebugShading {
        int mode = 0;
        bool on = false;
        bool locked = false;
    };

    explicit ActionProperties(CoreMembers& members);
    ~ActionProperties() override;

    const char* getTypeName() const override { return "Action Properties"; }
    CharString getDisplayName() const override { return getTypeName(); }

    /// The entries in the order of the table; null for an index outside it.
    int getActionCount() const { return static_cast<int>(entries.size()); }
    const ActionEntry* getAction(int index) const;

    /// Null for an action without an entry.
    const ActionEntry* getAction(Action action) const;
    const ActionEntry* getActionByName(std::string_view name) const;

    void setActionVisible(Action action, bool visible);

    /// The host's options word; until the host sets one, the default with the switches of the
    /// environment.
    CoreOptions getOptions() const { return options; }
    void applyOptions(CoreOptions newOptions);

    Size applyTestResolution(Size size) const;
    void enableTestResolution(bool enable);
    TestResolution getTestResolution() const;

    /// `value` is that of an item, and not counted from 0.
    void setTestResolution(int value, bool on);

    DebugShading getDebugShading() const;
    void setDebugShading(const DebugShading& shading);

    void onPropertyChanged(Property* property) override;

private:
    void onShownChannelChanged(int oldChannel, int newChannel) override;
    void onRenderingChanged(bool rendering, bool interactive) override;
    void displayProfileChanged(DisplayProfile profile) override;

    // Building the table.
    struct Description;
    void addViewActions();
    void addImageActions();
    void addRenderActions();
    void addChoiceActions();
    void addAction(const Description& description, Property* value,
                   PropertyBool* checked = nullptr);
    void addCommandAction(const Description& description);
    void addBoundAction(Action action, int icon, Property* value);

    void setActionEnabled(Action action, bool enabled);

    /// Sets a choice without the reaction that a change by the user has.
    void setChoiceQuietly(PropertyInt& choice, int value);
    void applyDisplayColorSpace();

    void execute(Action action);
    void sendDebugShading() const;
    void sendTestResolution() const;

    CoreMembers& members;
    std::atomic<CoreOptions> options;
    std::vector<ActionEntry> entries;

    PropertyBool* usePixelAspect = nullptr;
    PropertyInt* testResolutionChoice = nullptr;
    PropertyBool* testResolutionOn = nullptr;
    PropertyInt* displayColorSpace = nullptr;
    PropertyInt* debugShadingChoice = nullptr;
    PropertyBool* debugShadingOn = nullptr;
};

} // namespace kelm
