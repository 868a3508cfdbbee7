#include "platform/x11_selection.h"

#ifdef QUILLORN_X11

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

namespace quillorn::os {

namespace {

using Clock = std::chrono::steady_clock;

// What a reader's window must let us see: its deleting a piece, and its end.
constexpr std::uint32_t Watching = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

// The XFixes extension's SelectionNotify event (its protocol, version 1), read here without its
// library: only the time a selection got its owner is of use.
struct XFixesSelectionNotify {
    std::uint8_t responseType;
    std::uint8_t subtype; // 0: SetSelectionOwner
    std::uint16_t sequence;
    std::uint32_t window;
    std::uint32_t owner;
    std::uint32_t selection;
    std::uint32_t timestamp;
    std::uint32_t selectionTimestamp;
};

// One text on its way to one reader: the property of the reader's window that carries it.
struct Transfer {
    xcb_window_t requestor = XCB_NONE;
    xcb_atom_t property = XCB_NONE;
    xcb_atom_t type = XCB_NONE;
    ReadPiece read;
    Clock::time_point lastStep;
    // A piece went out without the reader's asking being seen (LookAgain): its deleting the
    // property before that piece arrived is old news until our own write is seen.
    bool deletesAreOld = false;
};

// A reader's window whose events we watch: what was selected there before, and what we set.
struct WatchedWindow {
    xcb_window_t window = XCB_NONE;
    std::uint32_t before = 0;
    std::uint32_t ours = 0;
};

// X timestamps wrap around after 49.7 days: earlier is within half the range behind.
bool Earlier(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b) < 0;
}

} // namespace

struct X11TextTransfers::Impl {
    std::unique_ptr<X11Server> x;
    xcb_atom_t clipboard = XCB_NONE;
    xcb_atom_t utf8 = XCB_NONE;
    xcb_atom_t textPlain = XCB_NONE;
    xcb_atom_t textPlainUtf8 = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;
    xcb_atom_t multiple = XCB_NONE;
    std::uint8_t xfixesFirstEvent = 0;
    // When each selection (clipboard, primary) got its present owner, as far as it is known.
    std::array<std::optional<std::uint32_t>, 2> ownedSince;
    std::size_t piece = PieceBytes;
    std::vector<char> buffer;
    std::vector<Transfer> transfers;
    std::vector<WatchedWindow> watched;

    explicit Impl(std::unique_ptr<X11Server> server) : x(std::move(server)) {
        const std::vector<std::uint32_t> atoms =
            x->Atoms({"CLIPBOARD", "UTF8_STRING", "text/plain", "text/plain;charset=utf-8", "INCR",
                      "MULTIPLE"});
        clipboard = atoms.at(0);
        utf8 = atoms.at(1);
        textPlain = atoms.at(2);
        textPlainUtf8 = atoms.at(3);
        incr = atoms.at(4);
        multiple = atoms.at(5);
        xfixesFirstEvent = x->XFixesFirstEvent();
        // What one ChangeProperty request may carry: the request's length less its 24-byte
        // header and the 4 bytes a big request adds.
        const std::size_t most = x->MaximumRequestBytes();
        if (most > 28)
            piece = std::min(piece, (most - 28) / 4 * 4);
        buffer.resize(piece);
    }

    bool IsText(xcb_atom_t target) const {
        return target != XCB_NONE &&
               (target == utf8 || target == textPlain || target == textPlainUtf8);
    }

    std::vector<WatchedWindow>::iterator Watched(xcb_window_t window) {
        return std::find_if(watched.begin(), watched.end(),
                            [window](const WatchedWindow& w) { return w.window == window; });
    }

    // Adds what we must see to what the window already lets this connection see (Qt's own
    // transfer to the same reader may need its property changes too). False when it is gone.
    bool Watch(xcb_window_t window) {
        if (Watched(window) != watched.end())
            return true;
        const std::optional<std::uint32_t> mask = x->EventMask(window);
        if (!mask)
            return false;
        watched.push_back({window, *mask, *mask | Watching});
        x->SelectEvents(window, *mask | Watching);
        return true;
    }

    // Gives the window back what was selected there before, unless someone has selected other
    // events since: those are theirs now, and left as they are.
    void Unwatch(xcb_window_t window) {
        const auto it = Watched(window);
        if (it == watched.end())
            return;
        const WatchedWindow w = *it;
        watched.erase(it);
        if (x->EventMask(window) == w.ours)
            x->SelectEvents(window, w.before);
    }

    void Ended(std::size_t i) {
        const xcb_window_t window = transfers[i].requestor;
        transfers.erase(transfers.begin() + static_cast<std::ptrdiff_t>(i));
        const bool more =
            std::any_of(transfers.begin(), transfers.end(),
                        [window](const Transfer& t) { return t.requestor == window; });
        if (!more)
            Unwatch(window);
    }

