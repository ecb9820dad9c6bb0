// A combo box with group headers and an optional search mode.
#pragma once

#include <QComboBox>

class QStandardItem;

namespace kelm {

/// The wheel changes its value only while it has the focus, and otherwise scrolls what is around.
class CustomComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit CustomComboBox(QWidget* parent = nullptr);

    /// Appends a bold header, which cannot be chosen.
    void addParentItem(const QString& text);

    /// Appends an indented choice, with `value` as its `Qt::UserRole`.
    void addChildItem(const QString& text, const QVariant& value = {});

    /// Lets the user type, and offers the items that contain the text in any case.
    void setSearchable(bool on);

    /// The list is wide enough for its items, however narrow the box.
    void showPopup() override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void appendItem(QStandardItem* item, const char* kind);
    void comboEditingFinished();
};

} // namespace kelm
