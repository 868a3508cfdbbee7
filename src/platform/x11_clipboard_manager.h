#pragma once
// Asking the desktop's clipboard manager to save the clipboard before the program ends: the
// owner's SAVE_TARGETS request to the CLIPBOARD_MANAGER selection (ICCCM, and freedesktop.org's
// clipboard manager convention). The manager then reads the clipboard from us, as any reader
// does, and answers once it holds a copy. Plain C++ over xcb, on the connection whose events the
// caller sees. Built on X11 systems only (QUILLORN_X11).

#include <cstdint>

namespace quillorn::os {

class X11ClipboardSave {
public:
    // `connection`: the xcb_connection_t whose events go to Answer. Makes a window of its own
    // for the manager's answer.
    explicit X11ClipboardSave(void* connection);
    ~X11ClipboardSave();
    X11ClipboardSave(const X11ClipboardSave&) = delete;
    X11ClipboardSave& operator=(const X11ClipboardSave&) = delete;

    // True while a clipboard manager runs on the display.
    bool ManagerRuns() const;
    // Asks the manager to save the clipboard.
    void Request();

    // Reading: the manager asks for the clipboard or takes a piece of it.
    enum class Reply { NotMine, Reading, Saved, Refused };
    // Looks at one event of the connection (an xcb_generic_event_t): the manager's answer?
    Reply Answer(const void* event) const;

private:
    std::uint32_t ManagerWindow() const;

    void* connection_;
    std::uint32_t managerWindow_ = 0;
    std::uint32_t window_;
    std::uint32_t manager_;
    std::uint32_t saveTargets_;
    std::uint32_t property_;
};

} // namespace quillorn::os
