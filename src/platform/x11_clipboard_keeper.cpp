#include "platform/x11_clipboard_keeper.h"

#ifdef QUILLORN_X11

#include "platform/x11_selection.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace quillorn::os {

namespace {

struct FreeEvent {
    void operator()(xcb_generic_event_t* event) const { std::free(event); }
};
using Event = std::unique_ptr<xcb_generic_event_t, FreeEvent>;

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

class Keeper {
public:
    Keeper(xcb_connection_t* c, std::string_view text) : c_(c), text_(text) {
        const std::array<const char*, 6> names{"CLIPBOARD",  "TARGETS",
                                               "TIMESTAMP",  "UTF8_STRING",
                                               "text/plain", "text/plain;charset=utf-8"};
        std::array<xcb_intern_atom_cookie_t, names.size()> cookies;
        for (std::size_t i = 0; i < names.size(); ++i)
            cookies[i] =
                xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
        std::array<xcb_atom_t*, names.size()> atoms{&clipboard_, &targets_,   &timestamp_,
                                                    &utf8_,      &textPlain_, &textPlainUtf8_};
        for (std::size_t i = 0; i < names.size(); ++i) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c_, cookies[i], nullptr);
            *atoms[i] = reply != nullptr ? reply->atom : XCB_NONE;
            std::free(reply);
        }
        const std::size_t most = std::size_t{xcb_get_maximum_request_length(c_)} * 4;
        oneRequest_ = most > 28 ? (most - 28) / 4 * 4 : 0;
    }

    // Takes the clipboard with a time of the server's (as the ICCCM asks: CurrentTime would let
    // an older request of another program win); false when it stays another's.
    bool Own() {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        if (screen == nullptr)
            return false;
        window_ = xcb_generate_id(c_);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
        // An empty append changes nothing but brings a PropertyNotify that carries the time.
        xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            0, nullptr);
        xcb_flush(c_);
        while (Event event{xcb_wait_for_event(c_)}) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                since_ = reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time;
                break;
            }
        }
        if (since_ == XCB_CURRENT_TIME)
            return false;
        xcb_set_selection_owner(c_, window_, clipboard_, since_);
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr);
        const bool ours = owner != nullptr && owner->owner == window_;
        std::free(owner);
        transfers_.OwnershipTaken(X11Selection::Clipboard, since_);
        return ours;
    }

    void Serve() {
        const int fd = xcb_get_file_descriptor(c_);
        for (;;) {
            while (Event event{xcb_poll_for_event(c_)})
                Handle(event.get());
            if (xcb_connection_has_error(c_))
                return;
            transfers_.DropStalled(std::chrono::steady_clock::now());
            if (!ours_ && !transfers_.Busy())
                return;
            xcb_flush(c_);
            // Events that came in while a request went out wait in xcb's queue, not on the
            // socket, where poll would not see them.
            if (Event event{xcb_poll_for_queued_event(c_)}) {
                Handle(event.get());
                continue;
            }
            pollfd wait{fd, POLLIN, 0};
            // Wakes once a second to let go of readers that stopped asking.
            poll(&wait, 1, 1000);
        }
    }

private:
    std::optional<OfferedText> Offer(X11Selection selection) const {
        if (!ours_ || selection != X11Selection::Clipboard)
            return std::nullopt;
        return OfferedText{text_.size(), [text = text_, at = std::size_t{0}](
                                             char* out, std::size_t capacity) mutable {
                               const std::size_t n = std::min(capacity, text.size() - at);
                               std::memcpy(out, text.data() + at, n);
                               at += n;
                               return n;
                           }};
    }

    void Handle(const xcb_generic_event_t* event) {
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_CLEAR:
            if (reinterpret_cast<const xcb_selection_clear_event_t*>(event)->selection ==
                clipboard_)
                ours_ = false;
            return;
        case XCB_SELECTION_REQUEST:
            Request(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
            return;
        default:
            // A reader taking a piece, a reader's window gone.
            transfers_.Handle(event, [this](X11Selection s) { return Offer(s); });
            return;
        }
    }

    void Request(const xcb_selection_request_event_t& request) {
        // A request from before we owned the clipboard asks for what another program held.
        const bool current = request.time == XCB_CURRENT_TIME || request.time >= since_;
        if (!ours_ || request.selection != clipboard_ || !current) {
            Notify(request, XCB_NONE);
            return;
        }
        if (transfers_.Handle(&request, [this](X11Selection s) { return Offer(s); }))
            return;
        // A reader of old names no property: the target's name stands for it then.
        const xcb_atom_t property =
            request.property != XCB_NONE ? request.property : request.target;
        if (request.target == targets_) {
            const std::array<xcb_atom_t, 5> offered{targets_, timestamp_, utf8_, textPlain_,
                                                    textPlainUtf8_};
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, offered.size(), offered.data());
        } else if (request.target == timestamp_) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_INTEGER, 32, 1, &since_);
        } else if ((request.target == utf8_ || request.target == textPlain_ ||
                    request.target == textPlainUtf8_) &&
                   text_.size() <= oneRequest_) {
            // Texts of one piece go in one request; larger ones went to the transfers above.
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                request.target, 8, static_cast<std::uint32_t>(text_.size()),
                                text_.data());
        } else {
            Notify(request, XCB_NONE);
            return;
        }
        Notify(request, property);
    }

    void Notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
        server_->SendSelectionNotify(request.requestor, request.selection, request.target, property,
                                     request.time);
        server_->Flush();
    }

    xcb_connection_t* c_;
    // The answers to requests go out as the transfers' own do.
    std::unique_ptr<X11Server> server_ = XcbServer(c_);
    std::string_view text_;
    X11TextTransfers transfers_{c_};
    xcb_window_t window_ = XCB_NONE;
    xcb_timestamp_t since_ = XCB_CURRENT_TIME;
    bool ours_ = true;
    std::size_t oneRequest_ = 0;
    xcb_atom_t clipboard_ = XCB_NONE;
    xcb_atom_t targets_ = XCB_NONE;
    xcb_atom_t timestamp_ = XCB_NONE;
    xcb_atom_t utf8_ = XCB_NONE;
    xcb_atom_t textPlain_ = XCB_NONE;
    xcb_atom_t textPlainUtf8_ = XCB_NONE;
};

} // namespace

int KeepX11Clipboard(std::string_view text, const std::function<void()>& owned) {
    const std::unique_ptr<xcb_connection_t, Disconnect> c(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(c.get()))
        return 1;
    Keeper keeper(c.get(), text);
    if (!keeper.Own())
        return 1;
    if (owned)
        owned();
    keeper.Serve();
    // The last answers reach their readers only once the server has read them: one round trip
    // before going. Without it, a reader that asked just as another program took the clipboard
    // waited for its answer forever, some 4 times in 1,000 here.
    std::free(xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr));
    return 0;
}

} // namespace quillorn::os

#endif
