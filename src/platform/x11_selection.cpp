#include "platform/x11_selection.h"

#ifdef QUILLORN_X11

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace quillorn::os {

namespace {

using Clock = std::chrono::steady_clock;

// One text on its way to one reader: the property of the reader's window that carries it.
struct Transfer {
    xcb_window_t requestor = XCB_NONE;
    xcb_atom_t property = XCB_NONE;
    xcb_atom_t type = XCB_NONE;
    ReadPiece read;
    Clock::time_point lastStep;
};

// The atoms of `names`, asked for together: one round trip to the server.
template <std::size_t N>
std::array<xcb_atom_t, N> InternAtoms(xcb_connection_t* c,
                                      const std::array<std::string_view, N>& names) {
    std::array<xcb_intern_atom_cookie_t, N> cookies;
    for (std::size_t i = 0; i < N; ++i)
        cookies[i] =
            xcb_intern_atom(c, 0, static_cast<std::uint16_t>(names[i].size()), names[i].data());
    std::array<xcb_atom_t, N> atoms;
    for (std::size_t i = 0; i < N; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
        atoms[i] = reply != nullptr ? reply->atom : XCB_NONE;
        std::free(reply);
    }
    return atoms;
}

} // namespace

struct X11TextTransfers::Impl {
    xcb_connection_t* c;
    xcb_atom_t clipboard = XCB_NONE;
    xcb_atom_t utf8 = XCB_NONE;
    xcb_atom_t textPlain = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;
    std::size_t piece = PieceBytes;
    std::vector<char> buffer;
    std::vector<Transfer> transfers;

    explicit Impl(xcb_connection_t* connection) : c(connection) {
        const auto atoms =
            InternAtoms<4>(c, {std::string_view("CLIPBOARD"), "UTF8_STRING", "text/plain", "INCR"});
        clipboard = atoms[0];
        utf8 = atoms[1];
        textPlain = atoms[2];
        incr = atoms[3];
        // What one ChangeProperty request may carry: the request's length in 4-byte units,
        // less its 24-byte header and the 4 bytes a big request adds.
        const std::size_t most = std::size_t{xcb_get_maximum_request_length(c)} * 4;
        if (most > 28)
            piece = std::min(piece, (most - 28) / 4 * 4);
        buffer.resize(piece);
    }

    // Requests to a reader's window may fail when the reader has gone; their errors are of no
    // use to anyone, so they are dropped instead of reaching the program's error log.
    void Discard(xcb_void_cookie_t cookie) { xcb_discard_reply(c, cookie.sequence); }

    void WatchProperties(xcb_window_t window, bool on) {
        const std::uint32_t mask = on ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
        Discard(xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &mask));
    }

    void Ended(std::size_t i) {
        const xcb_window_t window = transfers[i].requestor;
        transfers.erase(transfers.begin() + static_cast<std::ptrdiff_t>(i));
        const bool more =
            std::any_of(transfers.begin(), transfers.end(),
                        [window](const Transfer& t) { return t.requestor == window; });
        if (!more)
            WatchProperties(window, false);
    }

    std::ptrdiff_t Find(xcb_window_t window, xcb_atom_t property) const {
        const auto it = std::find_if(transfers.begin(), transfers.end(), [&](const Transfer& t) {
            return t.requestor == window && t.property == property;
        });
        return it == transfers.end() ? -1 : it - transfers.begin();
    }

    bool Request(const xcb_selection_request_event_t& request, const FindOffer& offer) {
        X11Selection selection;
        if (request.selection == clipboard)
            selection = X11Selection::Clipboard;
        else if (request.selection == XCB_ATOM_PRIMARY)
            selection = X11Selection::Primary;
        else
            return false;
        if (request.target != utf8 && request.target != textPlain)
            return false;
        std::optional<OfferedText> text = offer(selection);
        if (!text || text->size <= piece)
            return false;
        // A reader of old names no property: the target's name stands for it then.
        const xcb_atom_t property =
            request.property != XCB_NONE ? request.property : request.target;
        // The same window and property asked again: its reader started over.
        if (const std::ptrdiff_t old = Find(request.requestor, property); old >= 0)
            transfers.erase(transfers.begin() + old);
        // Taken on before anything is sent, so that running out of memory here leaves the
        // request wholly to the caller.
        transfers.push_back(
            {request.requestor, property, request.target, std::move(text->read), Clock::now()});

        // The reader is told the size, a lower bound as the protocol has it, and deletes the
        // property to ask for the first piece.
        WatchProperties(request.requestor, true);
        const std::uint32_t announced =
            static_cast<std::uint32_t>(std::min<std::size_t>(text->size, UINT32_MAX));
        Discard(xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                            incr, 32, 1, &announced));
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        // Events go out as 32 bytes whatever their kind.
        char event[32] = {};
        static_assert(sizeof notify <= sizeof event);
        std::memcpy(event, &notify, sizeof notify);
        Discard(xcb_send_event_checked(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, event));
        xcb_flush(c);
        return true;
    }

    bool PropertyChanged(const xcb_property_notify_event_t& change) {
        const std::ptrdiff_t i = Find(change.window, change.atom);
        if (i < 0)
            return false;
        // Our own pieces arriving are of no interest; the reader's deleting one asks for the next.
        if (change.state != XCB_PROPERTY_DELETE)
            return true;
        Transfer& transfer = transfers[static_cast<std::size_t>(i)];
        transfer.lastStep = Clock::now();
        const std::size_t n = transfer.read(buffer.data(), buffer.size());
        // An empty piece tells the reader that the text is complete.
        Discard(xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, transfer.requestor,
                                            transfer.property, transfer.type, 8,
                                            static_cast<std::uint32_t>(n), buffer.data()));
        if (n == 0)
            Ended(static_cast<std::size_t>(i));
        xcb_flush(c);
        return true;
    }
};

X11TextTransfers::X11TextTransfers(void* connection)
    : impl_(std::make_unique<Impl>(static_cast<xcb_connection_t*>(connection))) {}

X11TextTransfers::~X11TextTransfers() = default;

bool X11TextTransfers::Handle(const void* event, const FindOffer& offer) {
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    switch (generic->response_type & 0x7f) {
    case XCB_SELECTION_REQUEST:
        return impl_->Request(*static_cast<const xcb_selection_request_event_t*>(event), offer);
    case XCB_PROPERTY_NOTIFY:
        return impl_->PropertyChanged(*static_cast<const xcb_property_notify_event_t*>(event));
    default:
        return false;
    }
}

bool X11TextTransfers::DropStalled(std::chrono::steady_clock::time_point now) {
    for (std::size_t i = impl_->transfers.size(); i-- > 0;)
        if (now - impl_->transfers[i].lastStep > Patience)
            impl_->Ended(i);
    xcb_flush(impl_->c);
    return Busy();
}

bool X11TextTransfers::Busy() const noexcept {
    return !impl_->transfers.empty();
}

} // namespace quillorn::os

#endif