    // The reader's window is gone: so are its transfers, at once.
    void Gone(xcb_window_t window) {
        std::erase_if(transfers, [window](const Transfer& t) { return t.requestor == window; });
        if (const auto it = Watched(window); it != watched.end())
            watched.erase(it);
    }

    std::ptrdiff_t Find(xcb_window_t window, xcb_atom_t property) const {
        const auto it = std::find_if(transfers.begin(), transfers.end(), [&](const Transfer& t) {
            return t.requestor == window && t.property == property;
        });
        return it == transfers.end() ? -1 : it - transfers.begin();
    }

    // A transfer on its way: the reader is told the size, a lower bound as the protocol has
    // it, and deletes the property to ask for the first piece. The same window and property
    // asked again means that its reader started over.
    void Start(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, OfferedText text) {
        if (const std::ptrdiff_t old = Find(requestor, property); old >= 0)
            transfers.erase(transfers.begin() + old);
        transfers.push_back({requestor, property, type, std::move(text.read), Clock::now()});
        const std::uint32_t announced =
            static_cast<std::uint32_t>(std::min<std::size_t>(text.size, UINT32_MAX));
        x->ChangeProperty(requestor, property, incr, 32, &announced, 1);
    }

    bool Request(const xcb_selection_request_event_t& request, const FindOffer& offer) {
        X11Selection selection;
        if (request.selection == clipboard)
            selection = X11Selection::Clipboard;
        else if (request.selection == XCB_ATOM_PRIMARY)
            selection = X11Selection::Primary;
        else
            return false;
        const bool many = request.target == multiple && multiple != XCB_NONE;
        if (!many && !IsText(request.target))
            return false;
        // MULTIPLE names its list of targets and properties in its property.
        if (many && request.property == XCB_NONE)
            return false;
        std::optional<OfferedText> text = offer(selection);
        if (!text || text->size <= piece)
            return false;
        // A request made before the selection became ours asks for an older owner's text
        // (ICCCM 2.2).
        const std::optional<std::uint32_t> since = ownedSince[static_cast<std::size_t>(selection)];
        if (request.time != XCB_CURRENT_TIME && since && Earlier(request.time, *since)) {
            x->SendSelectionNotify(request.requestor, request.selection, request.target, XCB_NONE,
                                   request.time);
            x->Flush();
            return true;
        }
        // Room taken before anything is sent, so that running out of memory here leaves the
        // request wholly to the caller.
        transfers.reserve(transfers.size() + 1);
        watched.reserve(watched.size() + 1);
        xcb_atom_t answered = XCB_NONE;
        if (many) {
            answered = Multiple(request, selection, std::move(*text), offer);
            if (answered == XCB_NONE)
                return false;
        } else {
            // A reader of old names no property: the target's name stands for it then.
            answered = request.property != XCB_NONE ? request.property : request.target;
            if (!Watch(request.requestor))
                return false;
            Start(request.requestor, answered, request.target, std::move(*text));
        }
        x->SendSelectionNotify(request.requestor, request.selection, request.target, answered,
                               request.time);
        x->Flush();
        return true;
    }

    // A MULTIPLE request whose every target is our text: each pair of target and property
    // becomes a transfer of its own. A list with any other target is left to the caller,
    // which then answers the whole of it. Returns the property answered, None when left.
    xcb_atom_t Multiple(const xcb_selection_request_event_t& request, X11Selection selection,
                        OfferedText first, const FindOffer& offer) {
        std::optional<X11Property> list = x->GetProperty(request.requestor, request.property);
        if (!list || list->format != 32 || list->bytes.empty() || list->bytes.size() % 8 != 0)
            return XCB_NONE;
        std::vector<std::uint32_t> pairs(list->bytes.size() / 4);
        std::memcpy(pairs.data(), list->bytes.data(), list->bytes.size());
        for (std::size_t i = 0; i < pairs.size(); i += 2)
            if (!IsText(pairs[i]))
                return XCB_NONE;
        transfers.reserve(transfers.size() + pairs.size() / 2);
        std::vector<OfferedText> texts;
        texts.push_back(std::move(first));
        while (texts.size() < pairs.size() / 2) {
            std::optional<OfferedText> more = offer(selection);
            if (!more)
                return XCB_NONE;
            texts.push_back(std::move(*more));
        }
        if (!Watch(request.requestor))
            return XCB_NONE;
        // A pair without a property cannot be answered: its None already says so, and the list
        // goes back unchanged.
        for (std::size_t i = 0; i < pairs.size(); i += 2)
            if (pairs[i + 1] != XCB_NONE)
                Start(request.requestor, pairs[i + 1], pairs[i], std::move(texts[i / 2]));
        return request.property;
    }

