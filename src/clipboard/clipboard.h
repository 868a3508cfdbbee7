#pragma once
// The clipboard part: the one header the window's layer and the text boxes use.
//
// Text goes to the clipboard as a ClipboardText. It stays as the box holds it (UTF-8, '\n'
// breaks), shared with the box where it can be, and is turned into the clipboard's form, CR LF
// after every line, only when a program asks for it: in one piece, or piece by piece (on X11,
// platform/x11_selection.h). The operating system's side lives in src/platform.

#include "text/line_breaks.h"
#include "text/text_buffer.h"

#include <QByteArray>
#include <QClipboard>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

class QAbstractNativeEventFilter;
class QGuiApplication;

namespace quillorn {

class ClipboardText {
public:
    // Bytes [start, end) of a text (start <= end <= Size()). The whole of a text that is still as
    // it was assigned is shared without a copy; any other range is copied. Either way, what the
    // box does next leaves it as it is.
    ClipboardText(const TextBuffer& text, std::size_t start, std::size_t end);

    // Bytes in the clipboard's form.
    std::size_t CrLfSize() const noexcept { return crlfSize_; }
    // The clipboard's form in one piece.
    QByteArray CrLfBytes() const;
    // The clipboard's form piece by piece. It reads bytes that this text, and every copy of it,
    // keeps alive.
    line_breaks::CrLfReader Reader() const noexcept { return line_breaks::CrLfReader(text_.text); }
    // The text as the box holds it: UTF-8, '\n' breaks.
    std::string_view Utf8() const noexcept { return text_.text; }

private:
    SharedText text_;
    std::size_t crlfSize_ = 0;
};

// Puts text on the clipboard or the primary selection; true when the clipboard holds it
// afterwards. As "text/plain", UTF-8 with CR LF breaks, made afresh each time someone asks; on
// Windows as the system's own text, made once, which stays after the program has ended.
bool PutTextOnClipboard(const ClipboardText& text, QClipboard::Mode mode);

// ---- The copy that is checked ----
// Another program (a clipboard manager, a remote-desktop client) may hold the clipboard open for
// a moment, and Qt gives up after a few quick tries without telling its caller.

// One try at putting text on the clipboard, true when it arrived. A seam: tests pass one that
// refuses.
using ClipboardTry = std::function<bool(const ClipboardText& text)>;

// About a second in all: long enough to outwait a program that holds the clipboard for a
// moment, short enough not to leave the user wondering.
inline constexpr std::chrono::milliseconds ClipboardPatience{1000};

// Tries until the clipboard holds `text` or `patience` has passed, the window still drawing
// between tries. When the text never arrives, throws EClipboardError with the system's text.
void PutOnClipboardChecked(const ClipboardText& text, const ClipboardTry& tryOnce,
                           std::chrono::milliseconds patience = ClipboardPatience);

// ---- For the life of the program ----

class PieceByPieceHandOver;

// What the clipboard part does beside Qt's clipboard from start to end. The application object
// makes one once Qt's application object exists, and calls AtExit() when its event loop has
// ended, while Qt's clipboard still holds the program's text.
class ClipboardSession {
public:
    // On X11, starts handing large texts to other programs in pieces (x11_hand_over.*);
    // elsewhere Qt hands them over. On Windows, has what Qt put on the clipboard made at the
    // session's end, when AtExit() does not come.
    explicit ClipboardSession(QGuiApplication& app);
    ~ClipboardSession();
    ClipboardSession(const ClipboardSession&) = delete;
    ClipboardSession& operator=(const ClipboardSession&) = delete;

    // The program is ending in order (Exit, the close box): called once, after the event loop,
    // before Qt's clipboard goes away. This is where the clipboard's text is made to outlive the
    // program (clipboard_session.cpp); Windows' session's end is caught as it comes.
    void AtExit();

private:
    // Null where the platform hands texts over in one piece.
    std::unique_ptr<PieceByPieceHandOver> pieces_;
    // Windows: watches for the session's end. Null elsewhere.
    std::unique_ptr<QAbstractNativeEventFilter> sessionEnd_;
};

} // namespace quillorn
