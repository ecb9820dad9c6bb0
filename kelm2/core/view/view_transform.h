// The geometry of the render view: zoom, pan, image size and compare split.
#pragma once

#include "kelm2/core/view/view_state.h"

#include <mutex>

namespace kelm {

/// Any thread. It tells nobody of a change: `RenderView`, which alone can make one, does that.
class ViewTransform {
public:
    ViewState getViewRect() const;

    /// Less 10 pixels on each axis unless `exact`.
    Size getViewSize(bool exact) const;

    /// The size of the shown image, or of the canvas in compare mode; 2 by 2 until it is known.
    Size getImageSize() const;
    int getImageWidth() const { return getImageSize().width; }
    int getImageHeight() const { return getImageSize().height; }

    bool isViewSizeKnown() const;
    bool isImageSizeKnown() const;

    /// View pixels to an image pixel; 0 for a view without extent.
    double getZoom() const;

    /// Conversions with the present state. To use another, call those of `ViewState`.
    NormPoint viewDeltaToNorm(Point delta) const;
    NormPoint viewToNorm(Point point) const;
    NormRect viewRectToNorm(const Rect& viewRect) const;
    Point normToView(NormPoint point, Rounding rounding) const;
    Rect normRectToViewRounded(const NormRect& area, Rounding first, Rounding second) const;
    Rect imageRectToView(const Rect& imageRect, Rounding first, Rounding second) const;
    Point imageToView(Point pixel, Rounding rounding) const;
    Point viewToImage(Point point, Rounding rounding) const;
    NormPoint pixelsToNorm(Point pixel) const;

    /// Rounded to nearest.
    Rect normRectToView(const NormRect& area) const;
    Rect normRectToImage(const NormRect& area) const;

    /// Sorted, cut to the image and moved to the nearest borders between its pixels.
    NormRect snapRectToPixels(const NormRect& area) const;

    /// Where the compare images meet, in pixels of the view.
    Point getSplit(const ViewState& state) const;
    int getSplitX() const { return getSplit(getViewRect()).x; }
    int getSplitY() const { return getSplit(getViewRect()).y; }

protected:
    ViewTransform() = default;
    ~ViewTransform() = default;

    /// These answer whether they changed anything. `margin` is the share of its own extent that
    /// the view may show beyond an edge of the image.
    bool zoomAbout(Point pivot, double factor, double margin);
    bool resizeView(Size size, double margin);
    bool resizeImage(Size size, double margin);

    /// Knows no limit: the image can leave the view.
    void moveBy(NormPoint delta);

    /// Frames `region`, or the whole image when `region` is framed already.
    void toggleFit(const NormRect& region);

    void moveSplitX(int x);
    void moveSplitY(int y);

private:
    struct Geometry {
        double getZoom() const;
        NormRect fitRect(const NormRect& area) const;

        ViewState view;
        Size image{2, 2};
        float splitX = 0.5f; ///< A share of the view's width.
        float splitY = 0.5f;
        bool viewSizeKnown = false;
        bool imageSizeKnown = false;
    };

    Geometry snapshot() const;

    mutable std::mutex geometryLock; ///< A leaf.
    Geometry geometry;
};

} // namespace kelm
