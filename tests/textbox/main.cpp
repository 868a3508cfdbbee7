// The text box needs nothing of the program's application object.

#include "support/offscreen_main.h"

#include <QApplication>

int main(int argc, char** argv) {
    return RunTestsOffscreen<QApplication>(argc, argv);
}
