// Window tests run on Qt's offscreen platform inside the program's own application object.

#include "gui/application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    quillorn::TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