    void SendNext(std::size_t i) {
        Transfer& transfer = transfers[i];
        transfer.lastStep = Clock::now();
        const std::size_t n = transfer.read(buffer.data(), buffer.size());
        // An empty piece tells the reader that the text is complete.
        x->ChangeProperty(transfer.requestor, transfer.property, transfer.type, 8, buffer.data(),
                          static_cast<std::uint32_t>(n));
        if (n == 0)
            Ended(i);
    }

    bool PropertyChanged(const xcb_property_notify_event_t& change) {
        const std::ptrdiff_t i = Find(change.window, change.atom);
        if (i < 0)
            return false;
        Transfer& transfer = transfers[static_cast<std::size_t>(i)];
        // Our own pieces arriving are of no interest; the reader's deleting one asks for the next.
        if (change.state != XCB_PROPERTY_DELETE) {
            transfer.deletesAreOld = false;
            return true;
        }
        if (transfer.deletesAreOld)
            return true;
        SendNext(static_cast<std::size_t>(i));
        x->Flush();
        return true;
    }

    void OwnerChanged(const XFixesSelectionNotify& notify) {
        if (notify.subtype != 0)
            return;
        if (notify.selection == clipboard)
            ownedSince[static_cast<std::size_t>(X11Selection::Clipboard)] =
                notify.selectionTimestamp;
        else if (notify.selection == XCB_ATOM_PRIMARY)
            ownedSince[static_cast<std::size_t>(X11Selection::Primary)] = notify.selectionTimestamp;
    }

    // A quiet transfer whose window no longer lets us see the reader (someone replaced the
    // events selected there): watched again, and when the reader has meanwhile deleted the
    // property, the next piece goes out now.
    void LookAgain(std::size_t i) {
        const xcb_window_t window = transfers[i].requestor;
        const std::optional<std::uint32_t> mask = x->EventMask(window);
        if (!mask) {
            Gone(window);
            return;
        }
        if ((*mask & Watching) == Watching)
            return;
        if (auto w = Watched(window); w != watched.end())
            w->ours = *mask | Watching;
        x->SelectEvents(window, *mask | Watching);
        for (std::size_t j = transfers.size(); j-- > 0;) {
            Transfer& transfer = transfers[j];
            if (transfer.requestor != window || x->GetProperty(window, transfer.property))
                continue;
            transfer.deletesAreOld = true;
            SendNext(j);
        }
    }
};

X11TextTransfers::X11TextTransfers(void* connection) : X11TextTransfers(XcbServer(connection)) {}

X11TextTransfers::X11TextTransfers(std::unique_ptr<X11Server> server)
    : impl_(std::make_unique<Impl>(std::move(server))) {}

X11TextTransfers::~X11TextTransfers() = default;

bool X11TextTransfers::Handle(const void* event, const FindOffer& offer) {
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    const std::uint8_t type = generic->response_type & 0x7f;
    switch (type) {
    case XCB_SELECTION_REQUEST:
        return impl_->Request(*static_cast<const xcb_selection_request_event_t*>(event), offer);
    case XCB_PROPERTY_NOTIFY:
        return impl_->PropertyChanged(*static_cast<const xcb_property_notify_event_t*>(event));
    case XCB_DESTROY_NOTIFY:
        // Others may watch the window too.
        impl_->Gone(static_cast<const xcb_destroy_notify_event_t*>(event)->window);
        return false;
    default:
        if (impl_->xfixesFirstEvent != 0 && type == impl_->xfixesFirstEvent) {
            XFixesSelectionNotify notify;
            static_assert(sizeof notify <= 32);
            std::memcpy(&notify, event, sizeof notify);
            impl_->OwnerChanged(notify);
        }
        return false;
    }
}

void X11TextTransfers::OwnershipTaken(X11Selection selection, std::uint32_t time) {
    impl_->ownedSince[static_cast<std::size_t>(selection)] = time;
}

bool X11TextTransfers::DropStalled(std::chrono::steady_clock::time_point now) {
    for (std::size_t i = impl_->transfers.size(); i-- > 0;)
        if (now - impl_->transfers[i].lastStep > Patience)
            impl_->Ended(i);
    // Looking again may end or drop transfers: the quiet ones are found afresh each time.
    for (std::size_t i = impl_->transfers.size(); i-- > 0;)
        if (i < impl_->transfers.size() && now - impl_->transfers[i].lastStep >= LookAgain)
            impl_->LookAgain(i);
    impl_->x->Flush();
    return Busy();
}

bool X11TextTransfers::Busy() const noexcept {
    return !impl_->transfers.empty();
}

} // namespace quillorn::os

#endif
