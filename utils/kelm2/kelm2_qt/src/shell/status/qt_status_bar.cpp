/*
 * Lays out the pixel display, the progress bar and an optional log button, and feeds them from the
 * view's and the progress manager's callbacks. Pixels go straight to `PixelInfoWidget`, which does
 * its own locking. Progress reports are merged in `progress` under `lock`, and `updateProgressBar`
 * shows the merged state on the GUI thread.
 */
#include "utils/kelm2/kelm2_qt/src/shell/status/qt_status_bar.h"

#include "kelm2/core/actions/action_properties.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/view/render_view.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/shell/status/pixel_info_widget.h"
#include "utils/kelm2/kelm2_qt/src/shell/status/status_button.h"

#include <QAction>

namespace kelm {

namespace {

constexpr float kHeightInTextLines = 1.8f;

} // namespace

QtStatusBar::QtStatusBar(CoreMembers& members, const UIContext& context, QWidget* parent)
    : QStatusBar(parent),
      members(members),
      pixelInfo(new PixelInfoWidget(members.renderView, context, this)),
      progressBar(new KELMProgressBar(this))
{
    addWidget(pixelInfo, 0);
    // The stretch of 1 gives the progress bar the width that the others leave over.
    addWidget(progressBar, 1);
    addLogButton(context);

    RenderViewObserver::attach(members.renderView);
    // Without this option the bar is never attached to the progress manager and stays blank.
    if (members.actions.getOptions().has(CoreOptions::kShowProgress)) {
        ProgressManagerObserver::attach(members.progress);
        progressBar->setProgressEnabled(members.progress.isEnabled());
    }
}

QtStatusBar::~QtStatusBar()
{
    // Runs whether or not the constructor attached it, and before the lock and the dispatcher that
    // the callbacks use are destroyed.
    ProgressManagerObserver::detach();
    RenderViewObserver::detach();
}

void QtStatusBar::addLogButton(const UIContext& context)
{
    const ActionEntry* const entry = members.actions.getAction(Action::ShowLog);
    // Visibility and the enabled state are read once, while the bar is being built.
    if (!entry || !entry->visible->getValue())
        return;

    auto* const action = new QAction(context.icons.getIcon(entry->icon),
                                     toQString(entry->caption->getLabel()), this);
    action->setEnabled(entry->enabled->getValue());
    // The property is looked up now and its pointer kept, so it has to live as long as the button.
    connect(action, &QAction::triggered, this,
            [command = entry->value->as<PropertyInt>()] { command->trigger(); });
    addWidget(createStatusButton(action, context, this), 0);
}

QSize QtStatusBar::sizeHint() const
{
    const float height = static_cast<float>(fontMetrics().height()) * kHeightInTextLines;
    // The added half rounds to the nearest pixel: a font height of 16 gives 28.8 and so 29.
    return {QStatusBar::sizeHint().width(), static_cast<int>(height + 0.5f)};
}

void QtStatusBar::onPixelInfo(Point pixel, TUtils::DataType type, const void* value)
{
    pixelInfo->setPixel(pixel, type, value);
}

void QtStatusBar::onProgressEnabled(bool /*enabled*/)
{
    // Ignores the argument and asks for the current state when it runs, so a delayed call cannot
    // bring back an old one.
    dispatcher.run([this] { progressBar->setProgressEnabled(members.progress.isEnabled()); });
}

void QtStatusBar::onProgressValue(float value)
{
    reportProgress(nullptr, &value);
}

void QtStatusBar::onProgressText(const CharString& text)
{
    reportProgress(&text, nullptr);
}

void QtStatusBar::onProgressTextAndValue(const CharString& text, float value)
{
    reportProgress(&text, &value);
}

/// Only the latest report counts, so one that was queued never overwrites a later one.
void QtStatusBar::reportProgress(const CharString* text, const float* value)
{
    {
        const std::scoped_lock guard(lock);
        // A null argument leaves its half as it was: a value of 0.5 reported after a text is shown
        // along with that text.
        if (text)
            progress.text = *text;
        if (value)
            progress.value = *value;
        // Another thread leaves it to the update already pending. The GUI thread goes on
        // regardless, so a host that keeps it busy still sees its progress.
        if (std::exchange(updatePending, true) && !dispatcher.isGuiThread())
            return;
    }
    // Outside the lock, which `takeProgress` takes again.
    dispatcher.run([this] { updateProgressBar(); });
}

QtStatusBar::Progress QtStatusBar::takeProgress()
{
    const std::scoped_lock guard(lock);
    // Lowered together with the copy, so a report that comes later asks for an update of its own.
    updatePending = false;
    return progress;
}

void QtStatusBar::updateProgressBar()
{
    const auto [text, value] = takeProgress();
    progressBar->setProgressTextAndValue(toQString(text), value);
}

} // namespace kelm
