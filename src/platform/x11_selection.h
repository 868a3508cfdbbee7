#pragma once
// Handing a large text to another X11 program in pieces, as the owner of the clipboard or the
// primary selection (the incremental transfer of the ICCCM, 2.7.2). Qt's own transfer sends up
// to 16 MB in one request, and the X server copies a request that large and relays it to the
// reader in many small writes, each moving what is left of it: a large text then costs the
// server and its reader more than twice what the same bytes cost in pieces of a few hundred KB
// (docs/performance.md). Here each piece is read from the text only when the reader asks for
// it, so no copy of the whole text is made either.
//
// Plain C++ over xcb: the caller feeds it the events of the connection its windows live on.
// Built on X11 systems only (QUILLORN_X11).

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace quillorn::os {

enum class X11Selection { Clipboard, Primary };

// Copies the next bytes of a text, at most `capacity` (> 0), to `out`; returns how many, 0 at
// the end.
using ReadPiece = std::function<std::size_t(char* out, std::size_t capacity)>;

// A text that a selection offers: its size in bytes, and a reader of those bytes in order that
// keeps them alive for as long as it lives.
struct OfferedText {
    std::size_t size = 0;
    ReadPiece read;
};

// What a selection of ours offers as UTF-8 text; nothing when it is not ours to hand over here.
using FindOffer = std::function<std::optional<OfferedText>(X11Selection)>;

class X11TextTransfers {
public:
    // The largest piece; less where the server takes less in one request.
    static constexpr std::size_t PieceBytes = 256 * 1024;
    // A transfer whose reader has not asked for its next piece within this long is dropped.
    static constexpr std::chrono::seconds Patience{5};

    // `connection`: the xcb_connection_t whose events go to Handle.
    explicit X11TextTransfers(void* connection);
    ~X11TextTransfers();
    X11TextTransfers(const X11TextTransfers&) = delete;
    X11TextTransfers& operator=(const X11TextTransfers&) = delete;

    // Looks at one event of the connection (an xcb_generic_event_t). A request for the UTF-8
    // text (UTF8_STRING or text/plain) of the clipboard or the primary selection, whose offer is
    // larger than a piece, starts a transfer; the reader's taking a piece brings the next.
    // Returns true for the events it answered, which no one else may answer; everything else,
    // and every smaller text, is left to the caller.
    bool Handle(const void* event, const FindOffer& offer);

    // Drops the transfers that have waited longer than Patience at `now`; true while any is left.
    bool DropStalled(std::chrono::steady_clock::time_point now);
    bool Busy() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quillorn::os
