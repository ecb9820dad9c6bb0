// The strip under the render view: pixel information, render progress and the log button.
#pragma once

#include "kelm2/core/progress_manager.h"
#include "kelm2/core/view/render_view_observer.h"
#include "utils/kelm2/kelm2_qt/src/common/gui_dispatcher.h"
#include "utils/kelm2/kelm2_qt/src/shell/status/kelm_progress_bar.h"

#include <QStatusBar>

#include <mutex>

namespace kelm {

struct CoreMembers;
class PixelInfoWidget;
struct UIContext;

/// GUI thread only. Whether it shows progress and a log button is settled when it is made.
class QtStatusBar final : public QStatusBar,
                          private ProgressManagerObserver,
                          private RenderViewObserver {
    Q_OBJECT

public:
    /// Borrows `members`, which outlives the widget.
    QtStatusBar(CoreMembers& members, const UIContext& context, QWidget* parent);
    ~QtStatusBar() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    struct Progress {
        CharString text;
        float value = KELMProgressBar::kNoValue;
    };

    void onProgressEnabled(bool enabled) override;
    void onProgressValue(float value) override;
    void onProgressText(const CharString& text) override;
    void onProgressTextAndValue(const CharString& text, float value) override;
    void onPixelInfo(Point pixel, TUtils::DataType type, const void* value) override;

    void addLogButton(const UIContext& context);

    /// Any thread. A null argument keeps what was reported last.
    void reportProgress(const CharString* text, const float* value);
    Progress takeProgress();
    void updateProgressBar();

    CoreMembers& members;
    PixelInfoWidget* const pixelInfo;
    KELMProgressBar* const progressBar;

    std::mutex lock; ///< A leaf, over the two members below.
    Progress progress;
    bool updatePending = false;

    GuiDispatcher dispatcher;
};

} // namespace kelm
