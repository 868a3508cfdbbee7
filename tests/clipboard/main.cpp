// The clipboard part needs nothing of the program's application object.

#include "support/offscreen_main.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
    return RunTestsOffscreen<QGuiApplication>(argc, argv);
}
