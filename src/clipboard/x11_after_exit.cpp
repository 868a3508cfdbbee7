#include "clipboard/x11_after_exit.h"

#ifdef QUILLORN_X11

#include "clipboard/clipboard_mime_data.h"
#include "platform/child_process.h"
#include "platform/x11_clipboard_manager.h"
#include "platform/x11_selection.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace quillorn {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A manager starts reading within moments of the request; some (xfce4-clipman) own the
// selection but never answer, and are given up after this long.
constexpr auto ManagerFirstSign = 1s;
// Once it reads, it is given up after this long without a sign, or this long in all.
constexpr auto ManagerPatience = 5s;
constexpr auto ManagerLimit = 60s;
// Time for the keeper to read the text and take the clipboard, and for Qt to learn it has lost it.
constexpr auto KeeperPatience = 5s;
constexpr auto BusyAfter = 1s;

// The wait cursor, once the hand-over has taken longer than a second.
class LateBusyCursor {
public:
    LateBusyCursor() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            shown_ = true;
        });
        timer_.start(BusyAfter);
    }
    ~LateBusyCursor() {
        if (shown_)
            QGuiApplication::restoreOverrideCursor();
    }
    LateBusyCursor(const LateBusyCursor&) = delete;
    LateBusyCursor& operator=(const LateBusyCursor&) = delete;

private:
    QTimer timer_;
    bool shown_ = false;
};

// Lets the window draw and Qt's clipboard answer for a moment; clicks and keys wait.
void Pump(std::chrono::milliseconds slice) {
    QEventLoop loop;
    QTimer::singleShot(slice, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// The manager's answer, and whether it still reads, seen among the connection's events.
class ManagerWatch : public QAbstractNativeEventFilter {
public:
    ManagerWatch(const os::X11ClipboardSave& save, QEventLoop& loop) : save_(save), loop_(loop) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        switch (save_.Answer(message)) {
        case os::X11ClipboardSave::Reply::NotMine:
            return false;
        case os::X11ClipboardSave::Reply::Reading:
            reading = true;
            lastSign = Clock::now();
            return false;
        case os::X11ClipboardSave::Reply::Saved:
            saved = true;
            break;
        case os::X11ClipboardSave::Reply::Refused:
            break;
        }
        answered = true;
        loop_.quit();
        return true;
    }

    bool answered = false;
    bool saved = false;
    bool reading = false;
    Clock::time_point lastSign = Clock::now();

private:
    const os::X11ClipboardSave& save_;
    QEventLoop& loop_;
};

// Asks the clipboard manager, when one runs, to save the clipboard, and waits while it reads it
// from us through the event loop (large texts in pieces, as to any reader). True once it says
// it holds a copy.
bool SaveWithManager(os::X11ClipboardSave& save) {
    if (!save.ManagerRuns())
        return false;
    QEventLoop loop;
    ManagerWatch watch(save, loop);
    QCoreApplication::instance()->installNativeEventFilter(&watch);
    save.Request();
    const Clock::time_point start = Clock::now();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        const auto patience = watch.reading ? ManagerPatience : ManagerFirstSign;
        if (now - watch.lastSign > patience || now - start > ManagerLimit || !save.ManagerRuns())
            loop.quit();
    });
    check.start(250ms);
    if (!watch.answered)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::instance()->removeNativeEventFilter(&watch);
    return watch.saved;
}

// The keeper, beside the program in a build tree or in the package's folder for helper programs.
QString KeeperPath() {
    const QDir here(QCoreApplication::applicationDirPath());
    for (const char* place :
         {"../libexec/quillorn/quillorn-keep-clipboard", "quillorn-keep-clipboard"}) {
        const QFileInfo file(here.filePath(QString::fromLatin1(place)));
        if (file.isFile() && file.isExecutable())
            return QDir::cleanPath(file.absoluteFilePath());
    }
    return {};
}

// Starts the keeper, hands it the text through its input and waits until it owns the clipboard
// and Qt knows the clipboard is no longer ours. True when the keeper holds it.
bool HandToKeeper(std::size_t size, const os::ReadPiece& read) {
    const QString path = KeeperPath();
    if (path.isEmpty())
        return false;
    os::ChildProcess keeper({QFile::encodeName(path).toStdString()}, os::ChildOutput::Answer);
    char header[8];
    for (std::size_t i = 0; i < sizeof header; ++i)
        header[i] = static_cast<char>(static_cast<std::uint64_t>(size) >> (8 * i) & 0xff);
    if (!keeper.Write(header, sizeof header))
        return false;
    std::vector<char> piece(os::X11TextTransfers::PieceBytes);
    while (const std::size_t n = read(piece.data(), piece.size()))
        if (!keeper.Write(piece.data(), n))
            return false;
    keeper.CloseInput();

    const Clock::time_point deadline = Clock::now() + KeeperPatience;
    for (;;) {
        switch (keeper.WaitForWord(20ms)) {
        case os::ChildProcess::Answer::Said:
            break;
        case os::ChildProcess::Answer::Ended:
            return false;
        case os::ChildProcess::Answer::Silent:
            if (Clock::now() > deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            continue;
        }
        break;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    while (clipboard->ownsClipboard() && Clock::now() < deadline)
        Pump(10ms);
    return true;
}

void KeepOnX11(void* connection) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard())
        return;
    const QMimeData* mime = clipboard->mimeData(QClipboard::Clipboard);
    if (mime == nullptr)
        return;
    // Our own texts are read piece by piece; another (a dialog's field copied) whole.
    std::optional<ClipboardText> ours;
    QByteArray other;
    if (const ClipboardText* own = OurClipboardText(QClipboard::Clipboard))
        ours = *own;
    else if (mime->hasText())
        other = mime->text().toUtf8();
    else
        return;

    LateBusyCursor busy;
    os::X11ClipboardSave save(connection);
    const bool saved = SaveWithManager(save);
    if (!saved) {
        if (ours)
            HandToKeeper(ours->CrLfSize(),
                         [reader = ours->Reader()](char* out, std::size_t capacity) mutable {
                             return reader.Read(out, capacity);
                         });
        else
            HandToKeeper(static_cast<std::size_t>(other.size()),
                         [&other, at = std::size_t{0}](char* out, std::size_t capacity) mutable {
                             const std::size_t n =
                                 std::min(capacity, static_cast<std::size_t>(other.size()) - at);
                             std::memcpy(out, other.constData() + at, n);
                             at += n;
                             return n;
                         });
    }
    // Qt asks the manager to save the clipboard again as its own clipboard goes, and then without
    // pieces, which fails for a large text; with nothing of ours left to save it does not.
    if (save.ManagerRuns()) {
        if (saved && clipboard->ownsClipboard())
            clipboard->clear(QClipboard::Clipboard);
        if (clipboard->ownsSelection())
            clipboard->clear(QClipboard::Selection);
    }
}

} // namespace

bool KeepAfterExitOnX11() noexcept {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 =
        app != nullptr ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr)
        return false;
    try {
        KeepOnX11(x11->connection());
    } catch (...) {
        // Nothing is left to report to at the end: the clipboard goes as it would have.
    }
    return true;
}

} // namespace quillorn

#else

namespace quillorn {

bool KeepAfterExitOnX11() noexcept {
    return false;
}

} // namespace quillorn

#endif
