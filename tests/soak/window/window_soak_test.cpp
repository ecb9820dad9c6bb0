// The same load under a window, in which rows are selected and which comes and goes.
#include "tests/support/core/soak.h"
#include "tests/support/qt/test_window.h"

#include <QCoreApplication>
#include <QPixmapCache>
#include <QTreeView>

namespace kelm::test {
namespace {

void handleEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/// Has the layers panel build the editors of some layer.
void selectRow(const QWidget& window, int row)
{
    for (QTreeView* const tree : window.findChildren<QTreeView*>()) {
        tree->expandAll();
        QModelIndex index = tree->model()->index(0, 0);
        for (int i = 0; i < row && tree->indexBelow(index).isValid(); ++i)
            index = tree->indexBelow(index);
        tree->setCurrentIndex(index);
    }
}

TEST(WindowSoak, EndsWithoutGrowth)
{
    const HistoryFolders folders;
    TestWindow host;
    Soak soak(host, folders.folder);

    const auto closeWindow = [&] {
        host.ui->destroyUI();
        handleEvents();
    };
    const auto useWindow = [&] {
        if (!host.ui->isCreated())
            host.open();

        const int choice = soak.pick(80);
        if (choice == 0)
            closeWindow();
        else if (choice == 1)
            host.getWindow().resize(700 + soak.pick(400), 400 + soak.pick(300));
        else if (choice < 16)
            selectRow(host.getWindow(), soak.pick(10));
        handleEvents();
    };
    soak.run(useWindow, [&] {
        closeWindow();
        QPixmapCache::clear();
    });
}

} // namespace
} // namespace kelm::test
