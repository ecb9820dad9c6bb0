/*
 * Builds the matrices that carry linear RGB from one colour space to another, and works out
 * black-body colours from a table of the eye's response. Both go through CIE XYZ and share
 * `kSpaces`, which is indexed by colour space, so an index has to be checked or mapped by
 * `knownSpace` before it is used. Conversions chain three steps into one matrix, while black
 * bodies are integrated over wavelength, balanced and scaled. Apart from white-balance factors
 * computed once, nothing is kept between calls.
 */
#include "image/color_spaces.h"

#include <cmath>
#include <cstddef>
#include <iterator>

namespace TUtils {

namespace {

// CIE XYZ values travel in a `Color` here, X as red.

constexpr Matrix3 fromRows(Color top, Color middle, Color bottom)
{
    // The arguments read like a matrix on paper, but storage runs down the columns: `top.g`, row 0
    // of column 1, lands in element 3.
    return {top.r, middle.r, bottom.r, top.g, middle.g, bottom.g, top.b, middle.b, bottom.b};
}

constexpr Matrix3 diagonal(Color scale)
{
    return fromRows({scale.r, 0, 0}, {0, scale.g, 0}, {0, 0, scale.b});
}

constexpr Color column(const Matrix3& matrix, std::size_t index)
{
    return {matrix[3 * index], matrix[3 * index + 1], matrix[3 * index + 2]};
}

// Transforms each column of `right` by `left`, so the product applies `right` first and `left`
// second.
constexpr Matrix3 multiply(const Matrix3& left, const Matrix3& right)
{
    const Color x = transform(left, column(right, 0));
    const Color y = transform(left, column(right, 1));
    const Color z = transform(left, column(right, 2));
    return {x.r, x.g, x.b, y.r, y.g, y.b, z.r, z.g, z.b};
}

constexpr Color cross(Color x, Color y)
{
    return {x.g * y.b - x.b * y.g, x.b * y.r - x.r * y.b, x.r * y.g - x.g * y.r};
}

struct ColorSpace {
    // In XYZ, scaled so that Y is 1.
    Color whitePoint;
    // All zeros for raw, so a conversion that used that row would turn every colour black.
    Matrix3 rgbToXyz;
    Matrix3 xyzToRgb;
};

// clang-format off
constexpr ColorSpace kSpaces[] = {
    { // Raw: CIE 1931 RGB. Nothing is ever converted from it.
        {1.0f, 1.0f, 1.0f},
        {},
        fromRows({2.370673f, -0.9000385f, -0.4706343f},
                 {-0.5138831f, 1.425302f, 0.08858114f},
                 {0.005298142f, -0.01469488f, 1.009397f}),
    },
    { // Linear sRGB: ITU-R BT.709, D65.
        {0.950456f, 1.0f, 1.089058f},
        fromRows({0.412424f, 0.357579f, 0.180464f},
                 {0.212656f, 0.715158f, 0.0721856f},
                 {0.0193324f, 0.119193f, 0.950444f}),
        fromRows({3.240709f, -1.537259f, -0.4985704f},
                 {-0.9692574f, 1.875995f, 0.04155556f},
                 {0.05563508f, -0.2039958f, 1.05707f}),
    },
    { // ACEScg: AP1, ACES white.
        {0.9526461f, 1.0f, 1.008825f},
        fromRows({0.6624541f, 0.1340042f, 0.1561877f},
                 {0.2722287f, 0.6740818f, 0.05368952f},
                 {-0.00557465f, 0.004060734f, 1.010339f}),
        fromRows({1.641023f, -0.3248033f, -0.2364247f},
                 {-0.6636629f, 1.615332f, 0.01675635f},
                 {0.01172189f, -0.008284442f, 0.9883949f}),
    },
};
// Rows must also stand in the order of the enum, which this does not check. A new space needs its
// case in `knownSpace`, or it counts as raw, and its entry in `whiteBalanceOf`.
static_assert(std::size(kSpaces) == kColorSpaceCount, "kSpaces needs one row for each colour space");

// Takes XYZ to cone responses, where white points are adapted. The inverse below is written out by
// hand, so the two must change together.
constexpr Matrix3 kBradford = fromRows({0.8951f, 0.2664f, -0.1614f},
                                       {-0.7502f, 1.7135f, 0.0367f},
                                       {0.0389f, -0.0685f, 1.0296f});

constexpr Matrix3 kInverseBradford = fromRows({0.986993f, -0.147054f, 0.159963f},
                                              {0.432305f, 0.51836f, 0.049291f},
                                              {-0.008529f, 0.040043f, 0.968487f});

/// The CIE 1964 10° standard observer from 360 nm to 710 nm. The rounding is part of the look of
/// saved white-balance layers: more digits would shift their colours by up to 0.003.
constexpr Color kObserver[] = {
    {0.00f, 0.00f, 0.00f}, {0.00f, 0.00f, 0.00f}, {0.00f, 0.00f, 0.00f}, {0.00f, 0.00f, 0.00f},
    {0.00f, 0.00f, 0.00f}, {0.00f, 0.00f, 0.00f}, {0.00f, 0.00f, 0.01f}, {0.01f, 0.00f, 0.03f},
    {0.02f, 0.00f, 0.09f}, {0.04f, 0.00f, 0.20f}, {0.08f, 0.01f, 0.39f}, {0.14f, 0.01f, 0.66f},
    {0.20f, 0.02f, 0.97f}, {0.26f, 0.03f, 1.28f}, {0.31f, 0.04f, 1.55f}, {0.36f, 0.05f, 1.80f},
    {0.38f, 0.06f, 1.97f}, {0.39f, 0.07f, 2.03f}, {0.37f, 0.09f, 1.99f}, {0.34f, 0.11f, 1.90f},
    {0.30f, 0.13f, 1.75f}, {0.25f, 0.15f, 1.55f}, {0.20f, 0.19f, 1.32f}, {0.13f, 0.22f, 1.03f},
    {0.08f, 0.25f, 0.77f}, {0.04f, 0.30f, 0.57f}, {0.02f, 0.34f, 0.42f}, {0.01f, 0.40f, 0.30f},
    {0.00f, 0.46f, 0.22f}, {0.02f, 0.53f, 0.16f}, {0.04f, 0.61f, 0.11f}, {0.07f, 0.69f, 0.08f},
    {0.12f, 0.76f, 0.06f}, {0.17f, 0.82f, 0.04f}, {0.24f, 0.88f, 0.03f}, {0.30f, 0.92f, 0.02f},
    {0.38f, 0.96f, 0.01f}, {0.45f, 0.98f, 0.01f}, {0.53f, 0.99f, 0.00f}, {0.62f, 1.00f, 0.00f},
    {0.71f, 1.00f, 0.00f}, {0.79f, 0.98f, 0.00f}, {0.88f, 0.96f, 0.00f}, {0.95f, 0.92f, 0.00f},
    {1.01f, 0.87f, 0.00f}, {1.07f, 0.83f, 0.00f}, {1.12f, 0.78f, 0.00f}, {1.13f, 0.72f, 0.00f},
    {1.12f, 0.66f, 0.00f}, {1.09f, 0.59f, 0.00f}, {1.03f, 0.53f, 0.00f}, {0.95f, 0.46f, 0.00f},
    {0.86f, 0.40f, 0.00f}, {0.75f, 0.34f, 0.00f}, {0.65f, 0.28f, 0.00f}, {0.54f, 0.23f, 0.00f},
    {0.43f, 0.18f, 0.00f}, {0.34f, 0.14f, 0.00f}, {0.27f, 0.11f, 0.00f}, {0.20f, 0.08f, 0.00f},
    {0.15f, 0.06f, 0.00f}, {0.11f, 0.04f, 0.00f}, {0.08f, 0.03f, 0.00f}, {0.06f, 0.02f, 0.00f},
    {0.04f, 0.02f, 0.00f}, {0.03f, 0.01f, 0.00f}, {0.02f, 0.01f, 0.00f}, {0.01f, 0.01f, 0.00f},
    {0.01f, 0.00f, 0.00f}, {0.01f, 0.00f, 0.00f}, {0.00f, 0.00f, 0.00f},
};
// clang-format on

constexpr int kFirstNanometres = 360;
// Must match the spacing of `kObserver`: its 71 entries make 70 steps of 5 nm, from 360 to 710.
constexpr int kStepNanometres = 5;
constexpr float kWhiteKelvin = 6500.0f;

// Maps any value to a valid index of `kSpaces`; 7 and -1 both become raw.
int knownSpace(int space)
{
    return space == kColorSpaceLinearSrgb || space == kColorSpaceAcesCg ? space : kColorSpaceRaw;
}

/// Planck's law.
double spectralExitance(double metres, double kelvin)
{
    constexpr double kTwoPiHcSquared = 3.7417712843186317e-16;
    constexpr double kHc = 1.9864455003959036e-25;
    constexpr double kBoltzmann = 1.3806504e-23;

    return kTwoPiHcSquared /
           ((std::exp(kHc / (metres * kBoltzmann * kelvin)) - 1.0) * std::pow(metres, 5));
}

// Sums the emission weighted by the observer, converts it to RGB and balances it before scaling,
// so that the mean is 1 after balancing too. Nothing is clamped: a colour outside the gamut keeps
// its negative components. `space` must be a valid index.
Color balancedBlackbody(float kelvin, int space, Color whiteBalance)
{
    Color xyz{};
    int nanometres = kFirstNanometres;
    for (const Color& response : kObserver) {
        xyz += response * static_cast<float>(spectralExitance(nanometres * 1e-9, kelvin));
        nanometres += kStepNanometres;
    }

    // The step width scales all components alike, so it cancels in the division by the mean.
    const Color color = transform(kSpaces[space].xyzToRgb, xyz * kStepNanometres) * whiteBalance;
    const float mean = color.average();
    // At 0 K the exponential is infinite and the sum black; dividing by its mean would give NaN.
    return mean != 0.0f ? color / mean : color;
}

// The reciprocal of the unbalanced 6500 K colour: were that (1.25, 1, 0.75), the factors would be
// (0.8, 1, 1.333) and the product (1, 1, 1). Raw stays unbalanced.
Color whiteBalanceOf(int space)
{
    constexpr Color kOne(1.0f);
    // Computed on the first call, which C++ guards against concurrent callers. Going through
    // `getBlackbodyColor` here would re-enter this initialisation.
    static const Color factors[] = {
        kOne,
        kOne / balancedBlackbody(kWhiteKelvin, kColorSpaceLinearSrgb, kOne),
        kOne / balancedBlackbody(kWhiteKelvin, kColorSpaceAcesCg, kOne),
    };
    return factors[space];
}

} // namespace

Matrix3 getColorSpaceMatrix(int fromSpace, int toSpace)
{
    // Past this test both values are known spaces, so they can index `kSpaces` unmapped.
    if (knownSpace(fromSpace) == kColorSpaceRaw || knownSpace(toSpace) == kColorSpaceRaw ||
        fromSpace == toSpace)
        return diagonal(Color(1.0f));

    const ColorSpace& from = kSpaces[fromSpace];
    const ColorSpace& to = kSpaces[toSpace];
    // The gain for each cone that moves one white onto the other: about (1.016, 0.996, 0.924) from
    // linear sRGB to ACEScg.
    const Color coneGain =
        transform(kBradford, to.whitePoint) / transform(kBradford, from.whitePoint);
    const Matrix3 adaptation = multiply(kInverseBradford, multiply(diagonal(coneGain), kBradford));
    // Read from right to left: RGB to XYZ, adaptation, XYZ to the new RGB. White (1, 1, 1)
    // therefore stays white, up to rounding.
    return multiply(to.xyzToRgb, multiply(adaptation, from.rgbToXyz));
}

Color getBlackbodyColor(float kelvin, int space)
{
    space = knownSpace(space);
    return balancedBlackbody(kelvin, space, whiteBalanceOf(space));
}

// The rows of the inverse are the cross products of the columns, divided by the determinant. For a
// diagonal of 2, 4 and 5 the determinant is 40 and the first cofactor 20, which gives 0.5.
void invertMatrix3(Matrix3& matrix)
{
    // Copies, since `matrix` is overwritten below while they are still needed.
    const Color x = column(matrix, 0);
    const Color y = column(matrix, 1);
    const Color z = column(matrix, 2);
    const double inverseDeterminant = 1.0 / (x * cross(y, z)).sum();

    matrix = fromRows(cross(y, z), cross(z, x), cross(x, y));
    for (float& cofactor : matrix)
        cofactor = static_cast<float>(cofactor * inverseDeterminant);
}

} // namespace TUtils
