// Box layouts without the style's spacing and margins.
#pragma once

#include <QBoxLayout>

namespace kelm {

/// The widget or layout that the result is given to owns it.
template <class Layout>
Layout* createBoxLayout(int spacing, const QMargins& margins)
{
    auto* const layout = new Layout;
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

inline QVBoxLayout* createVBoxLayout(int spacing = 0, const QMargins& margins = {})
{
    return createBoxLayout<QVBoxLayout>(spacing, margins);
}

inline QHBoxLayout* createHBoxLayout(int spacing = 0, const QMargins& margins = {})
{
    return createBoxLayout<QHBoxLayout>(spacing, margins);
}

} // namespace kelm
