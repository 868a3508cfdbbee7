#pragma once
// Inside the clipboard part: on X11, the program's large texts leave the clipboard and the
// primary selection in pieces (platform/x11_selection.h), made from the text as each is asked
// for, instead of in Qt's one request of up to 16 MB. Texts of one piece or less, other forms
// and other platforms stay with Qt.

#include <QtGlobal>

#include <chrono>
#include <memory>

class QGuiApplication;

namespace quillorn {

class PieceByPieceHandOver {
public:
    virtual ~PieceByPieceHandOver() = default;
    // Lets the transfers that are still running finish, the events of the connection handled
    // meanwhile, until none is left or the rest have stalled (X11TextTransfers::Patience). For the
    // program's end, while Qt's clipboard still holds the text.
    virtual void Finish() = 0;
    // True while a transfer is running.
    virtual bool Busy() const = 0;
};

// Starts handing the texts over in pieces for as long as the result lives, when `app` runs on
// X11; elsewhere null.
std::unique_ptr<PieceByPieceHandOver> StartHandOverInPieces(QGuiApplication& app);

} // namespace quillorn
