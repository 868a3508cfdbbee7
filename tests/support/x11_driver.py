"""Drives the built program from outside on a private X server, the way a person would.

Everything goes through the X server: Xvfb for the screen, xdotool for mouse and keyboard,
xclip for the real clipboard, xwininfo/xprop for what is on screen. Every wait polls a
condition with a deadline; nothing relies on a fixed sleep alone.

On Wayland the program runs under Weston nested in that X server (`Weston`), which offers the
program and the tests the same face: mouse and keyboard still go in through X, into Weston's
window; windows are read from Weston's scene graph and the clipboard through wl-clipboard. On a
wlroots desktop it runs under sway (`Sway`), headless and as an unprivileged user, driven by the
keyboard alone.
"""

import ctypes
import ctypes.util
import json
import os
import pwd
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
from xml.etree import ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
LSAN_SUPP = os.path.join(os.path.dirname(HERE), "lsan.supp")
FORM_UI = os.path.join(os.path.dirname(os.path.dirname(HERE)), "src", "u_frmMain.ui")

DESIGN_PPI, SCREEN_PPI = 120, 96


def read_form_design(path=FORM_UI):
    """The main window as its .ui file draws it: (where it stands on screen, and each control's
    (left, top, width, height) at the design density, "window" for the form itself)."""
    form = ElementTree.parse(path).getroot().find("widget")

    def numbers(widget, prop, keys):
        value = widget.find("property[@name='%s']/*" % prop)
        if value is None:
            raise ValueError("%s: %s has no %s" % (path, widget.get("name"), prop))
        texts = [value.findtext(k) for k in keys]
        if None in texts:
            raise ValueError("%s: %s's %s lacks one of %s" % (path, widget.get("name"), prop, keys))
        return tuple(int(t) for t in texts)

    rect = ("x", "y", "width", "height")
    layout = {"window": (0, 0) + numbers(form, "geometry", rect)[2:]}
    for control in form.iter("widget"):
        if control is not form:
            layout[control.get("name")] = numbers(control, "geometry", rect)
    return numbers(form, "screenPosition", ("x", "y")), layout


# The window stands where the program puts it; without a window manager nothing moves it.
(WINDOW_LEFT, WINDOW_TOP), DESIGN_LAYOUT = read_form_design()

BAND_COUNT = 9
# The band group's caption takes one line of the default font above its frame (18 px at
# 96 dpi); the check boxes share the rest evenly, 5 px in from the frame.
BAND_CAPTION_STRIP = 18
BAND_ITEM_MARGIN = 5
BAND_INDICATOR_X = 15  # from the group's left edge to the middle of a tick box

POLL = 0.02


def _with_option(options, option):
    return option if not options else options + ":" + option


def scaled(value):
    return int(value * SCREEN_PPI / DESIGN_PPI + 0.5)


def layout(name):
    """A control's place at 96 dpi: (left, top, width, height) in window coordinates."""
    return tuple(scaled(v) for v in DESIGN_LAYOUT[name])


def centre(name, origin=(WINDOW_LEFT, WINDOW_TOP)):
    """A control's centre on screen, the window's client area standing at `origin`."""
    left, top, width, height = layout(name)
    return origin[0] + left + width // 2, origin[1] + top + height // 2


def band_centre(index, origin=(WINDOW_LEFT, WINDOW_TOP)):
    left, top, _, height = layout("cgBands")
    first = top + BAND_CAPTION_STRIP + 1 + BAND_ITEM_MARGIN
    last = top + height - 1 - BAND_ITEM_MARGIN
    pitch = (last - first) / BAND_COUNT
    return (origin[0] + left + BAND_INDICATOR_X,
            origin[1] + int(first + pitch * (index + 0.5)))


class Timeout(AssertionError):
    pass


