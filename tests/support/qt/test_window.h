// A real core with its whole window, made as a host would make it.
#pragma once

#include "tests/support/core/test_core.h"
#include "utils/kelm2/kelm2_qt/src/api/ui.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;

namespace kelm::test {

/// Before the application is made: Qt's offscreen platform unless another one is named, and the
/// font density that the tests measure with.
void useOffscreenPlatform();

/// Handles events until `condition` holds; false when it has not within a generous time.
[[nodiscard]] bool waitUntil(const std::function<bool()>& condition);

/// Runs `work` on another thread while this one handles events, and then handles what it queued.
void runOnHostThread(const std::function<void()>& work);

/// A parent whose windows believe that they are on a screen of this density.
class DenseScreen : public QWidget {
public:
    DenseScreen(int dpiX, int dpiY);
};

/// There is no window until `open`, so that a test can set options and preferences first.
class TestWindow : public TestCore {
public:
    /// Builds the window under the name "T", shows it, and waits for its first layout.
    void open(QWidget* parent = nullptr);

    /// The same without showing it.
    void build(QWidget* parent = nullptr);

    TovanKELMUIControl& getControl() const;
    QWidget& getWindow() const { return *getControl().getMainWindow(); }

    /// The first widget of a class with a meta-object of its own; there must be one.
    template <class Widget>
    Widget& find() const
    {
        return *getWindow().findChild<Widget*>();
    }

    /// By its id in the menu configuration; there must be one.
    QAction& getAction(const char* id) const;

    /// A key as the render view would get it.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const;

    const std::unique_ptr<KELM2QTUIInterface> ui{newKELM2QTUI(&core)};
};

class WindowTest : public testing::Test, public TestWindow {};

} // namespace kelm::test
