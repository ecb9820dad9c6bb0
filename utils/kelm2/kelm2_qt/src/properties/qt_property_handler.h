// The base of every editor row of the property panel.
#pragma once

#include <QWidget>

#include <atomic>
#include <mutex>

class QBoxLayout;

namespace kelm {

class Property;
class PropertyOwner;
class QtProperties;

/// Another thread may delete the property at any moment, so a row touches it only
///
///  - in its constructor, `updateUI` and `propModelValueChanged`, which the panel calls safely, and
///  - inside `withProperty` or `edit`.
///
/// A subclass builds its widgets and connects their signals; the panel then calls `updateUI` and
/// `propModelValueChanged` once. GUI thread only, except where noted.
class QtPropertyHandler : public QWidget {
    Q_OBJECT

public:
    /// Adds the row to `layout`, which owns it.
    QtPropertyHandler(QtProperties& panel, QBoxLayout& layout, Property& property);

    /// Any thread. Only compare the pointer.
    const PropertyOwner* getOwner() const { return owner; }

    /// Any thread. An inactive row has lost its property for good, and is about to be deleted.
    bool isActive() const { return active; }
    void deactivate() { active = false; }

    /// Call `updateUI` and `propModelValueChanged` on an active row, with the guard set.
    void refreshUI();
    void refreshValue();

    /// Follows the property's deletion from the event loop, with no lock held. A row that is
    /// discarded with the panel's whole content gets only its destructor.
    virtual void propertyRemoved() {}

protected:
    /// Applies what depends on flags, ranges and items. The base hides and disables the row.
    virtual void updateUI();

    /// Shows the property's value.
    virtual void propModelValueChanged() {}

    /// Runs `action`, unless the row is inactive, and keeps the property alive meanwhile. It holds
    /// the layer tree's lock, so `action` must not open a dialog or wait for another thread.
    template <class Action>
    void withProperty(Action&& action) const
    {
        const auto guard = lockOwners();
        if (active)
            action();
    }

    /// `withProperty` for a widget's signal: does nothing while the row is writing its widgets.
    template <class Action>
    void edit(Action&& action) const
    {
        if (!updating)
            withProperty(action);
    }

    /// Makes `line` the row's layout, followed by a gap unless the row is compact.
    void setLine(QBoxLayout* line, bool compact);

    QtProperties& panel;
    const QString label;
    const QString description; ///< The tooltip of the main widget.
    const int gap;             ///< Between widgets, in pixels.
    bool updating = false;     ///< The guard: set while the widgets are written from the property.

private:
    std::unique_lock<std::recursive_mutex> lockOwners() const;
    void refresh(void (QtPropertyHandler::*step)());

    Property& shownProperty;
    const PropertyOwner* const owner;
    std::atomic<bool> active = true;
};

} // namespace kelm
