/*
 * Hands the clipboard to the desktop's clipboard manager by converting the manager's selection,
 * then sorts the connection's events into progress, success, refusal or unrelated. Request must
 * come before Answer, since it notes the manager's window that Answer compares with. The
 * connection stays the caller's, who also feeds in the events.
 */
#include "platform/x11_clipboard_manager.h"

#ifdef QUILLORN_X11

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace quillorn::os {

namespace {

// Waits for the server's reply, one round trip per name; a failed request gives XCB_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

} // namespace

X11ClipboardSave::X11ClipboardSave(void* connection) : connection_(connection) {
    auto* c = static_cast<xcb_connection_t*>(connection_);
    manager_ = Atom(c, "CLIPBOARD_MANAGER");
    saveTargets_ = Atom(c, "SAVE_TARGETS");
    property_ = Atom(c, "_QUILLORN_SAVED");
    window_ = xcb_generate_id(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Never mapped, it only serves as the requestor. Its event mask can stay empty because a
    // SelectionNotify reaches the requestor without being selected for.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(c);
}

X11ClipboardSave::~X11ClipboardSave() {
    auto* c = static_cast<xcb_connection_t*>(connection_);
    xcb_destroy_window(c, window_);
    xcb_flush(c);
}

std::uint32_t X11ClipboardSave::ManagerWindow() const {
    auto* c = static_cast<xcb_connection_t*>(connection_);
    // Asks the server afresh on each call, as a manager can start or quit at any time; XCB_NONE
    // stands for both no owner and a failed request.
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, manager_), nullptr);
    const xcb_window_t window = owner != nullptr ? owner->owner : XCB_NONE;
    std::free(owner);
    return window;
}

bool X11ClipboardSave::ManagerRuns() const {
    return ManagerWindow() != XCB_NONE;
}

void X11ClipboardSave::Request() {
    auto* c = static_cast<xcb_connection_t*>(connection_);
    // Noted before the request goes out, so that the manager's first read is already recognised.
    managerWindow_ = ManagerWindow();
    // The manager saves every form the clipboard offers when the property names none.
    xcb_delete_property(c, window_, property_);
    xcb_convert_selection(c, window_, manager_, saveTargets_, property_, XCB_CURRENT_TIME);
    xcb_flush(c);
}

X11ClipboardSave::Reply X11ClipboardSave::Answer(const void* event) const {
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    // Only the manager's own window counts: other programs may read the clipboard meanwhile
    // (xfce4-clipman copies it with another window whenever it changes).
    switch (generic->response_type & 0x7f) {
    case XCB_SELECTION_REQUEST:
        return static_cast<const xcb_selection_request_event_t*>(event)->requestor == managerWindow_
                   ? Reply::Reading
                   : Reply::NotMine;
    case XCB_PROPERTY_NOTIFY:
        return static_cast<const xcb_property_notify_event_t*>(event)->window == managerWindow_
                   ? Reply::Reading
                   : Reply::NotMine;
    // The owner answers through SendEvent, which sets the top bit: type 31 arrives as 159, and the
    // mask turns it back into 31.
    case XCB_SELECTION_NOTIFY:
        break;
    default:
        return Reply::NotMine;
    }
    const auto* notify = static_cast<const xcb_selection_notify_event_t*>(event);
    if (notify->requestor != window_ || notify->selection != manager_)
        return Reply::NotMine;
    // By the ICCCM, a property of None means the conversion was refused; the server itself answers
    // so when the selection has no owner.
    return notify->property == XCB_NONE ? Reply::Refused : Reply::Saved;
}

} // namespace quillorn::os

#endif
