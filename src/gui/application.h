#pragma once
// The application object: owns the event loop and is the one place where an error escaping a
// command is caught and reported.

#include <QApplication>
#include <QString>

#include <exception>
#include <memory>
#include <string>
#include <utility>

class QMessageBox;

namespace quillorn {

class ClipboardSession;

// The running program's file: its full path, UTF-8, with the system's own separators (C:\Tools\...
// on Windows). Worked out here alone; needs the application object to exist.
std::string ProgramFilePath();

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    static TApplication* Instance() {
        return static_cast<TApplication*>(QCoreApplication::instance());
    }

    // The program file's name without folder and last extension; the error box's caption.
    QString Title() const { return title_; }

    // Shows the main form and runs the event loop until termination is requested, then lets the
    // clipboard part finish its work for the program's end (ClipboardSession::AtExit).
    int Run(QWidget& mainForm);
    // Ends the event loop with exit code 0; the normal shutdown follows.
    void Terminate();

    // Reports the error in the standard box. OK goes on; Abort terminates.
    void HandleException(std::exception_ptr error) noexcept;

    // Wraps an event handler so that nothing it throws unwinds into Qt. The signal's arguments
    // are not passed on: handlers read what they need from the controls.
    template <class Handler> auto Guarded(Handler handler) {
        return [this, handler = std::move(handler)]() {
            try {
                handler();
            } catch (...) {
                HandleException(std::current_exception());
            }
        };
    }

    // Qt forbids exceptions crossing its event loop; this catches what escapes an event().
    bool notify(QObject* receiver, QEvent* event) override;

private:
    QString title_;
    // The clipboard part's work beside Qt's clipboard, from start-up to the end of Run.
    std::unique_ptr<ClipboardSession> clipboard_;
};

// The text the error box shows for a message: the message (cut in the middle when enormous), a
// full stop unless it already ends in one, and the two choices.
QString ErrorBoxText(const std::string& message);

// Builds the standard error box (caption, icon, text, OK default and Abort).
void SetUpErrorBox(QMessageBox& box, const QString& caption, const QString& text);

} // namespace quillorn
