#include "gui/x11_clipboard.h"

#ifdef QUILLORN_X11

#include "platform/x11_selection.h"
#include "textbox/text_box_clipboard.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <chrono>
#include <optional>

namespace quillorn {
namespace {

// Our text on the clipboard or the primary selection, as long as it is ours.
std::optional<os::OfferedText> OfferOf(os::X11Selection selection) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const bool primary = selection == os::X11Selection::Primary;
    if (!(primary ? clipboard->ownsSelection() : clipboard->ownsClipboard()))
        return std::nullopt;
    const auto* mime = qobject_cast<const ClipboardMimeData*>(
        clipboard->mimeData(primary ? QClipboard::Selection : QClipboard::Clipboard));
    if (mime == nullptr)
        return std::nullopt;
    // The reader keeps a share of the text: the transfer goes on with it even when the
    // clipboard takes another text meanwhile.
    const ClipboardText& text = mime->Text();
    return os::OfferedText{text.CrLfSize(),
                           [text, reader = text.Reader()](char* out, std::size_t capacity) mutable {
                               return reader.Read(out, capacity);
                           }};
}

class PieceByPiece : public QObject, public QAbstractNativeEventFilter {
public:
    PieceByPiece(void* connection, QObject* parent) : QObject(parent), transfers_(connection) {
        // A reader that stops asking (it ended, or hangs) is let go after a while.
        stalled_.setInterval(std::chrono::seconds(1));
        connect(&stalled_, &QTimer::timeout, this, [this] {
            if (!transfers_.DropStalled(std::chrono::steady_clock::now()))
                stalled_.stop();
        });
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        try {
            const bool handled = transfers_.Handle(message, OfferOf);
            if (transfers_.Busy() && !stalled_.isActive())
                stalled_.start();
            return handled;
        } catch (...) {
            // Out of memory for a reader: Qt's own transfer answers instead.
            return false;
        }
    }

private:
    os::X11TextTransfers transfers_;
    QTimer stalled_;
};

} // namespace

void HandOverLargeTextsInPieces(QGuiApplication& app) {
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return;
    app.installNativeEventFilter(new PieceByPiece(x11->connection(), &app));
}

} // namespace quillorn

#else

namespace quillorn {

void HandOverLargeTextsInPieces(QGuiApplication&) {}

} // namespace quillorn

#endif
