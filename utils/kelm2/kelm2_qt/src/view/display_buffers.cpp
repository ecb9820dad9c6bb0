/*
 * Converts rendered images to Qt images and paints the latest one, using two buffers. `present`
 * fills the back buffer without the lock and takes it only for the swap, so `paint` does not wait
 * for the conversion. Nothing guards the back buffer, so calls of `present` must not overlap.
 */
#include "utils/kelm2/kelm2_qt/src/view/display_buffers.h"

#include "kelm2/core/display/display_image.h"
#include "platform/simd.h"
#include "utils/kelm2/kelm2_qt/src/common/drawing.h"

#include <QPainter>

#include <cmath>

namespace kelm {
namespace {

// The top byte is set to opaque: 0x12, 0x34, 0x56 becomes 0xFF123456. The two ranges must not
// overlap.
KELM_WIDE_KERNEL void widenPixels(const TUtils::RGB24* __restrict in, QRgb* __restrict out,
                                  std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = 0xFF000000u | in[i].r << 16 | in[i].g << 8 | in[i].b;
}

bool isImageLargerThanView(const ViewState& state)
{
    const Rect whole = state.normRectToViewRounded({}, Rounding::Up, Rounding::Down);
    return whole.width() > state.width || whole.height() > state.height;
}

bool haveSameScale(const ViewState& a, const ViewState& b)
{
    constexpr double kTolerance = 1e-6;
    return a.width == b.width && a.height == b.height &&
           std::abs(a.rect.width() / b.rect.width() - 1) < kTolerance &&
           std::abs(a.rect.height() / b.rect.height() - 1) < kTolerance;
}

} // namespace

void DisplayBuffers::present(const DisplayImage& image, const ViewState& state)
{
    const QSize size(image.image.getWidth(), image.image.getHeight());
    if (back.image.size() != size)
        back.image = QImage(size, QImage::Format_RGB32);
    back.origin = {image.rect.x0, image.rect.y0};
    back.state = state;

    if (!back.image.isNull()) {
        // Rows of four-byte pixels need no padding in a `QImage`, so the whole image is written as
        // one run.
        widenPixels(image.image.getPixels(), reinterpret_cast<QRgb*>(back.image.bits()),
                    image.image.getPixelCount());

        // A dotted frame along the view's edges says that there is more of the image beyond them.
        if (isImageLargerThanView(state)) {
            QPainter painter(&back.image);
            painter.setPen(QPen(Qt::red, 0, Qt::DotLine));
            // The painter works in image coordinates, so an origin of -10, -10 puts the frame at
            // 10, 10.
            drawRectFrame(painter, {-back.origin.x, -back.origin.y, state.width, state.height});
        }
    }

    const std::scoped_lock guard(frontLock);
    std::swap(front, back);
}

void DisplayBuffers::paint(QPainter& painter, const ViewState& current) const
{
    const std::scoped_lock guard(frontLock);
    const NormPoint corner{front.state.rect.x0, front.state.rect.y0};
    // Finds where the shown image's view corner lies in the current view, so a pan shifts the old
    // image until the next one arrives. After a zoom or resize it is drawn unshifted.
    const Point pan =
        haveSameScale(front.state, current) ? current.normToView(corner, Rounding::Down) : Point{};
    painter.drawImage(front.origin.x + pan.x, front.origin.y + pan.y, front.image);
}

} // namespace kelm
