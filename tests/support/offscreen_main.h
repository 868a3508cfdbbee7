#pragma once
// The main() of the Qt test programs: Qt's offscreen platform unless QT_QPA_PLATFORM names
// another, and the tests run inside the given application object.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

template <class Application> int RunTestsOffscreen(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    return RUN_ALL_TESTS();
}
