/*
 * Compares colour-space matrices, 3x3 inversion and black-body colours with fixed numbers. Spaces
 * are chosen by plain int ids, and an id without a space is no error: the matrix becomes the
 * identity, and the temperature gives the same colour as in space 0. The matrix tests share one
 * convention, nine floats with the first column first.
 */
#include "image/color_spaces.h"

#include <gmock/gmock.h>

namespace TUtils {
namespace {

using testing::FloatNear;
using testing::Pointwise;

TEST(ColorSpaces, MatricesAdaptTheWhitePointAndAreStoredByColumn)
{
    // A row is made of every third float: 0.6131 + 0.3395 + 0.0474 is about 1, which keeps white
    // at (1, 1, 1).
    const Matrix3 toAces = {0.6131469f, 0.0701990f, 0.0206171f, 0.3395187f, 0.9163393f,
                            0.1095682f, 0.0473755f, 0.0134506f, 0.8697343f};
    const Matrix3 toSrgb = {1.7049137f,  -0.1302583f, -0.0240059f, -0.6217408f, 1.1408209f,
                            -0.1289808f, -0.0832505f, -0.0105493f, 1.1530796f};
    EXPECT_THAT(getColorSpaceMatrix(1, 2), Pointwise(FloatNear(1e-6f), toAces));
    EXPECT_THAT(getColorSpaceMatrix(2, 1), Pointwise(FloatNear(1e-6f), toSrgb));

    for (const auto& [from, to] : {std::pair{0, 2}, {1, 0}, {1, 1}, {3, 1}, {2, -1}})
        EXPECT_EQ(getColorSpaceMatrix(from, to), (Matrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(ColorSpaces, InvertsAMatrix)
{
    // The determinant is 1, so the inverse has whole numbers and EXPECT_EQ can compare the floats
    // exactly.
    Matrix3 matrix = {1, 0, 5, 2, 1, 6, 3, 4, 0};
    invertMatrix3(matrix);
    EXPECT_EQ(matrix, (Matrix3{-24, 20, -5, 18, -15, 4, 5, -4, 1}));
}

TEST(ColorSpaces, BlackBodyColours)
{
    const struct {
        float kelvin;
        int space;
        std::array<float, 3> expected;
    } cases[] = {
        {6500, 1, {1, 1, 1}},
        {6500, 2, {1, 1, 1}},
        {2000, 1, {2.363644f, 0.622171f, 0.014185f}},
        {3200, 1, {1.748624f, 0.918924f, 0.332452f}},
        {10000, 1, {0.762207f, 0.952474f, 1.285319f}},
        {5000, 2, {1.149213f, 1.037040f, 0.813747f}},
        {6500, 0, {0.862887f, 1.025434f, 1.111680f}},
        {6500, 77, {0.862887f, 1.025434f, 1.111680f}},
        {0, 1, {0, 0, 0}},
    };
    for (const auto& [kelvin, space, expected] : cases) {
        const Color color = getBlackbodyColor(kelvin, space);
        EXPECT_THAT((std::array{color.r, color.g, color.b}), Pointwise(FloatNear(1e-5f), expected))
            << kelvin << " K in space " << space;
    }
}

} // namespace
} // namespace TUtils
