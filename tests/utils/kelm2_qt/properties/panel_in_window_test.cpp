// The property panel at the width that the window gives it.
#include "foundation/localization/localization_manager.h"
#include "kelm2/layers/layer_manager.h"
#include "kelm2/properties/property_owner.h"
#include "kelm2/properties/property_owner_manager.h"
#include "tests/support/qt/test_window.h"
#include "tests/support/qt/widget_input.h"
#include "utils/kelm2/kelm2_qt/src/layers/qt_layers_tree.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_properties.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_property_handler.h"

#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

namespace kelm::test {
namespace {

using namespace layer_class;

/// A label inside a scroll area of its own may run past it: it scrolls sideways.
bool isInsideOwnScrollArea(const QWidget& widget)
{
    // A scroll area holds its content in a viewport, so the area is the widget's grandparent and
    // the viewport its parent. The widget must have a parent, which holds for the descendants that
    // expectFitsTheView passes in.
    const QWidget* const parent = widget.parentWidget();
    const auto* const area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
    return area && area->viewport() == parent;
}

/// Nothing scrolls sideways, nothing is cut, and nothing is squeezed below its minimum.
void expectFitsTheView(const QtProperties& panel)
{
    EXPECT_FALSE(panel.horizontalScrollBar()->isVisible());
    // Content wider than the viewport would be cut even while the scroll bar is hidden, so the bar
    // alone proves too little.
    EXPECT_LE(panel.widget()->width(), panel.viewport()->width());

    for (const QWidget* widget : panel.widget()->findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;

        const char* const name = widget->metaObject()->className();
        EXPECT_GE(widget->width(), widget->minimumSizeHint().width()) << name;
        if (!isInsideOwnScrollArea(*widget)) {
            const QRect place = widget->geometry();
            EXPECT_GE(place.left(), 0) << name;
            // QRect::right() is left + width - 1: a widget 100 wide at 0 in a parent 100 wide ends
            // at 99, which is just allowed.
            EXPECT_LE(place.right(), widget->parentWidget()->width() - 1) << name;
        }
    }
}

// An owner whose title and labels are all the same long text, with one row each for a float, a
// combo box, a colour and a string, so that each kind of row has to cope with it.
class LongLabels final : public PropertyOwner {
public:
    explicit LongLabels(PropertyOwnerManager& manager) : PropertyOwner(manager)
    {
        addFloat({"float", kLongText}, 0);
        addEnum({"combo", kLongText, PROPERTY_INT_COMBO}, 0, {}, {{0, "A"}, {1, "B"}});
        addColor({"color", kLongText}, TUtils::Color(0.5f));
        addString({"text", kLongText}, SK_TEXT);
    }

    const char* getTypeName() const override { return "test"; }
    CharString getDisplayName() const override { return kLongText; }

    static constexpr const char* kLongText =
        "一个很长很长的名字，比面板宽得多，所以它必须在面板的边缘之前结束，而不是把面板撑宽";
};

// Starts with the window open and a white balance layer added. The panel under test is the
// window's own and is looked up after open().
class PanelInWindow : public WindowTest {
protected:
    PanelInWindow()
    {
        open();
        panel = &find<QtProperties>();
        ErrorChain error;
        manager.createLayer(kWhiteBalance, {}, error);
        settle();
    }

    // Selects one layer of each class. setSelected() adds to the selection, so the clearing before
    // it makes this a replacement. Each class must already have a layer, because the result of the
    // search is used at once.
    void select(std::initializer_list<const char*> classIds)
    {
        QtLayersTree& tree = find<QtLayersTree>();
        tree.clearSelection();
        for (const char* classId : classIds)
            tree.findRow(manager.findLayerByClass(classId))->setSelected(true);
        settle();
    }

    /// Waits until the window has given the panel the width that it asks for, and the panel has
    /// laid out its rows in it.
    void settleLayout() const
    {
        // qWaitFor repeats the check until it holds or the time runs out, and each pass runs the
        // pending events first. A panel that is wide enough can still hold rows laid out for the
        // former width, hence the second condition.
        const bool laidOut = QTest::qWaitFor([this] {
            settle();
            return panel->width() >= panel->minimumSizeHint().width() &&
                   panel->widget()->width() <= panel->viewport()->width();
        });
        EXPECT_TRUE(laidOut) << "the panel never got its width";
        settle();
    }

    QtProperties* panel = nullptr;
    LayerManager& manager = members.layerManager;
};

TEST_F(PanelInWindow, RowsKeepTheirMinimumInsideTheView)
{
    select({kLensEffects});
    const Layer& lens = *manager.findLayerByClass(kLensEffects);
    QWidget& scratches = *panel->findRow(lens.findProperty("lens_scratches_rollout"));
    // The first label of a section's row is its title, and a left click there opens the section.
    QTest::mouseClick(scratches.findChild<QLabel*>(), Qt::LeftButton);
    settleLayout();
    {
        SCOPED_TRACE("the lens effects with their scratches open");
        expectFitsTheView(*panel);
    }

    select({kDisplayCorrection, kWhiteBalance, kLensEffects});
    settleLayout();
    {
        SCOPED_TRACE("three layers");
        expectFitsTheView(*panel);
    }
}

TEST_F(PanelInWindow, LongTextsEndInAnEllipsisAndLeaveTheWidthAlone)
{
    select({kDisplayCorrection, kWhiteBalance, kLensEffects});
    settleLayout();
    // Taken with the same three layers but before the long texts arrive, so that a difference
    // later can only come from the texts and the added owner.
    const int width = panel->minimumSizeHint().width();

    manager.findLayerByClass(kWhiteBalance)->setName(LongLabels::kLongText);
    // Each of these three objects is built from the one before it, and the reverse order of
    // destruction takes them down safely in turn.
    const std::unique_ptr<LocalizationManager> localization = newDefaultLocalizationManager();
    PropertyOwnerManager owners(*localization);
    LongLabels longLabels(owners);
    // The fourth owner belongs to another manager and has no row in the tree, so the owners are
    // handed to the panel directly instead of being selected.
    panel->setPropertyOwners({manager.findLayerByClass(kDisplayCorrection),
                              manager.findLayerByClass(kWhiteBalance),
                              manager.findLayerByClass(kLensEffects), &longLabels},
                             true);
    settleLayout();

    EXPECT_EQ(panel->minimumSizeHint().width(), width);
    expectFitsTheView(*panel);

    const QList<QGroupBox*> boxes = panel->widget()->findChildren<QGroupBox*>();
    const auto cut = std::count_if(boxes.begin(), boxes.end(), [](const QGroupBox* box) {
        // 0x2026 is the ellipsis. The long text itself does not end in one, so a title that was
        // left whole is not counted.
        return box->title().endsWith(QChar(0x2026));
    });
    EXPECT_EQ(cut, 2) << "the titles of the renamed layer and of the owner with long labels";
}

} // namespace
} // namespace kelm::test
