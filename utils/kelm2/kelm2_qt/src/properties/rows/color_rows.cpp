/*
 * Shows a colour as a swatch button that opens a colour dialog, and a picture as a pixmap or a
 * substitute text. Colours picked in the dialog go to the property as they come, and a rejected
 * dialog writes back the colour read before it opened. Each access takes the owners' lock just for
 * itself, so this row holds none while the dialog runs its event loop.
 */
#include "utils/kelm2/kelm2_qt/src/properties/rows/color_rows.h"

#include "kelm2/properties/property.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/modal_dialog.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_color.h"
#include "utils/kelm2/kelm2_qt/src/properties/rows/row_labels.h"

#include <QApplication>
#include <QColorDialog>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <optional>

namespace kelm {

namespace {

/// With a corner on the middle of `anchor`, on the side where the screen has room.
void placeBeside(QDialog& dialog, const QWidget& anchor)
{
    // Has to come first, as the frame size below is only meaningful once the dialog has its final
    // size.
    dialog.adjustSize();
    const QSize frame = dialog.frameSize();
    const QRect screen = anchor.screen()->geometry();

    QPoint corner = anchor.mapToGlobal({anchor.width() / 2, anchor.height() / 2});
    // On a screen from 0 to 1919, with the middle of the anchor at 1800 and a dialog 500 wide,
    // 2300 lies past the edge, so the dialog moves left to 1300.
    if (corner.x() + frame.width() > screen.right())
        corner.rx() -= frame.width();
    if (corner.y() + frame.height() > screen.bottom())
        corner.ry() -=
            frame.height() + QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);

    // A dialog that fits on neither side keeps its left and top edges on the screen.
    dialog.move(std::max(corner.x(), screen.left()), std::max(corner.y(), screen.top()));
}

QPixmap makePixmap(const PropertyImageData& picture)
{
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // The pixels lie row by row without padding, so with a width of 4, row 2 starts at index
        // 8. The wider type keeps the product from overflowing an int.
        const auto row = picture.pixels.begin() + std::ptrdiff_t{y} * picture.width;
        std::transform(row, row + picture.width, reinterpret_cast<QRgb*>(image.scanLine(y)),
                       toQRgb);
    }
    // Stretches to exactly the display size, without keeping the aspect ratio.
    return QPixmap::fromImage(image.scaled(picture.displayWidth, picture.displayHeight));
}

} // namespace

QtPropertyHandler_Color::QtPropertyHandler_Color(QtProperties& panel, QBoxLayout& layout,
                                                 PropertyColor& property, bool compact)
    : QtPropertyHandler(panel, layout, property), property(property), button(new QPushButton)
{
    // In a dialog, Return would otherwise press it.
    button->setAutoDefault(false);

    QBoxLayout* const line = createHBoxLayout();
    if (!compact) {
        line->addWidget(makeRowLabel(label));
        line->addSpacing(gap);
    } else if (!label.isEmpty()) {
        addLabelInScrollArea(*line, label, gap);
    }
    line->addWidget(button);
    setLine(line, compact);

    // Queued, so that the button is done with its click before the dialog can outlive it.
    connect(button, &QPushButton::clicked, this, &QtPropertyHandler_Color::openColorDialog,
            Qt::QueuedConnection);
}

void QtPropertyHandler_Color::propModelValueChanged()
{
    const QString sheet = QString("QPushButton { background-color: %1; }")
                              .arg(toStyleSheetColor(property.getValue()));
    // Setting a style sheet makes Qt style the button afresh, so an unchanged colour skips it.
    if (sheet != button->styleSheet())
        button->setStyleSheet(sheet);
}

void QtPropertyHandler_Color::openColorDialog()
{
    std::optional<TUtils::Color> before;
    // On an inactive row the action does not run, `before` stays empty and no dialog opens.
    withProperty([&] { before = property.getValue(); });
    if (!before)
        return;

    ModalDialog<QColorDialog> dialog(QColor(toQRgb(*before)), this);
    placeBeside(*dialog, *button);
    connect(&*dialog, &QColorDialog::currentColorChanged, this,
            &QtPropertyHandler_Color::colorChanged);

    // The row may be deleted while the dialog's event loop runs. `alive` and `before` are locals,
    // so they can still be read afterwards, and `alive` must be tested before any member is used.
    const QPointer<QObject> alive(this);
    if (dialog.exec() == QDialog::Rejected && alive)
        withProperty([&] { property.setValue(*before); });
}

void QtPropertyHandler_Color::colorChanged(const QColor& color)
{
    if (color.isValid())
        withProperty([&] { property.setValue(fromQColor(color)); });
}

QtPropertyHandler_Image::QtPropertyHandler_Image(QtProperties& panel, QBoxLayout& layout,
                                                 PropertyImage& property)
    : QtPropertyHandler(panel, layout, property), property(property), preview(new QLabel)
{
    preview->setContentsMargins(gap, 0, gap, 0);
    preview->setToolTip(description);

    QBoxLayout* const line = createVBoxLayout();
    line->addWidget(preview, 0, Qt::AlignCenter);
    setLine(line, false);
}

void QtPropertyHandler_Image::propModelValueChanged()
{
    const PropertyImageData picture = property.getValue();
    // Either call replaces what the label showed before, so the preview can switch between picture
    // and text.
    if (picture.hasPixels())
        preview->setPixmap(makePixmap(picture));
    else
        preview->setText("没有可用的预览");
}

} // namespace kelm
