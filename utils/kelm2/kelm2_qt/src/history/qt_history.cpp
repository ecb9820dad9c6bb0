// An empty pane, which holds the history's place in the window.
#include "utils/kelm2/kelm2_qt/src/history/qt_history.h"

#include "kelm2/core/core_members.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/history/history.h"
#include "utils/kelm2/kelm2_qt/src/history/qt_history.h"

namespace kelm {

QtHistory::QtHistory(CoreMembers& m, const UIContext&, QWidget* p)
    : QWidget(p),
      members(m),
      props(m.userPreferences.history),
      history(m.history),
      list(nullptr),
      model(nullptr),
      toolbar(nullptr),
      menu(nullptr)
{}

QtHistory::~QtHistory() {}

void QtHistory::loadItemAtRow(int) {}

void QtHistory::focusOutEvent(QFocusEvent*) {}

void QtHistory::onPropertyChanged(PropertyOwner*, Property*) {}

void QtHistory::onHistoryCleared() {}

void QtHistory::onHistoryListChanged() {}

void QtHistory::onItemUpdated(int) {}

void QtHistory::onCompareModeChanged(CompareMode, CompareMode) {}

void QtHistory::onCompareSlotChanged(int, int, int) {}

} // namespace kelm
