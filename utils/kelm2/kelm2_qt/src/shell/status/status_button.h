// The small flat buttons of the status bar.
#pragma once

#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"

#include <QToolButton>

namespace kelm {

/// `parent` owns the button, which shows `action` and never takes the keyboard from the view.
inline QToolButton* createStatusButton(QAction* action, const UIContext& context, QWidget* parent)
{
    constexpr int kIconSide = 16;

    auto* const button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setIconSize({context.scaled(kIconSide), context.scaled(kIconSide)});
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace kelm
