// Carries a request for the window from any thread to the GUI thread.
#pragma once

#include <QObject>

class QWidget;

namespace kelm {

class KELM2QTUIInterfaceImpl;

/// Lives for one request, and deletes itself afterwards.
class MainFrameCreator final : public QObject {
public:
    /// Returns at once; `ui` builds its window when the GUI thread next handles events.
    static void post(KELM2QTUIInterfaceImpl& ui, QWidget* parentWidget);

    bool event(QEvent* event) override;

private:
    MainFrameCreator(KELM2QTUIInterfaceImpl& ui, QWidget* parentWidget)
        : ui(ui), parentWidget(parentWidget)
    {}

    KELM2QTUIInterfaceImpl& ui;
    QWidget* const parentWidget;
};

} // namespace kelm
