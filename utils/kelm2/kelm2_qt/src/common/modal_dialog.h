// A local dialog that may lose its parent while it runs.
#pragma once

#include <QDialog>
#include <QPointer>

#include <utility>

namespace kelm {

/// A dialog on the stack would be deleted twice if its parent went during `exec`, as it does when
/// the host closes the window. This one goes with its parent or its scope, whichever ends first.
template <class Dialog>
class ModalDialog {
public:
    template <class... Arguments>
    explicit ModalDialog(Arguments&&... arguments)
        : dialog(new Dialog(std::forward<Arguments>(arguments)...))
    {}

    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;
    ~ModalDialog() { delete dialog.data(); }

    /// `QDialog::Rejected` when the dialog was deleted meanwhile; it must not be touched then.
    int exec()
    {
        const int result = dialog->exec();
        return dialog ? result : QDialog::Rejected;
    }

    Dialog& operator*() const { return *dialog; }
    Dialog* operator->() const { return dialog; }

private:
    const QPointer<Dialog> dialog;
};

} // namespace kelm
