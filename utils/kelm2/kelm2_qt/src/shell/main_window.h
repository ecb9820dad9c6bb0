// The top-level widget of the frame buffer.
#pragma once

#include "kelm2/core/core_members.h"

#include <QCloseEvent>
#include <QWidget>

namespace kelm {

/// Holds a `QtMain` and nothing else. Closing it only hides it.
class MainWindow final : public QWidget {
public:
    MainWindow(const CoreMembers& members, QWidget* parent)
        : QWidget(parent, Qt::Window), members(members)
    {}

protected:
    void closeEvent(QCloseEvent* /*event*/) override
    {
        members.sendToHost(HostCommand::WindowClosed);
    }

private:
    const CoreMembers& members;
};

} // namespace kelm
