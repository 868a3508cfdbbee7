#pragma once
// The main window: band list, source and result boxes, and the three commands.

#include "gui/application.h"
#include "gui/form_scaling.h"
#include "gui/open_dialog.h"
#include "ui_u_frmMain.h"

#include <QString>
#include <QWidget>

#include <string>

namespace quillorn {

// The running program's full path (UTF-8) and its folder with the trailing separator.
// Set by FormCreate; they live as long as the program.
extern std::string ProgramFile;
extern std::string ProgramFolder;

class TfrmMain : public QWidget, private Ui::TfrmMain {
    Q_OBJECT
public:
    // `programFile` is what FormCreate records as the program's file: the running program's own,
    // unless a test puts the program somewhere else.
    explicit TfrmMain(QWidget* parent = nullptr, std::string programFile = ProgramFilePath());

    // The scaling step on its own, so that any density can be tried.
    void ScaleTo(double pixelsPerInch);

    // Controls by name, for the application shell and tests.
    TMemo* MemoSource() const { return memoSource; }
    TMemo* MemoDest() const { return memoDest; }
    TCheckGroup* CgBands() const { return cgBands; }
    QPushButton* OpenButton() const { return Button1; }
    QPushButton* SimplifyButton() const { return btnSimplify; }
    QPushButton* ExitButton() const { return Button2; }
    TOpenDialog* OdSrcFile() const { return odSrcFile; }

    void FormCreate();
    void Button1Click();
    void btnSimplifyClick();
    void Button2Click();

    // Steps of "Open src" after the dialog: empty both boxes, then load the named file.
    void LoadChosenFile(const QString& fileName);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RescaleToScreen();
    void PlaceOnScreen();
    void ConnectHandlers();
    void FixTabOrder();

    TOpenDialog* odSrcFile;
    std::string programFile_;
    TFormScaling scaling_;
    bool screenHooked_ = false;
};

} // namespace quillorn
