#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"

#include <algorithm>
#include <climits>
#include <cmath>

// The macro works only outside every namespace. It makes the linker keep the resources.
static void registerResources()
{
    Q_INIT_RESOURCE(kelm2);
}

namespace kelm {
namespace {

constexpr int kIconSide = 24;

} // namespace

UIContext::UIContext()
{
    registerResources();
}

int UIContext::scaled(double length) const
{
    const double pixels = std::floor(length * uiScale + 0.5);
    return static_cast<int>(std::clamp<double>(pixels, INT_MIN, INT_MAX));
}

QSize UIContext::iconSize() const
{
    return {scaled(kIconSide), scaled(kIconSide)};
}

} // namespace kelm
