// Carries display images from the display update thread to the screen.
#pragma once

#include "kelm2/core/view/view_state.h"

#include <QImage>

#include <mutex>

class QPainter;

namespace kelm {

struct DisplayImage;

/// Two images: the update thread fills the back one while the GUI thread paints the front one.
class DisplayBuffers {
public:
    /// Display update thread. `state` is the view that `image` was made for.
    void present(const DisplayImage& image, const ViewState& state);

    /// GUI thread. Never scales: an image for another zoom stays where it was, and one that has
    /// only been panned since moves along.
    void paint(QPainter& painter, const ViewState& current) const;

private:
    struct Buffer {
        QImage image;
        Point origin; ///< In the view pixels of `state`.
        ViewState state;
    };

    mutable std::mutex frontLock;
    Buffer front;
    Buffer back;
};

} // namespace kelm
