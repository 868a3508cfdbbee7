// The window's tests run inside the program's own application object.

#include "gui/application.h"
#include "support/offscreen_main.h"

int main(int argc, char** argv) {
    return RunTestsOffscreen<quillorn::TApplication>(argc, argv);
}
