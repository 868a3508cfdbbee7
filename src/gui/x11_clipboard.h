#pragma once
// On X11, the program's large texts leave the clipboard and the primary selection in pieces
// (platform/x11_selection.h), made from the text as each is asked for, instead of in Qt's one
// request of up to 16 MB. Texts of one piece or less, other forms and other platforms stay
// with Qt.

class QGuiApplication;

namespace quillorn {

// Starts handing the texts over in pieces for as long as `app` lives, when it runs on X11;
// elsewhere does nothing.
void HandOverLargeTextsInPieces(QGuiApplication& app);

} // namespace quillorn
