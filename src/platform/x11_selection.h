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
// What it asks of the server goes through X11Server, so that tests can stand in for one.
// Built on X11 systems only (QUILLORN_X11).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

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

// A window property's value, as the server holds it.
struct X11Property {
    std::uint32_t type = 0;
    std::uint8_t format = 0; // 8, 16 or 32 bits an item
    std::vector<std::uint8_t> bytes;
};

// The requests the transfers send to the X server. XcbServer sends them over a connection;
// tests record them.
class X11Server {
public:
    virtual ~X11Server() = default;
    // The atoms of `names`, in their order, in one round trip.
    virtual std::vector<std::uint32_t> Atoms(const std::vector<std::string_view>& names) = 0;
    // The most one request may carry, in bytes.
    virtual std::size_t MaximumRequestBytes() = 0;
    // The number of the XFixes extension's first event; 0 when the server has none.
    virtual std::uint8_t XFixesFirstEvent() = 0;
    // The events this client has selected on `window`; nothing when the window is gone.
    virtual std::optional<std::uint32_t> EventMask(std::uint32_t window) = 0;
    // Replaces the events this client selects on `window` (as X does: the whole mask).
    virtual void SelectEvents(std::uint32_t window, std::uint32_t mask) = 0;
    virtual void ChangeProperty(std::uint32_t window, std::uint32_t property, std::uint32_t type,
                                std::uint8_t format, const void* data, std::uint32_t items) = 0;
    // Nothing when the window has no such property (or is gone).
    virtual std::optional<X11Property> GetProperty(std::uint32_t window,
                                                   std::uint32_t property) = 0;
    // The SelectionNotify event that answers a request; `property` 0 (None) refuses it.
    virtual void SendSelectionNotify(std::uint32_t requestor, std::uint32_t selection,
                                     std::uint32_t target, std::uint32_t property,
                                     std::uint32_t time) = 0;
    virtual void Flush() = 0;
};

// The X11Server of an xcb connection (an xcb_connection_t, which the caller keeps open).
std::unique_ptr<X11Server> XcbServer(void* connection);

class X11TextTransfers {
public:
    // The largest piece; less where the server takes less in one request.
    static constexpr std::size_t PieceBytes = 256 * 1024;
    // A transfer whose reader has not asked for its next piece within this long is dropped.
    static constexpr std::chrono::seconds Patience{5};
    // A transfer quiet this long has its reader's window looked at again: another transfer to
    // that window (Qt's own, of another form) may have changed the events selected there and
    // hidden the reader's request for the next piece.
    static constexpr std::chrono::seconds LookAgain{1};

    // `connection`: the xcb_connection_t whose events go to Handle.
    explicit X11TextTransfers(void* connection);
    explicit X11TextTransfers(std::unique_ptr<X11Server> server);
    ~X11TextTransfers();
    X11TextTransfers(const X11TextTransfers&) = delete;
    X11TextTransfers& operator=(const X11TextTransfers&) = delete;

    // Looks at one event of the connection (an xcb_generic_event_t). A request for the UTF-8
    // text (UTF8_STRING, text/plain, text/plain;charset=utf-8, or MULTIPLE of those) of the
    // clipboard or the primary selection, whose offer is larger than a piece, starts a transfer;
    // the reader's taking a piece brings the next. A request older than the selection's owner
    // is refused. Returns true for the events it answered, which no one else may answer;
    // everything else, and every smaller text, is left to the caller.
    bool Handle(const void* event, const FindOffer& offer);

    // The selection became ours at `time` (an X timestamp): requests made before it are
    // refused. Also learnt from the XFixes events of the connection, where its owner asked
    // for them.
    void OwnershipTaken(X11Selection selection, std::uint32_t time);

    // Looks again at the transfers quiet for LookAgain at `now`, and drops those that have
    // waited longer than Patience; true while any is left.
    bool DropStalled(std::chrono::steady_clock::time_point now);
    bool Busy() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quillorn::os
