// A clipboard manager that saves the clipboard only when its owner asks (SAVE_TARGETS to the
// CLIPBOARD_MANAGER selection), as the end-to-end tests need one: it reads the UTF-8 text in
// whatever way the owner hands it (in pieces, INCR, for a large one), answers the owner, and
// once the owner has let go of the clipboard serves the saved copy until another program takes
// it.
//
// Prints "manager" once it owns CLIPBOARD_MANAGER, "saved N" after a save (N bytes), "refused"
// when a save found no text.

#include "platform/x11_clipboard_keeper.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, Free>;

xcb_connection_t* c;
xcb_window_t window;

xcb_atom_t Atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

// The next event of `kind` that `match` accepts; others are dropped.
template <class E, class Match> Reply<E> Next(int kind, Match match) {
    for (;;) {
        Reply<xcb_generic_event_t> event(xcb_wait_for_event(c));
        if (!event) {
            std::fprintf(stderr, "save_targets_manager: the X server went away\n");
            std::exit(1);
        }
        if ((event->response_type & 0x7f) == kind && match(*reinterpret_cast<E*>(event.get())))
            return Reply<E>(reinterpret_cast<E*>(event.release()));
    }
}

Reply<xcb_get_property_reply_t> TakeProperty(xcb_atom_t property) {
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
        nullptr));
}

// Converts CLIPBOARD to `target` into `property` of our window; false when refused.
bool Convert(xcb_atom_t clipboard, xcb_atom_t target, xcb_atom_t property) {
    xcb_convert_selection(c, window, clipboard, target, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    auto notify = Next<xcb_selection_notify_event_t>(
        XCB_SELECTION_NOTIFY, [&](const auto& e) { return e.requestor == window; });
    return notify->property != XCB_NONE;
}

// Tells the program that asked whether its request was carried out (its property) or not (None).
void Answer(const xcb_selection_request_event_t& request, xcb_atom_t property) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    char event[32] = {};
    std::memcpy(event, &notify, sizeof notify);
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, event);
    xcb_flush(c);
}

} // namespace

int main() {
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t manager = Atom("CLIPBOARD_MANAGER");
    const xcb_atom_t saveTargets = Atom("SAVE_TARGETS");
    const xcb_atom_t clipboard = Atom("CLIPBOARD");
    const xcb_atom_t targets = Atom("TARGETS");
    const xcb_atom_t utf8 = Atom("UTF8_STRING");
    const xcb_atom_t incr = Atom("INCR");
    const xcb_atom_t slot = Atom("_SAVED_TEXT");

    xcb_set_selection_owner(c, window, manager, XCB_CURRENT_TIME);
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, manager), nullptr));
    if (!owner || owner->owner != window)
        return 1;
    std::printf("manager\n");
    std::fflush(stdout);

    for (;;) {
        auto request = Next<xcb_selection_request_event_t>(
            XCB_SELECTION_REQUEST, [&](const auto& e) { return e.selection == manager; });
        std::string saved;
        bool ok = request->target == saveTargets;
        if (ok) {
            Reply<xcb_get_selection_owner_reply_t> holder(
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
            bool offersText = false;
            if (Convert(clipboard, targets, slot)) {
                auto list = TakeProperty(slot);
                const auto* atoms =
                    static_cast<const xcb_atom_t*>(xcb_get_property_value(list.get()));
                const int n = xcb_get_property_value_length(list.get()) / 4;
                for (int i = 0; i < n; ++i)
                    offersText = offersText || atoms[i] == utf8;
            }
            ok = offersText && Convert(clipboard, utf8, slot);
            if (ok) {
                auto first = TakeProperty(slot);
                if (first->type == incr) {
                    // Deleting the property (TakeProperty did) asks for each next piece; an
                    // empty piece ends the text.
                    for (;;) {
                        Next<xcb_property_notify_event_t>(XCB_PROPERTY_NOTIFY, [&](const auto& e) {
                            return e.atom == slot && e.state == XCB_PROPERTY_NEW_VALUE;
                        });
                        auto piece = TakeProperty(slot);
                        const int length = xcb_get_property_value_length(piece.get());
                        if (length == 0)
                            break;
                        saved.append(static_cast<const char*>(xcb_get_property_value(piece.get())),
                                     static_cast<std::size_t>(length));
                    }
                } else {
                    saved.assign(
                        static_cast<const char*>(xcb_get_property_value(first.get())),
                        static_cast<std::size_t>(xcb_get_property_value_length(first.get())));
                }
            }
            Answer(*request, ok ? request->property : XCB_NONE);
            std::printf(ok ? "saved %zu\n" : "refused\n", saved.size());
            std::fflush(stdout);
            if (ok) {
                // As the convention has it, the copy takes the clipboard once its owner has let
                // go of it.
                const xcb_window_t was = holder ? holder->owner : XCB_NONE;
                for (;;) {
                    Reply<xcb_get_selection_owner_reply_t> now(xcb_get_selection_owner_reply(
                        c, xcb_get_selection_owner(c, clipboard), nullptr));
                    if (!now)
                        return 1;
                    if (now->owner != was)
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                const int code = quillorn::os::KeepX11Clipboard(saved, {});
                xcb_disconnect(c);
                return code;
            }
        } else {
            Answer(*request, XCB_NONE);
        }
    }
}
