#include "clipboard/x11_hand_over.h"

#ifdef QUILLORN_X11

#include "clipboard/clipboard_mime_data.h"
#include "platform/x11_selection.h"

#include <QAbstractNativeEventFilter>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace quillorn {
namespace {

// Our text on the clipboard or the primary selection, as long as it is ours.
std::optional<os::OfferedText> OfferOf(os::X11Selection selection) {
    const ClipboardText* text = OurClipboardText(
        selection == os::X11Selection::Primary ? QClipboard::Selection : QClipboard::Clipboard);
    if (text == nullptr)
        return std::nullopt;
    // The reader keeps a share of the text: the transfer goes on with it even when the
    // clipboard takes another text meanwhile.
    return os::OfferedText{text->CrLfSize(), [kept = *text, reader = text->Reader()](
                                                 char* out, std::size_t capacity) mutable {
                               return reader.Read(out, capacity);
                           }};
}

class X11PieceByPiece : public QAbstractNativeEventFilter, public PieceByPieceHandOver {
public:
    X11PieceByPiece(QGuiApplication& app, void* connection) : app_(&app), transfers_(connection) {
        // A reader that stops asking (it ended, or hangs) is let go after a while.
        stalled_.setInterval(std::chrono::seconds(1));
        QObject::connect(&stalled_, &QTimer::timeout, [this] {
            if (!transfers_.DropStalled(std::chrono::steady_clock::now())) {
                stalled_.stop();
                if (finishing_ != nullptr)
                    finishing_->quit();
            }
        });
        app.installNativeEventFilter(this);
    }

    ~X11PieceByPiece() override {
        if (app_ != nullptr)
            app_->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        try {
            const bool handled = transfers_.Handle(message, OfferOf);
            if (transfers_.Busy() && !stalled_.isActive())
                stalled_.start();
            if (!transfers_.Busy() && finishing_ != nullptr)
                finishing_->quit();
            return handled;
        } catch (...) {
            // Out of memory for a reader: Qt's own transfer answers instead.
            return false;
        }
    }

    void Finish() override {
        if (!transfers_.Busy())
            return;
        // Only the connection's events and timers: the window takes no input any more.
        QEventLoop loop;
        finishing_ = &loop;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        finishing_ = nullptr;
    }

    bool Busy() const override { return transfers_.Busy(); }

private:
    QPointer<QGuiApplication> app_;
    os::X11TextTransfers transfers_;
    QTimer stalled_;
    QEventLoop* finishing_ = nullptr;
};

} // namespace

std::unique_ptr<PieceByPieceHandOver> StartHandOverInPieces(QGuiApplication& app) {
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return nullptr;
    return std::make_unique<X11PieceByPiece>(app, x11->connection());
}

} // namespace quillorn

#else

namespace quillorn {

std::unique_ptr<PieceByPieceHandOver> StartHandOverInPieces(QGuiApplication&) {
    return nullptr;
}

} // namespace quillorn

#endif