def wait_for(condition, timeout, what, interval=POLL):
    """Polls `condition` until it returns something truthy; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout(f"gave up after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def require_tools(*tools):
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        raise RuntimeError("missing tools (scripts/setup installs them): " + " ".join(missing))


class _Display:
    """What XServer, Weston and Sway share: a server process of their own, the helper processes
    that hold what a test put on the clipboard, and running a client with the display's
    environment (self.env), as the user the display runs as (self.as_user: the command that
    switches to that user, empty for this process's own)."""

    as_user = ()

    def run(self, *args, timeout=10, check=True):
        """Runs a client of this display."""
        result = subprocess.run([*self.as_user, *args], env=self.env, capture_output=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f"{args[0]} failed: {result.stderr.decode(errors='replace')}")
        return result

    def clipboard_reads(self):
        """How often what a test last put on the clipboard has been read, where the display can
        tell (XServer); None here."""
        return None

    def close_helpers(self):
        """Ends the clipboard helpers that still hold something we put on the clipboard."""
        for helper in self.helpers:
            if helper.poll() is None:
                helper.terminate()
                helper.wait(5)
        self.helpers = []

    def close(self):
        self.close_helpers()
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class XServer(_Display):
    """A private Xvfb at 96 dpi on a free display, with no window manager."""

    platform = "xcb"  # Qt's platform for a program on this display

    def __init__(self, screen="1280x1024x24"):
        require_tools("Xvfb", "xdotool", "xclip", "xwininfo", "xprop")
        read_end, write_end = os.pipe()
        # -displayfd lets the server pick a free display and say which once it accepts clients;
        # -noreset keeps it from resetting (and refusing clients) each time a program ends.
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
             "-dpi", "96", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        with os.fdopen(read_end, "rb", buffering=0) as pipe:
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline or self.process.poll() is not None:
                    self.close()
                    raise RuntimeError("Xvfb did not start")
                chunk = pipe.read(16)
                if not chunk:
                    break
                number += chunk
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.helpers = []

    # --- input -----------------------------------------------------------------------------
    def click(self, x, y):
        # No --sync: it hangs when the pointer is already there. The server handles the move
        # before the click, so the click lands at (x, y) all the same.
        self.run("xdotool", "mousemove", str(x), str(y), "click", "1")

    def middle_click(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y), "click", "2")

    def key(self, *keys):
        self.run("xdotool", "key", "--delay", "30", *keys)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "20", text, timeout=60)

    # --- clipboard -------------------------------------------------------------------------
    def clipboard(self, timeout=120):
        """The clipboard's text as bytes, or None when nobody holds it."""
        result = self.run("xclip", "-selection", "clipboard", "-o", timeout=timeout, check=False)
        return result.stdout if result.returncode == 0 else None

    def clipboard_soon(self, seconds):
        """As clipboard(), but None when the read has not ended within `seconds`. xclip waits
        forever for an answer, and one started just as the clipboard changes hands sometimes
        gets none (seen with the program, the keeper and Wine as the owner that lets go)."""
        try:
            return self.clipboard(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def primary(self):
        """The primary selection's text as bytes, or None when nobody holds it."""
        result = self.run("xclip", "-selection", "primary", "-o", timeout=60, check=False)
        return result.stdout if result.returncode == 0 else None

    def set_clipboard(self, data):
        """Puts `data` on the clipboard through xclip and waits until it can be read back."""
        # xclip says, as it waits for each request, how many it has served (clipboard_reads).
        self._clipboard_log = tempfile.TemporaryFile()
        helper = subprocess.Popen(["xclip", "-selection", "clipboard", "-verbose", "-i"],
                                  env=self.env, stdin=subprocess.PIPE,
                                  stdout=self._clipboard_log, stderr=subprocess.STDOUT)
        helper.stdin.write(data)
        helper.stdin.close()
        self.helpers.append(helper)
        # The owner that lets go may hold a large text: reads of it are cut short, not awaited.
        wait_for(lambda: self.clipboard_soon(5) == data, 30, "xclip to own the clipboard")

    def clipboard_reads(self):
        """How many times the text of the last set_clipboard has been read (its list of targets
        aside); None when nothing was put there or its xclip has ended."""
        if not self.helpers or self.helpers[-1].poll() is not None:
            return None
        self._clipboard_log.seek(0)
        waits = self._clipboard_log.read().count(b"Waiting for selection request number")
        return max(waits - 1, 0)

    def selection_owner(self, selection):
        """The window that owns the selection named `selection`, 0 when none does."""
        xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XGetSelectionOwner.restype = ctypes.c_ulong
        xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = xlib.XOpenDisplay(self.display.encode())
        if not display:
            raise RuntimeError("cannot open " + self.display)
        try:
            return xlib.XGetSelectionOwner(display, xlib.XInternAtom(display, selection.encode(), 0))
        finally:
            xlib.XCloseDisplay(display)

    def wait_clipboard_change(self, before, timeout):
        """Waits until the clipboard holds something other than `before`; returns it."""
        def changed():
            now = self.clipboard()
            return now if now is not None and now != before else None
        return wait_for(changed, timeout, "the clipboard to change")

    # --- windows ---------------------------------------------------------------------------
    def windows(self, pid, title):
        """Ids of the mapped ordinary windows of process `pid` whose title is exactly `title`.
        Popups (override-redirect windows, such as the dialog's name completer, which Qt also
        titles with the program's name) are left out."""
        # xdotool matches names as case-blind regular expressions; compare exactly here.
        result = self.run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                          "--name", "^" + re.escape(title) + "$", check=False)
        found = []
        for window in result.stdout.split():
            name = self.run("xdotool", "getwindowname", window, check=False).stdout
            if name.decode(errors="replace").rstrip("\n") == title and not self.is_popup(window):
                found.append(int(window))
        return found

    def popups(self, pid):
        """Ids of the mapped popups (override-redirect windows) of process `pid`."""
        result = self.run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                          check=False)
        return [int(w) for w in result.stdout.split() if self.is_popup(w)]

    def is_popup(self, window):
        # An id xwininfo cannot read makes it wait for a click instead: always pass a number.
        info = self.run("xwininfo", "-id", str(int(window)), check=False).stdout.decode()
        return "Override Redirect State: yes" in info

    def geometry(self, window):
        """(left, top, width, height) of a window on screen."""
        text = self.run("xwininfo", "-id", str(window)).stdout.decode()

        def field(name):
            return int(re.search(name + r":\s+(-?\d+)", text).group(1))

        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def focused(self):
        result = self.run("xdotool", "getwindowfocus", check=False)
        return int(result.stdout) if result.returncode == 0 and result.stdout.strip() else None

    def protocols(self, window):
        return self.run("xprop", "-id", str(window), "WM_PROTOCOLS").stdout.decode()

    def screenshot(self, window, path):
        self.run("import", "-window", str(window), path, timeout=30)

    def request_close(self, window):
        """Asks the window to close the way a window manager's close box does: a WM_PROTOCOLS
        client message carrying WM_DELETE_WINDOW (xdotool windowclose would destroy it)."""
        xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                    ctypes.c_void_p]
        xlib.XFlush.argtypes = [ctypes.c_void_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

        display = xlib.XOpenDisplay(self.display.encode())
        if not display:
            raise RuntimeError("cannot open " + self.display)
        try:
            event = Event()
            event.xclient.type = 33  # ClientMessage
            event.xclient.window = window
            event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.xclient.format = 32
            event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            event.xclient.data[1] = 0  # CurrentTime
            if not xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
                raise RuntimeError("XSendEvent failed")
            xlib.XFlush(display)
        finally:
            xlib.XCloseDisplay(display)


class _WaylandClipboard:
    """The clipboard of a Wayland display, through wl-clipboard."""

    CLIPBOARD_POLL = POLL

    def clipboard(self, mime_type=None):
        """The clipboard's text as bytes, as a Wayland client pastes it (asking for `mime_type`
        when given, else for what wl-paste picks), or None when empty."""
        kind = ("--type", mime_type) if mime_type else ()
        result = self.run("wl-paste", "--no-newline", *kind, timeout=60, check=False)
        return result.stdout if result.returncode == 0 else None

    def clipboard_types(self):
        result = self.run("wl-paste", "--list-types", check=False)
        return result.stdout.decode().split() if result.returncode == 0 else []

    def set_clipboard(self, data):
        helper = subprocess.Popen([*self.as_user, "wl-copy", "--foreground"], env=self.env,
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        helper.stdin.write(data)
        helper.stdin.close()
        self.helpers.append(helper)
        wait_for(lambda: self.clipboard() == data, 10, "wl-copy to own the clipboard",
                 self.CLIPBOARD_POLL)

    def wait_clipboard_change(self, before, timeout):
        def changed():
            now = self.clipboard()
            return now if now is not None and now != before else None
        return wait_for(changed, timeout, "the clipboard to change", self.CLIPBOARD_POLL)

    def clients(self, name):
        """Pids of the running processes called `name` that are clients of this display (their
        WAYLAND_DISPLAY names it), other than the tests' own helpers."""
        mark = b"\0WAYLAND_DISPLAY=" + self.env["WAYLAND_DISPLAY"].encode() + b"\0"
        ours = {helper.pid for helper in self.helpers}
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) in ours:
                continue
            try:
                with open(f"/proc/{entry}/comm", "rb") as f:
                    if f.read().strip() != name.encode():
                        continue
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if mark in b"\0" + f.read():
                        found.append(int(entry))
            except OSError:
                continue  # ended meanwhile, or not ours to read
        return found

    def keepers(self):
        """The processes that keep serving the clipboard for a program that has ended."""
        return self.clients("wl-copy")


class _Compositor(_WaylandClipboard, _Display):
    """A Wayland compositor the tests start: its log in `log_path`, its runtime folder in
    `runtime_dir`, removed when it closes."""

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def close(self):
        super().close()
        shutil.rmtree(self.runtime_dir, ignore_errors=True)


class Weston(_Compositor):
    """Weston on an XServer through its x11 backend, which gives it a real seat (its headless
    backend has none, and Qt's Wayland plugin needs one), for running the program on Qt's
    wayland platform. Offers the program and the tests what XServer does: input goes in through
    the X server into Weston's window; windows are views of Weston's scene graph, read through its
    debug protocol (weston-debug); the clipboard is Wayland's, through wl-clipboard. Owns the X
    server and closes it with itself."""

    platform = "wayland"
    SIZE = (1024, 768)
    # Each read of the clipboard maps a small window of wl-paste's for a moment, which takes the
    # keyboard: poll it gently.
    CLIPBOARD_POLL = 0.2

    def __init__(self, xserver):
        self.x = xserver
        require_tools("weston", "weston-debug", "wl-paste", "wl-copy")
        self.runtime_dir = tempfile.mkdtemp(prefix="weston-")
        self.log_path = os.path.join(self.runtime_dir, "weston.log")
        self.helpers = []
        # A desktop as people have it: no on-screen keyboard (Weston's, as on a tablet, would
        # cover the lower part of the screen whenever a text field has the focus), no idle lock.
        config = os.path.join(self.runtime_dir, "weston.ini")
        with open(config, "w", encoding="utf-8") as f:
            f.write("[core]\nidle-time=0\n\n[input-method]\npath=\n")
        self.process = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", "--config=" + config,
             "--debug", "--socket=wayland-quillorn", "--log=" + self.log_path,
             "--width=%d" % self.SIZE[0], "--height=%d" % self.SIZE[1]],
            env=dict(xserver.env, XDG_RUNTIME_DIR=self.runtime_dir),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        # Clients find the compositor by the socket's full path, whatever their own runtime
        # folder is; they see no X display.
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime_dir,
                        WAYLAND_DISPLAY=os.path.join(self.runtime_dir, "wayland-quillorn"))
        self.env.pop("DISPLAY", None)
        # Qt 6.4's Wayland plugin leaves its protocol objects at exit, and with them the data
        # source that holds what the program last put on the clipboard: a sanitizer build's
        # program checks no leaks here (it does on X11, where the same code of ours runs), only
        # memory errors and undefined behaviour.
        self.env["ASAN_OPTIONS"] = _with_option(self.env.get("ASAN_OPTIONS"), "detect_leaks=0")
        try:
            # The log names the X window of Weston's output once the output is up; the shell's
            # panel in the scene graph says the desktop is ready for windows.
            output = wait_for(self._output_window, 30, "Weston's output window")
            self.output_origin = xserver.geometry(output)[:2]
            wait_for(lambda: any(v["description"].startswith("panel")
                                 for v in self.views(check=False)),
                     30, "Weston's desktop shell")
        except BaseException:
            self.close()
            raise

    def _output_window(self):
        if self.process.poll() is not None:
            raise RuntimeError("weston ended at start:\n" + self.log())
        match = re.search(r"x11 output \d+x\d+, window id (\d+)", self.log())
        return int(match.group(1)) if match else None

    def close(self):
        super().close()
        self.x.close()

    # --- input: through the X server, into Weston's window ----------------------------------
    def click(self, x, y):
        self.x.click(x, y)

    def key(self, *keys):
        self.x.key(*keys)

    def type(self, text):
        self.x.type(text)

    # --- windows: views of the scene graph ----------------------------------------------------
    VIEW = re.compile(
        r"View \d+ \(role (?P<role>[^,]*), PID (?P<pid>\d+), surface ID \d+, "
        r"(?P<description>.*), (?P<id>0x[0-9a-f]+)\):\n"
        r"\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)\n"
        r"(?:\s*\[opaque: \((?P<opaque>-?\d+, -?\d+\) -> \(-?\d+, -?\d+)\)\])?")

    def views(self, check=True):
        """Every view of the scene graph, topmost first: role, pid, description, id, and the
        opaque rectangle (left, top, right, bottom) in Weston's coordinates, when there is one.
        Without `check`, none while Weston does not answer yet."""
        text = self.run("weston-debug", "scene-graph", check=check).stdout.decode(
            errors="replace")
        views = []
        for match in self.VIEW.finditer(text):
            opaque = match.group("opaque")
            views.append({
                "role": match.group("role"), "pid": int(match.group("pid")),
                "description": match.group("description"), "id": int(match.group("id"), 16),
                "opaque": tuple(int(v) for v in re.findall(r"-?\d+", opaque)) if opaque else None,
            })
        return views

    def windows(self, pid, title):
        """Ids of the top-level windows of process `pid` whose title is exactly `title`."""
        description = re.compile(r"top-level window '(.*)' of ")
        found = []
        for view in self.views():
            match = description.match(view["description"])
            if (view["role"] == "xdg_toplevel" and view["pid"] == pid and match
                    and match.group(1) == title):
                found.append(view["id"])
        return found

    def popups(self, pid):
        return [v["id"] for v in self.views() if v["role"] == "xdg_popup" and v["pid"] == pid]

    def focused(self):
        """The window that has the keyboard: Weston's desktop shell raises the window it
        activates, so it is the topmost top-level window."""
        toplevels = [v["id"] for v in self.views() if v["role"] == "xdg_toplevel" and v["pid"]]
        return toplevels[0] if toplevels else None

    def geometry(self, window):
        """The window's client area on the X screen: Qt draws its own title bar and frame
        around it, and marks the client area alone as opaque."""
        view = next((v for v in self.views() if v["id"] == window), None)
        if view is None or view["opaque"] is None:
            raise RuntimeError(f"no opaque area for the view {window:#x} in Weston's scene graph")
        left, top, right, bottom = view["opaque"]
        return (self.output_origin[0] + left, self.output_origin[1] + top,
                right - left, bottom - top)


