/*
 * Shows a picked colour as a filled square above three channel numbers. The numbers and the square
 * take separate colours, so the text can give the raw values while the square shows them as
 * displayed. Switching it on or off resets both, so an old sample does not reappear.
 */
#include "utils/kelm2/kelm2_qt/src/curves/rgb_color_swatch.h"

#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_color.h"

#include <QLabel>

#include <cmath>

namespace kelm {
namespace {

constexpr const char* kLabelColors[] = {"red", "green", "rgb(50,50,255)"};

void addKeepingItsPlace(QBoxLayout& column, QWidget* part)
{
    QSizePolicy policy = part->sizePolicy();
    // A hidden part keeps its space, so the column does not jump when the swatch is switched on or
    // off.
    policy.setRetainSizeWhenHidden(true);
    part->setSizePolicy(policy);
    column.addWidget(part, 0, Qt::AlignHCenter);
}

} // namespace

QRgbColorSwatch::QRgbColorSwatch(QWidget* parent, int size) : QWidget(parent), square(new QWidget)
{
    QVBoxLayout* const column = createVBoxLayout(2);
    square->setFixedSize(size, size);
    addKeepingItsPlace(*column, square);

    for (std::size_t c = 0; c < labels.size(); ++c) {
        labels[c] = new QLabel;
        labels[c]->setStyleSheet(
            QStringLiteral("QLabel:enabled { color : %1 }").arg(kLabelColors[c]));
        labels[c]->setFixedWidth(labels[c]->fontMetrics().horizontalAdvance("-00.000"));
        labels[c]->setAlignment(Qt::AlignHCenter);
        addKeepingItsPlace(*column, labels[c]);
    }
    column->addStretch();

    setLayout(column);
    setActive(false);
}

void QRgbColorSwatch::setColor(TUtils::Color values, TUtils::Color color)
{
    square->setStyleSheet(":disabled { background-color: #888888; }:enabled { background-color : " +
                          toStyleSheetColor(color) + "; }");
    // Magnitudes below 100 get three decimals, as in 0.500; from there on three significant digits
    // remain, so 1234 becomes 1.23e+03.
    for (int c = 0; c < 3; ++c)
        labels[c]->setText(QString::number(values[c], std::abs(values[c]) < 100 ? 'f' : 'g', 3));
}

void QRgbColorSwatch::setActive(bool on)
{
    setEnabled(on);
    square->setVisible(on);
    for (QLabel* label : labels)
        label->setVisible(on);
    setColor({}, {});
}

} // namespace kelm
