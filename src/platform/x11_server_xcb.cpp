// X11Server over an xcb connection: the requests of the transfers as they go to a real server.

#include "platform/x11_selection.h"

#ifdef QUILLORN_X11

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace quillorn::os {

namespace {

// Queries wait for their reply, which also sends whatever was queued before them. Requests that
// change something are only queued, so a caller ends a batch of them with Flush. The connection is
// borrowed: nothing here closes it.
class Xcb : public X11Server {
public:
    explicit Xcb(xcb_connection_t* connection) : c_(connection) {}

    std::vector<std::uint32_t> Atoms(const std::vector<std::string_view>& names) override {
        // All requests are queued before the first reply is awaited, so six names cost one wait
        // instead of six.
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (std::string_view name : names)
            cookies.push_back(
                xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.data()));
        std::vector<std::uint32_t> atoms;
        for (const xcb_intern_atom_cookie_t& cookie : cookies) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c_, cookie, nullptr);
            // A failed request still fills its place, with None: the caller picks atoms by index,
            // and a skipped entry would shift all that follow.
            atoms.push_back(reply != nullptr ? reply->atom : XCB_NONE);
            std::free(reply);
        }
        return atoms;
    }

    std::size_t MaximumRequestBytes() override {
        // xcb counts in units of four bytes: 65535 units make 262140 bytes, which leaves the
        // transfers a piece of 262112.
        return std::size_t{xcb_get_maximum_request_length(c_)} * 4;
    }

    std::uint8_t XFixesFirstEvent() override {
        constexpr std::string_view name = "XFIXES";
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
            c_, xcb_query_extension(c_, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr);
        // The event number means something only when the extension is present. The 0 given
        // otherwise makes Handle skip its XFixes branch.
        const std::uint8_t first = reply != nullptr && reply->present ? reply->first_event : 0;
        std::free(reply);
        return first;
    }

    std::optional<std::uint32_t> EventMask(std::uint32_t window) override {
        xcb_generic_error_t* error = nullptr;
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), &error);
        std::free(error);
        if (reply == nullptr)
            return std::nullopt;
        // This client's own selection, not that of all clients: Watch adds to it, and Unwatch
        // compares it with what was set.
        const std::uint32_t mask = reply->your_event_mask;
        std::free(reply);
        return mask;
    }

    // Requests to a reader's window may fail when the reader has gone; their errors are of no
    // use to anyone, so they are dropped instead of reaching the program's error log.
    void SelectEvents(std::uint32_t window, std::uint32_t mask) override {
        Discard(xcb_change_window_attributes_checked(c_, window, XCB_CW_EVENT_MASK, &mask));
    }

    void ChangeProperty(std::uint32_t window, std::uint32_t property, std::uint32_t type,
                        std::uint8_t format, const void* data, std::uint32_t items) override {
        // The count is in items of the given format, not bytes: one 32-bit item for the announced
        // size, n 8-bit items for a piece. Zero items still leave a property in place, an empty
        // one, which ends a transfer.
        Discard(xcb_change_property_checked(c_, XCB_PROP_MODE_REPLACE, window, property, type,
                                            format, items, data));
    }

    std::optional<X11Property> GetProperty(std::uint32_t window, std::uint32_t property) override {
        xcb_generic_error_t* error = nullptr;
        // Up to 64 KB: a list of atom pairs, or nothing when only its presence matters.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 16384),
            &error);
        std::free(error);
        if (reply == nullptr)
            return std::nullopt;
        std::optional<X11Property> value;
        // A missing property comes back as a successful reply of type None, an empty one with its
        // type. LookAgain relies on the difference: only a missing property means that the reader
        // took the piece.
        if (reply->type != XCB_NONE) {
            // This points into the reply, so the bytes are copied out before the reply is freed.
            const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
            value = X11Property{
                reply->type, reply->format, {bytes, bytes + xcb_get_property_value_length(reply)}};
        }
        std::free(reply);
        return value;
    }

    void SendSelectionNotify(std::uint32_t requestor, std::uint32_t selection, std::uint32_t target,
                             std::uint32_t property, std::uint32_t time) override {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = time;
        notify.requestor = requestor;
        notify.selection = selection;
        notify.target = target;
        notify.property = property;
        // Events go out as 32 bytes whatever their kind.
        char event[32] = {};
        static_assert(sizeof notify <= sizeof event);
        // The event struct is shorter than the 32 bytes that xcb_send_event reads, so passing it
        // directly would read past its end.
        std::memcpy(event, &notify, sizeof notify);
        // With an empty event mask the server delivers the event to the client that created the
        // requestor window, whatever that client has selected.
        Discard(xcb_send_event_checked(c_, 0, requestor, XCB_EVENT_MASK_NO_EVENT, event));
    }

    void Flush() override { xcb_flush(c_); }

private:
    // Returns without waiting. Only checked requests fit here: the error of an unchecked one would
    // arrive among the connection's events instead.
    void Discard(xcb_void_cookie_t cookie) { xcb_discard_reply(c_, cookie.sequence); }

    xcb_connection_t* c_;
};

} // namespace

std::unique_ptr<X11Server> XcbServer(void* connection) {
    return std::make_unique<Xcb>(static_cast<xcb_connection_t*>(connection));
}

} // namespace quillorn::os

#endif
