/*
 * Gives a combo box indented groups, a search mode and a wheel that leaves an unfocused box alone.
 * appendItem marks each added item with its kind in kKindRole, and the delegate reads the mark
 * back when it measures and paints the list. Its size hints also decide how wide showPopup makes
 * that list. setSearchable makes the box editable and sets up Qt's own completer; when the typing
 * ends, comboEditingFinished replaces text that is no item.
 */
#include "utils/kelm2/kelm2_qt/src/common/widgets/custom_combo_box.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>

namespace kelm {

namespace {

// Qt itself marks its separators in this role.
constexpr int kKindRole = Qt::AccessibleDescriptionRole;
constexpr const char* kParent = "parent";
constexpr const char* kChild = "child";
// Has to be the very word that insertSeparator writes, or Qt's separators would not be recognised
// here.
constexpr const char* kSeparator = "separator";

constexpr QSize kSeparatorSize(5, 5);

constexpr const char* kCompleterStyleSheet =
    "QAbstractItemView { background-color: #404040;outline: 1px dashed #53a4c6;"
    "border: 1px solid #474747;}";

class CustomComboBoxItemDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const QString kind = index.data(kKindRole).toString();

        QStyleOptionViewItem adjusted = option;
        if (kind == kParent) {
            // A header is a disabled item, which the style would paint greyed out. The flag
            // changes the look alone; the item still cannot be chosen.
            adjusted.state |= QStyle::State_Enabled;
        } else if (kind == kChild) {
            adjusted.rect.adjust(getIndent(option), 0, 0, 0);
            adjusted.textElideMode = Qt::ElideNone;
        }
        QStyledItemDelegate::paint(painter, adjusted, index);

        if (kind == kSeparator) {
            const int y = option.rect.center().y();
            painter->setPen(option.palette.color(QPalette::Active, QPalette::Dark));
            painter->drawLine(option.rect.left(), y, option.rect.right(), y);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString kind = index.data(kKindRole).toString();
        if (kind == kSeparator)
            return kSeparatorSize;

        const int indent = kind == kChild ? getIndent(option) : 0;
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent, 0);
    }

private:
    static int getIndent(const QStyleOptionViewItem& option)
    {
        return option.fontMetrics.horizontalAdvance("    ");
    }
};

} // namespace

CustomComboBox::CustomComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new CustomComboBoxItemDelegate(this));
    // Focus comes by Tab or click but not by the wheel, or turning it over the box would bring the
    // very focus that wheelEvent asks for.
    setFocusPolicy(Qt::StrongFocus);
}

void CustomComboBox::addParentItem(const QString& text)
{
    auto* const item = new QStandardItem(text);
    item->setSelectable(false);
    item->setEnabled(false);

    QFont font = item->font();
    font.setWeight(QFont::Bold);
    item->setFont(font);

    appendItem(item, kParent);
}

void CustomComboBox::addChildItem(const QString& text, const QVariant& value)
{
    auto* const item = new QStandardItem(text);
    item->setData(value, Qt::UserRole);
    appendItem(item, kChild);
}

void CustomComboBox::appendItem(QStandardItem* item, const char* kind)
{
    item->setData(QString(kind), kKindRole);
    // Relies on the model that a QComboBox creates for itself; one of another class would break
    // the cast. The model takes over the item.
    static_cast<QStandardItemModel*>(model())->appendRow(item);
}

void CustomComboBox::setSearchable(bool on)
{
    if (on == isEditable())
        return;

    setEditable(on);
    setFocusPolicy(Qt::StrongFocus);
    if (!on)
        return;

    setInsertPolicy(NoInsert);

    QCompleter& search = *completer();
    search.setCompletionMode(QCompleter::PopupCompletion);
    search.setModelSorting(QCompleter::UnsortedModel);
    search.setCaseSensitivity(Qt::CaseInsensitive);
    search.setFilterMode(Qt::MatchContains);
    search.popup()->setStyleSheet(kCompleterStyleSheet);

    // Made once for each line edit, as the early return above stops a repeated call. Leaving the
    // search mode deletes the line edit, and the connection with it.
    connect(lineEdit(), &QLineEdit::editingFinished, this, &CustomComboBox::comboEditingFinished);
}

void CustomComboBox::comboEditingFinished()
{
    // With no current item the index is -1 and its text empty, so the box is cleared.
    if (isEditable() && findText(currentText()) < 0)
        setEditText(itemText(currentIndex()));
}

void CustomComboBox::showPopup()
{
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view());
    // Has to come before the base call, which lays the list out. Items 250 pixels wide and a
    // scroll bar of 17 make at least 267.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + scrollBar);
    QComboBox::showPopup();
}

void CustomComboBox::focusInEvent(QFocusEvent* event)
{
    // This also hands the focus to the line edit and its completer.
    QComboBox::focusInEvent(event);

    // Later, or the click that brought the focus would clear the selection again.
    if (QLineEdit* edit = lineEdit())
        QTimer::singleShot(0, edit, &QLineEdit::selectAll);
}

void CustomComboBox::wheelEvent(QWheelEvent* event)
{
    if (hasFocus())
        QComboBox::wheelEvent(event);
    else
        event->ignore();
}

} // namespace kelm
