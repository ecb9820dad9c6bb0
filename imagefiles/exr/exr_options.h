// The settings of an OpenEXR output file. Their values come from the host.
#pragma once

/// Any other value selects `Zip`.
enum class ExrCompression : int {
    None = 1,
    Rle = 2,
    Zips = 3,
    Zip = 4,
    Piz = 5,
    Pxr24 = 6,
    B44 = 7,
    B44a = 8,
    Dwaa = 9,
    Dwab = 10,
};

/// Which pixels a scan-line file stores. Any other value selects `WholeImage`.
enum class ExrDataWindowMode : int {
    RenderRegion = 0,
    AlphaBounds = 1, ///< The part of the render region that has alpha; all of it when none has.
    WholeImage = 2,
};
