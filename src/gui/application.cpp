#include "gui/application.h"

#include "clipboard/clipboard.h"
#include "core/error_report.h"
#include "core/errors.h"
#include "core/program_path.h"
#include "platform/os_file.h"
#include "text/utf8.h"
#include "textbox/byte_view.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <new>
#include <stdexcept>

// Resources compiled into a static library must be registered by hand.
static void InitResources() {
    Q_INIT_RESOURCE(quillorn);
}

namespace quillorn {
namespace {

// A message longer than this is shown shortened in the middle; the error itself keeps it whole.
constexpr std::size_t MaxShownMessage = 2000;

std::string ShortenForDisplay(const std::string& message) {
    if (message.size() <= MaxShownMessage)
        return message;
    constexpr std::size_t keep = MaxShownMessage / 2;
    std::size_t head = keep;
    std::size_t tail = message.size() - keep;
    // Do not cut inside a UTF-8 character.
    while (head > 0 && utf8::IsContinuation(message[head]))
        --head;
    while (tail < message.size() && utf8::IsContinuation(message[tail]))
        ++tail;
    return message.substr(0, head) + "\xE2\x80\xA6" + message.substr(tail);
}

std::string MessageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const EQuillornError& e) {
        return e.Message();
    } catch (const std::bad_alloc&) {
        return os::OutOfMemoryText();
    } catch (const std::length_error&) {
        // What the standard containers throw for a size they cannot even ask for.
        return os::OutOfMemoryText();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

} // namespace

std::string ProgramFilePath() {
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdString();
}

QString ErrorBoxText(const std::string& message) {
    return QString::fromStdString(ComposeErrorReport(ShortenForDisplay(message)));
}

void SetUpErrorBox(QMessageBox& box, const QString& caption, const QString& text) {
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Abort);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    const std::string programFile = ProgramFilePath();
    const std::string_view title = ApplicationTitleOf(programFile);
    title_ = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    setApplicationName(title_);
    InitResources();
    // Where Qt cannot draw SVG (the Windows package carries no SVG plugin) the windows keep the
    // icon of the program file, its Windows resource.
    const QIcon icon(QStringLiteral(":/quillorn.svg"));
    if (!icon.pixmap(32, 32).isNull())
        setWindowIcon(icon);
    clipboard_ = std::make_unique<ClipboardSession>(*this);
}

TApplication::~TApplication() = default;

int TApplication::Run(QWidget& mainForm) {
    mainForm.show();
    const int code = exec();
    // Before Qt's clipboard goes away with the application object.
    clipboard_->AtExit();
    return code;
}

void TApplication::Terminate() {
    exit(0);
}

void TApplication::HandleException(std::exception_ptr error) noexcept {
    try {
        QMessageBox box(activeWindow());
        SetUpErrorBox(box, title_, ErrorBoxText(MessageOf(error)));
        box.exec();
        if (box.clickedButton() == box.button(QMessageBox::Abort))
            Terminate();
    } catch (...) {
        // Nothing sensible is left to report with; end the program the orderly way.
        Terminate();
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

} // namespace quillorn
