// Start-up: the application object, the main window, the event loop, then an orderly end.

#include "gui/application.h"
#include "u_frmMain.h"

int main(int argc, char* argv[]) {
    quillorn::TApplication app(argc, argv);
    quillorn::TfrmMain frmMain;
    return app.Run(frmMain);
}