# sway refuses to run as root: the end-to-end tests run it, and its clients, as this user when
# they run as root (scripts/setup makes it).
TEST_USER = "quillorn-e2e"


class Sway(_Compositor):
    """sway, a wlroots compositor (labwc's kind), headless with the pixman renderer: no GPU, no
    input devices, no X. It runs as TEST_USER when this process is root, and so does every client
    started through it (as_user), the program included. Input is the keyboard alone, typed with
    wtype through the virtual-keyboard protocol: sway honours a program's claim on the clipboard
    only with the serial of a real input event. Windows are nodes of sway's tree (swaymsg); every
    window floats at the size it asks for. The clipboard is read through wl-clipboard, which uses
    the data-control protocol here and needs no window."""

    platform = "wayland"
    SIZE = (1280, 1024)

    def __init__(self):
        require_tools("sway", "swaymsg", "wtype", "wl-paste", "wl-copy", "setpriv")
        self.helpers = []
        self.owner = None
        self.runtime_dir = tempfile.mkdtemp(prefix="sway-")
        if os.geteuid() == 0:
            try:
                user = pwd.getpwnam(TEST_USER)
            except KeyError:
                shutil.rmtree(self.runtime_dir, ignore_errors=True)
                raise RuntimeError(f"sway refuses to run as root, and there is no user "
                                   f"{TEST_USER} to run it as (scripts/setup release makes it)")
            self.owner = (user.pw_uid, user.pw_gid)
            self.as_user = ("setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}",
                            "--clear-groups", "--")
            self.give(self.runtime_dir)
        config = os.path.join(self.runtime_dir, "sway.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write("output HEADLESS-1 resolution %dx%d position 0 0\n"
                    "default_border none\ndefault_floating_border none\n"
                    "for_window [app_id=\".*\"] floating enable\n"
                    "xwayland disable\n" % self.SIZE)
        self.log_path = os.path.join(self.runtime_dir, "sway.log")
        base = dict(os.environ, XDG_RUNTIME_DIR=self.runtime_dir, HOME=self.runtime_dir)
        for var in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK"):
            base.pop(var, None)
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                [*self.as_user, "sway", "-c", config],
                env=dict(base, WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                         WLR_LIBINPUT_NO_DEVICES="1"),
                stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            socket = wait_for(self._socket, 30, "sway's Wayland socket")
            ipc = wait_for(lambda: self._socket("sway-ipc."), 30, "sway's IPC socket")
            # Clients find the compositor by the socket's full path, whatever their own runtime
            # folder is.
            self.env = dict(base, WAYLAND_DISPLAY=socket, SWAYSOCK=ipc)
            self.env["ASAN_OPTIONS"] = _with_option(self.env.get("ASAN_OPTIONS"),
                                                    "detect_leaks=0")  # as on Weston
            wait_for(lambda: self.tree(check=False), 30, "sway to answer")
        except BaseException:
            self.close()
            raise

    def _socket(self, prefix="wayland-"):
        if self.process.poll() is not None:
            raise RuntimeError("sway ended at start:\n" + self.log())
        for name in sorted(os.listdir(self.runtime_dir)):
            if name.startswith(prefix) and not name.endswith(".lock"):
                return os.path.join(self.runtime_dir, name)
        return None

    def give(self, path):
        """Hands a folder and all it holds to the user sway runs as."""
        if self.owner is None:
            return
        os.chown(path, *self.owner)
        for folder, dirs, files in os.walk(path):
            for name in dirs + files:
                os.chown(os.path.join(folder, name), *self.owner)

    def close_helpers(self):
        # A wl-copy ended by a signal leaves its copy of the text under /tmp; one whose text is
        # replaced removes it and ends by itself.
        if any(helper.poll() is None for helper in self.helpers) and self.process.poll() is None:
            self.run("wl-copy", "--clear", check=False)
            for helper in self.helpers:
                try:
                    helper.wait(5)
                except subprocess.TimeoutExpired:
                    pass
        super().close_helpers()

    def end_session(self, timeout=30):
        """Ends sway the way a user logs out, and waits until it has gone."""
        self.run("swaymsg", "exit", check=False)
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Timeout(f"sway did not end within {timeout} s") from None

    # --- input: the keyboard, through wtype ----------------------------------------------------
    # Each wtype is a new virtual keyboard with its own keymap; a key sent at once was seen lost
    # (the first letter of a typed word): each starts after a short pause.
    def key(self, *keys):
        args = []
        for key in keys:
            *modifiers, name = key.split("+")
            modifiers = [{"ctrl": "ctrl", "shift": "shift", "alt": "alt"}[m] for m in modifiers]
            args += [a for m in modifiers for a in ("-M", m)] + ["-k", name]
            args += [a for m in reversed(modifiers) for a in ("-m", m)]
        self.run("wtype", "-s", "200", "-d", "30", *args)

    def type(self, text):
        self.run("wtype", "-s", "200", "-d", "20", text, timeout=60)

    def click(self, x, y):
        raise NotImplementedError("sway runs here without a pointer: use the keyboard")

    # --- windows: nodes of sway's tree -----------------------------------------------------------
    def tree(self, check=True):
        result = self.run("swaymsg", "-r", "-t", "get_tree", check=check)
        return json.loads(result.stdout) if result.returncode == 0 else None

    def _windows(self):
        def walk(node):
            if node.get("pid"):
                yield node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                yield from walk(child)
        return list(walk(self.tree()))

    def windows(self, pid, title):
        return [w["id"] for w in self._windows() if w["pid"] == pid and w.get("name") == title]

    def popups(self, pid):
        return []  # popups are no nodes of sway's tree

    def focused(self):
        return next((w["id"] for w in self._windows() if w.get("focused")), None)

    def geometry(self, window):
        node = next((w for w in self._windows() if w["id"] == window), None)
        if node is None:
            raise RuntimeError(f"no window {window} in sway's tree")
        rect, inner = node["rect"], node["window_rect"]
        return (rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"])

    def request_close(self, window):
        """Asks the window to close, as its close box does."""
        self.run("swaymsg", f"[con_id={window}]", "kill")


def emulator():
    """The command that runs the program when it is built for another processor (the arm64
    build under qemu-user): QUILLORN_EMULATOR, split as a shell would. Empty when native."""
    return shlex.split(os.environ.get("QUILLORN_EMULATOR", ""))


def peak_memory_kb(pid):
    """The process's peak resident memory (VmHWM) in kB, or None where the system gives none."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return None


class Program:
    """The program, started from `folder`, on `xserver` (an XServer or a Weston). By default the
    program is the file "quillorn" in that folder (the built program copied beside an "S1P files"
    folder); `command` starts it otherwise, as long as the process it starts becomes the program
    (each step execs the next), since its windows are found by process id."""

    TITLE = "Quillorn"           # the main window's caption
    APP_TITLE = "quillorn"       # the program file's name: the error box's caption
    DIALOG_TITLE = "Open existing file"

    def __init__(self, xserver, folder, command=None):
        self.x = xserver
        self.folder = folder
        self.log_path = os.path.join(folder, "program.log")
        self.runtime_dir = tempfile.mkdtemp(prefix="xdg-", dir=folder)
        if hasattr(xserver, "give"):
            xserver.give(self.runtime_dir)
        env = dict(xserver.env, QT_QPA_PLATFORM=xserver.platform, XDG_RUNTIME_DIR=self.runtime_dir)
        # Let system libraries' known leaks through (see the file); every other finding still
        # ends the program with a report and a non-zero exit code.
        if "suppressions=" not in env.get("LSAN_OPTIONS", ""):
            env["LSAN_OPTIONS"] = _with_option(env.get("LSAN_OPTIONS"), "suppressions=" + LSAN_SUPP)
        for var in ("QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI",
                    "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE"):
            env.pop(var, None)
        self.log = open(self.log_path, "wb")
        # Started from its own folder's parent, so that only the dialog's start folder can make
        # a bare file name find a fixture.
        # qemu-user runs the program in its own process: the pid, and so the windows' owner,
        # is the same.
        command = command or [*emulator(), os.path.join(folder, "quillorn")]
        self.process = subprocess.Popen([*xserver.as_user, *command], env=env, cwd=os.path.dirname(folder),
                                        stdout=self.log, stderr=subprocess.STDOUT)
        try:
            self.window = wait_for(self.main_window, 30, "the main window to be mapped")
            # Where the window's client area stands: where the program put it on X without a
            # window manager, where the compositor put it on Wayland. Every click follows it.
            self.origin = self.x.geometry(self.window)[:2]
        except BaseException:
            output = self.output()
            self.stop()
            raise Timeout("the main window did not appear; program output:\n" + output) from None

    @property
    def pid(self):
        return self.process.pid

    def main_window(self):
        ids = self.x.windows(self.pid, self.TITLE)
        return ids[0] if len(ids) == 1 else None

    def error_boxes(self):
        return self.x.windows(self.pid, self.APP_TITLE)

    def dialogs(self):
        return self.x.windows(self.pid, self.DIALOG_TITLE)

    def running(self):
        return self.process.poll() is None

    def output(self):
        if not self.log.closed:
            self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def peak_memory_kb(self):
        return peak_memory_kb(self.pid)

    # --- a person's actions ----------------------------------------------------------------
    def click(self, control):
        self.x.click(*centre(control, self.origin))

    def toggle_band(self, index):
        self.x.click(*band_centre(index, self.origin))

    def open_file(self, name, timeout=None):
        """Open src, type `name` into the dialog's file-name field, Enter. Returns the time the
        Enter key went in. Each step waits `timeout` seconds, by default 10, or 30 under an
        emulator, where the dialog's first showing alone can take several seconds."""
        if timeout is None:
            timeout = 30 if emulator() else 10
        self.click("Button1")
        dialog = wait_for(lambda: (self.dialogs() or [None])[0], timeout, "the open dialog")
        wait_for(lambda: self.x.focused() == dialog, timeout, "the dialog to take the keyboard")
        self.x.type(name)
        self.x.key("Return")
        entered = time.monotonic()
        # A popup holds the pointer grabbed while it is up: a click sent before the name
        # completer has gone would go to it and be lost.
        wait_for(lambda: not self.dialogs() and not self.x.popups(self.pid), timeout,
                 "the open dialog and its popups to close")
        return entered

    def paste_into_source(self):
        """Click into the source box, select all, paste; where the text came from set_clipboard
        on X, waits until the program has read it, so that nothing put on the clipboard next can
        be pasted in its place (a program under qemu-user reads late)."""
        reads = self.x.clipboard_reads()
        self.click("memoSource")
        self.x.key("ctrl+a", "ctrl+v")
        if reads is not None:
            wait_for(lambda: self.x.clipboard_reads() > reads, 60, "the paste to be read")

    def box_is_empty(self, control, timeout=10):
        """True when the text box is empty. Types a marker at its end and copies the whole box:
        only an empty box copies as the marker alone. Leaves the marker in the box."""
        sentinel = b"-- before copying --"
        self.x.set_clipboard(sentinel)
        self.click(control)
        self.x.key("ctrl+End", "Z", "ctrl+a", "ctrl+c")
        copied = self.x.wait_clipboard_change(sentinel, timeout)
        return copied == b"Z"

    def wait_error_box(self, timeout=10):
        return wait_for(lambda: (self.error_boxes() or [None])[0], timeout, "the error box")

    def answer_error_box(self, key="Return", timeout=10):
        box = self.wait_error_box(timeout)
        wait_for(lambda: self.x.focused() == box, timeout, "the error box to take the keyboard")
        self.x.key(key)
        wait_for(lambda: not self.error_boxes(), timeout, "the error box to close")

    def wait_exit(self, timeout=30):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Timeout(f"the program did not end within {timeout} s") from None

    @property
    def stopped(self):
        return self.log.closed

    def stop(self):
        """Ends a program a test left running (only after a failure)."""
        if self.running():
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
