// The entry point of every test program that needs a Qt application.
#include "platform/process.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!platform::environmentVariable("QT_QPA_PLATFORM"))
        platform::setEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
    platform::setEnvironmentVariable("QT_FONT_DPI", "96");

    testing::InitGoogleTest(&argc, argv);
    const QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
