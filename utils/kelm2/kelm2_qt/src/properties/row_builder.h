// Lays the properties of owners out as rows and groups.
#pragma once

#include <functional>
#include <vector>

class QBoxLayout;
class QGroupBox;
class QString;
class QWidget;

namespace kelm {

class Property;
class PropertyOwner;
class PropertyRollout;
class QtProperties;
class QtPropertyHandler;
struct UIContext;

/// Fills one content widget of a panel, whose `lockOwners` the caller holds.
class RowBuilder {
public:
    /// Hears of each row before the row first reads its property, so that no change is missed.
    using RowCallback = std::function<void(const Property&, QtPropertyHandler&)>;

    RowBuilder(QtProperties& panel, QWidget& content, RowCallback onRowMade);

    /// With `boxed`, inside a box that has the owner's name as its title.
    void addOwner(PropertyOwner& owner, bool boxed);

    void finish();

private:
    void addProperty(Property& property);
    QtPropertyHandler* makeRow(Property& property);
    QtPropertyHandler* openGroup(PropertyRollout& rollout);
    void closeGroup();

    QBoxLayout* makeGroupLayout() const;
    QGroupBox* addGroupBox(const QString& title, const char* styleMark, QBoxLayout* body);

    QtProperties& panel;
    const UIContext& ui;
    const RowCallback onRowMade;

    std::vector<QBoxLayout*> layouts; ///< The content's own, and then those of the open groups.
    std::size_t ownerDepth = 0;       ///< How many of them an owner's properties cannot close.
    bool compact = false;             ///< Directly inside a horizontal group.
};

} // namespace kelm
