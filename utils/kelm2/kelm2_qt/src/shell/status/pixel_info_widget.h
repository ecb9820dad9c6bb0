// Shows the coordinates and the values of the pixel under the cursor.
#pragma once

#include "image/channels/channel_types.h"
#include "kelm2/core/api/geometry.h"
#include "kelm2/properties/property_observer.h"
#include "utils/kelm2/kelm2_qt/src/common/gui_dispatcher.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <mutex>

class QLabel;

namespace kelm {

class PropertyBool;
class RenderView;
struct UIContext;

/// GUI thread only, except where noted. The style sheet gives it the colours of the components.
class PixelInfoWidget final : public QWidget, private PropertyObserver {
    Q_OBJECT
    Q_PROPERTY(QColor redColor MEMBER redColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor greenColor MEMBER greenColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor blueColor MEMBER blueColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor alphaColor MEMBER alphaColor NOTIFY colorsChanged)

public:
    /// Borrows `view`, which outlives the widget.
    PixelInfoWidget(RenderView& view, const UIContext& context, QWidget* parent);
    ~PixelInfoWidget() override;

    /// Any thread. Copies `value`, a sample of `type`, which is null where there is no pixel.
    void setPixel(Point position, TUtils::DataType type, const void* value);

Q_SIGNALS:
    void colorsChanged();

private:
    static constexpr int kMaxComponents = 4;

    struct Pixel {
        Point position{-1, -1};
        TUtils::DataType type = TUtils::DataType::Color;
        std::array<std::uint32_t, kMaxComponents> components{}; ///< The bits of each.
        bool exists = false;
    };

    void onPropertyChanged(PropertyOwner* owner, Property* property) override;

    void addLabels();
    QAction* addToggle(PropertyBool& property, int icon, const UIContext& context);
    void updateToggles();

    Pixel takePixel();
    void updatePixelInfo();

    RenderView& view;

    QColor redColor = Qt::red;
    QColor greenColor = Qt::green;
    QColor blueColor = Qt::blue;
    QColor alphaColor = Qt::white;

    QAction* lockAction = nullptr;
    QAction* correctedColorsAction = nullptr;
    QLabel* positionLabel = nullptr;
    std::array<QLabel*, kMaxComponents> valueLabels{};

    std::mutex lock; ///< A leaf, over the two members below.
    Pixel pixel;
    bool updatePending = false;

    GuiDispatcher dispatcher;
};

} // namespace kelm
