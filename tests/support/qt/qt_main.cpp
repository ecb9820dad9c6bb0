// The entry point of every test program that needs a Qt application.
#include "tests/support/qt/test_window.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    kelm::test::useOffscreenPlatform();
    testing::InitGoogleTest(&argc, argv);
    const QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
