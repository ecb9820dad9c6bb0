// One row of the table of image types.
#pragma once

struct ImgTypeEntry {
    char exts[64]; ///< Lower case, without dots, separated by ";".
    char description[128];
};
