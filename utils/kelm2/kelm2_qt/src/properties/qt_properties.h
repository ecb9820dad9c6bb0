// The scrolling panel that shows an editor row for each property of some owners.
#pragma once

#include "kelm2/layers/layer_observer.h"
#include "kelm2/properties/property_observer.h"
#include "utils/kelm2/kelm2_qt/src/common/gui_dispatcher.h"
#include "utils/kelm2/kelm2_qt/src/common/widgets/custom_slider.h"
#include "utils/kelm2/kelm2_qt/src/properties/bool_group_registry.h"

#include <QScrollArea>

#include <map>
#include <mutex>
#include <vector>

namespace kelm {

class LayerManager;
class PropertyOwnerManager;
class QtPropertyHandler;
struct UIContext;

/// GUI thread only; the properties may be set, and layers deleted, on any thread. Building or
/// refreshing the panel writes no property.
class QtProperties : public QScrollArea, private PropertyObserver, private LayerObserver {
    Q_OBJECT

public:
    /// Borrows `ui` and `manager`, whose events keep the rows current; `manager` may be null.
    QtProperties(QWidget* parent, PropertyOwnerManager* manager, UIContext& ui);
    ~QtProperties() override;

    /// Replaces every row, and skips null owners. With `separateOwners` each of several owners gets
    /// a titled box. Layers may be deleted while they are shown; any other owner must stay.
    void setPropertyOwners(const QList<PropertyOwner*>& owners, bool separateOwners);
    void setPropertyOwner(PropertyOwner* owner) { setPropertyOwners({owner}, true); }

    /// Wide enough for the rows at their narrowest beside the vertical scroll bar, so that the
    /// content never scrolls sideways.
    QSize minimumSizeHint() const override;

    /// Null when the property has no row.
    QtPropertyHandler* findRow(const Property* property) const;

    // What the rows share.

    UIContext& getUIContext() const { return ui; }
    CustomSliderStyle& getSliderStyle() { return sliderStyle; }
    BoolGroupRegistry& getBoolGroups() { return boolGroups; }

    /// While it is held no other thread deletes a shown property. For layers it is the tree's lock.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> lockOwners() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Rows = std::vector<QtPropertyHandler*>;

    void onPropertyRemoved(Property* property) override;
    void onAllPropertiesDeleted(PropertyOwner* owner) override;
    void onPropertyChanged(PropertyOwner* owner, Property* property) override;
    void onUpdateUI(Property* property) override;
    void layerDestroyed(Layer* layer) override;
    void layerCommandFailed(Layer* layer, const char* caption, const ErrorChain& error) override;

    Rows findRows(const PropertyOwner* owner, const Property* property) const;
    void refreshRows(const PropertyOwner* owner, const Property* property,
                     void (QtPropertyHandler::*refresh)());
    void retireRows(const PropertyOwner* owner, const Property* property);
    void deleteRetiredRows();
    void discardContent();

    UIContext& ui;
    LayerManager* const layerManager; ///< Null when the owners are no layers.
    CustomSliderStyle sliderStyle;
    BoolGroupRegistry boolGroups;
    GuiDispatcher dispatcher;
    QWidget* content = nullptr; ///< Holds the present rows, inside the scrolled widget.

    mutable std::recursive_mutex rowsLock; ///< A leaf, over the two members below.
    std::map<const Property*, QtPropertyHandler*> rows;
    Rows retiredRows; ///< Inactive, and waiting for the GUI thread to delete them.
};

} // namespace kelm
