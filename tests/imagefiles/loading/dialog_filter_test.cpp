/*
 * Checks the filter text for file dialogs built from a list of image types, in which the raw
 * format leads and its repeated entry is dropped.
 */
#include "imagefiles/loading/dialog_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(ImageFileDialogFilter, RawFormatComesFirstAndOnlyOnce)
{
    const ImgTypeEntry types[] = {{"png", "PNG"}, {"tnimg", "again"}, {"sgi;rgb;rgba", "SGI"}};

    const TUtils::Table<char> filter = buildImageFileDialogFilter(types);
    // Built from iterators, because the NULs between the entries would end a C string early.
    std::string text(filter.begin(), filter.end());
    std::ranges::replace(text, '\0', '|');
    EXPECT_EQ(text, "Tovan image file (*.tnimg)|*.tnimg|PNG|*.png|SGI|*.sgi;*.rgb;*.rgba|"
                    "Tovan progressive resumable file (*.tnprog)|*.tnprog|"
                    "All supported formats (*.tnimg *.png *.sgi *.rgb *.rgba *.tnprog)|"
                    "*.tnimg;*.png;*.sgi;*.rgb;*.rgba;*.tnprog||");
}

} // namespace
