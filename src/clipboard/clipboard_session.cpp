#include "clipboard/clipboard.h"

#include "clipboard/wayland_keeper.h"
#include "clipboard/x11_after_exit.h"
#include "clipboard/x11_hand_over.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#ifdef _WIN32
#include "platform/os_clipboard.h"
#endif

namespace quillorn {

#ifdef _WIN32
namespace {

// What Qt put on the clipboard itself, to be made on request (a message box's Ctrl+C), is made
// when Windows says the session ends: the process is ended once its windows have been told, and
// neither the event loop's end nor Qt's own clean-up comes.
class SessionEndFilter final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& /*eventType*/, void* message,
                           qintptr* /*result*/) override {
        if (os::SessionEnds(message))
            os::RenderClipboardNow();
        return false;
    }
};

} // namespace
#endif

ClipboardSession::ClipboardSession(QGuiApplication& app) : pieces_(StartHandOverInPieces(app)) {
#ifdef _WIN32
    sessionEnd_ = std::make_unique<SessionEndFilter>();
    app.installNativeEventFilter(sessionEnd_.get());
#endif
}

ClipboardSession::~ClipboardSession() {
    if (sessionEnd_ && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(sessionEnd_.get());
}

void ClipboardSession::AtExit() {
    // A program that is reading a large text in pieces gets the rest of it: the event loop has
    // ended, so nothing else would answer it.
    if (pieces_)
        pieces_->Finish();
#ifdef _WIN32
    // The text stays on the clipboard after the program has ended, as each platform keeps it.
    // Windows: our own texts are there as the system's text already (clipboard_text.cpp); what Qt
    // put there itself, to be made on request, is made now (and at the session's end, by the
    // filter above).
    os::RenderClipboardNow();
#endif
    // X11: the clipboard manager saves it, or else the keeper program serves it.
    if (KeepAfterExitOnX11())
        return;
    // Wayland: wl-copy keeps it where the compositor keeps none.
    KeepClipboardOnWayland();
}

} // namespace quillorn
