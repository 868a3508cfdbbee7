"""Simplify's result on the Windows clipboard under Wine, beside the floor: a plain Win32 program
(bench/windows/plain_clipboard.cpp) that reads the same sweep and puts the same result on the
clipboard as CF_UNICODETEXT. Runs alternate, side by side, on a private Xvfb in a fresh prefix,
with openbox as the window manager, as on a user's desktop (apt-get install openbox: no script
installs it).

  floor:    from the plain program's start until a second Windows program holds the result
  Quillorn: the ZIP unzipped and started as a user would; from Enter in the open dialog (Simplify
            clicked as soon as the dialog has gone) until the second program holds the result;
            then Exit, and the time until the program has ended
  after Exit: a fresh reader finds the exact result on the clipboard
  memory:   the peak (VmHWM) of each one's Wine process; Quillorn's empty window likewise

The second program is the tests' quillorn_clipboard_tool.exe ("watch": it reads the whole text on
every change and reports its size and hash). Targets: Quillorn within 1.3x of the floor's time,
and its peak within 1.3x of the floor's peak plus Quillorn's empty window.

  QUILLORN_ZIP=build-win/downloads/quillorn-VERSION-windows-x64.zip \\
  QUILLORN_PLAIN_CLIPBOARD=build-win/bench/plain_clipboard.exe \\
  QUILLORN_CLIPBOARD_TOOL=build-win/tests/quillorn_clipboard_tool.exe \\
  QUILLORN_WINE=/usr/lib/wine/wine64 QUILLORN_WINESERVER=/usr/lib/wine/wineserver \\
  PYTHONPATH=tests:tests/windows python3 -B bench/bench_wine_clipboard.py [RUNS [LINES]]

RUNS runs of each (default 3), on a sweep of LINES lines (default 2,500,000: 84 MB, a 15.6 MB
result).
"""

import os
import shutil
import subprocess
import statistics
import sys
import tempfile
import threading
import time
import zipfile

from support.x11_driver import XServer, require_tools, wait_for
from test_wine_program import DIALOG_TITLE, TITLE, Wine, WineProgramDriver, required

BANDS_KHZ = ((3500, 3800), (4000, 6000), (7000, 7200), (10100, 10150), (14000, 14350),
             (18068, 18168), (21000, 21450), (24890, 24990), (28000, 29700))
SWEEP_NAME = "bench_sweep.s1p"
MIB = 1024


def make_sweep(path, count):
    """Writes the sweep (LF breaks) and returns its result as the clipboard holds it (UTF-8, CR LF
    after every line)."""
    header = ["! Synthetic valid sweep, 1 to 30 MHz", "# Hz S RI R 50"]
    lines = [f"{1_000_000 + i * 29_000_000 // count} {(i % 1999) / 2000:.9f} "
             f"{-(i % 997) / 1000:.9f}" for i in range(count)]
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(header + lines) + "\n")
    result = list(header)
    for low, high in BANDS_KHZ:
        result += [line for line in lines if low <= int(line.split(" ", 1)[0]) // 1000 <= high]
    return "".join(line + "\r\n" for line in result).encode()


def fnv1a(data):
    h = 14695981039346656037
    # Python's work per byte: some seconds for 15 MB, once per benchmark.
    for byte in data:
        h = ((h ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return f"{h:016x}"


def vm_hwm_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def wine_pids(name, prefix):
    """Unix processes of the Windows program `name` running in `prefix`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm") as f:
                if f.read().strip() != name:
                    continue
            with open(f"/proc/{entry}/environ", "rb") as f:
                if b"WINEPREFIX=" + prefix.encode() + b"\0" not in f.read():
                    continue
        except OSError:
            continue
        found.append(int(entry))
    return found


class PeakWatch:
    """Reads a process's VmHWM every 10 ms until it ends; the last figure read is its peak."""

    def __init__(self, pid):
        self.pid, self.peak = pid, vm_hwm_kib(pid) or 0
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while (value := vm_hwm_kib(self.pid)) is not None:
            self.peak = max(self.peak, value)
            time.sleep(0.01)

    def finish(self):
        self.thread.join(30)
        return self.peak


class Bench(WineProgramDriver):
    def __init__(self, lines):
        # Wine starts them from the bench's own folder: paths given relative to ours must not
        # change meaning there.
        self.clipboard_tool = os.path.abspath(required("QUILLORN_CLIPBOARD_TOOL"))
        self.plain = os.path.abspath(required("QUILLORN_PLAIN_CLIPBOARD"))
        self.root = tempfile.mkdtemp(prefix="quillorn-bench-wine-")
        with zipfile.ZipFile(required("QUILLORN_ZIP")) as package:
            package.extractall(os.path.join(self.root, "unzipped"))
        top = os.listdir(os.path.join(self.root, "unzipped"))[0]
        self.folder = os.path.join(self.root, "unzipped", top)
        os.makedirs(os.path.join(self.folder, "S1P files"))
        self.sweep = os.path.join(self.folder, "S1P files", SWEEP_NAME)
        print(f"writing a sweep of {lines} lines ...", flush=True)
        self.result = make_sweep(self.sweep, lines)
        # What the watching program reports for it.
        self.expected = f"{len(self.result)} {fnv1a(self.result)}".encode()
        print(f"sweep {os.path.getsize(self.sweep) / 1e6:.1f} MB, result "
              f"{len(self.result) / 1e6:.1f} MB", flush=True)
        self.x = XServer(screen="1600x1200x24")
        # Wine waits up to 2 s for a window manager to confirm each window it hides (the open
        # dialog, the window at Exit): a user's desktop has one, the bare X server has none.
        require_tools("openbox")
        self.window_manager = subprocess.Popen(["openbox"], env=self.x.env,
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
        wait_for(lambda: b"window id" in self.x.run(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout, 30,
            "the window manager")
        self.prefix = os.path.join(self.root, "prefix")
        self.wine = Wine(self.x, self.prefix)
        self.log_path = os.path.join(self.root, "program.log")
        self.watch_path = os.path.join(self.root, "watch.log")
        self.watch_log = open(self.watch_path, "wb")
        self.watcher = self.wine.start(self.clipboard_tool, self.root, self.watch_log, "watch")
        wait_for(lambda: b"ready" in self._watch_bytes(), 60, "the watching program")

    def close(self):
        self.stop(self.watcher)
        self.stop(self.window_manager)
        self.watch_log.close()
        self.wine.close()
        self.x.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def _watch_bytes(self):
        with open(self.watch_path, "rb") as f:
            return f.read()

    def _held_after(self, offset):
        """True once the watcher has reported the expected text after `offset` of its log."""
        return self.expected in self._watch_bytes()[offset:]

    def _marker(self, text):
        result = self.wine.run(self.clipboard_tool, "set", text)
        if result.returncode != 0:
            raise RuntimeError("quillorn_clipboard set failed")
        wait_for(lambda: f"{len(text)} ".encode() in self._watch_bytes()[-200:], 30,
                 "the marker on the clipboard")
        return len(self._watch_bytes())

    def floor_run(self, n):
        offset = self._marker(f"-- floor run {n} --")
        log_path = os.path.join(self.root, f"plain-{n}.log")
        with open(log_path, "wb") as log:
            start = time.monotonic()
            plain = self.wine.start(self.plain, self.root, log, "Z:" + self.sweep.replace("/", "\\"))
            wait_for(lambda: self._held_after(offset), 300, "the plain program's result")
            held = time.monotonic() - start
            if plain.wait(120) != 0:
                raise RuntimeError("the plain program failed")
        with open(log_path) as f:
            peak = int(f.read().split("peak_kib")[1].split()[0])
        return held, peak

    def quillorn_run(self, n):
        log = open(self.log_path, "wb")
        try:
            process = self.wine.start(os.path.join(self.folder, "quillorn.exe"), self.root, log)
            window = self.one_window(TITLE, 120, "the main window")
            pids = wait_for(lambda: wine_pids("quillorn.exe", self.prefix), 30,
                            "the program's process")
            time.sleep(1)  # the window settled
            empty = vm_hwm_kib(pids[0])
            peak = PeakWatch(pids[0])
            offset = self._marker(f"-- Quillorn run {n} --")
            self.click(window, "Button1")
            dialog = self.one_window(DIALOG_TITLE, 60, "the open dialog")
            left, top, width, height = self.x.geometry(dialog)
            self.x.run("xdotool", "mousemove", str(left + width // 2), str(top + height // 2))
            self.x.type(SWEEP_NAME)
            start = time.monotonic()
            self.x.key("Return")
            wait_for(lambda: not self.windows_named(DIALOG_TITLE), 60, "the dialog to close")
            self.click(window, "btnSimplify")
            wait_for(lambda: self._held_after(offset), 300, "Quillorn's result")
            held = time.monotonic() - start
            exit_start = time.monotonic()
            self.click(window, "Button2")
            if process.wait(120) != 0:
                raise RuntimeError("Quillorn did not end with 0:\n" + self.output())
            ended = time.monotonic() - exit_start
            top_kib = peak.finish()
            after = self.clipboard()
            kept = after == self.result
            return held, ended, kept, empty, top_kib
        finally:
            log.close()


def median(values):
    return statistics.median(values)


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 2_500_000
    bench = Bench(lines)
    floor, ours = [], []
    try:
        for n in range(runs):
            floor.append(bench.floor_run(n))
            print(f"floor run {n}: held after {floor[-1][0]:.2f} s, peak "
                  f"{floor[-1][1] / MIB:.0f} MiB", flush=True)
            ours.append(bench.quillorn_run(n))
            held, ended, kept, empty, peak = ours[-1]
            print(f"Quillorn run {n}: held after {held:.2f} s, Exit took {ended:.2f} s, "
                  f"after Exit {'exact' if kept else 'LOST'}, empty window {empty / MIB:.0f} "
                  f"MiB, peak {peak / MIB:.0f} MiB", flush=True)
    finally:
        bench.close()

    floor_time = median(r[0] for r in floor)
    floor_peak = median(r[1] for r in floor)
    held = median(r[0] for r in ours)
    ended = median(r[1] for r in ours)
    empty = median(r[3] for r in ours)
    peak = median(r[4] for r in ours)
    time_target = 1.3 * floor_time
    peak_target = 1.3 * (floor_peak + empty)

    def spread(values, unit, scale=1.0):
        values = sorted(v / scale for v in values)
        return f"{values[0]:.2f}-{values[-1]:.2f} {unit}" if unit == "s" else \
            f"{values[0]:.0f}-{values[-1]:.0f} {unit}"

    rows = [
        ("floor: plain program, start -> held", spread([r[0] for r in floor], "s"), "", ""),
        ("floor: plain program, peak", spread([r[1] for r in floor], "MiB", MIB), "", ""),
        ("Quillorn: Enter -> held (median)", f"{held:.2f} s ({spread([r[0] for r in ours], 's')})",
         f"<= {time_target:.2f} s", "ok" if held <= time_target else "over"),
        ("Quillorn: Exit -> ended", spread([r[1] for r in ours], "s"), "", ""),
        ("Quillorn: result after Exit", f"exact in {sum(r[2] for r in ours)} of {len(ours)}",
         f"{len(ours)} of {len(ours)}", "ok" if all(r[2] for r in ours) else "LOST"),
        ("Quillorn: empty window", spread([r[3] for r in ours], "MiB", MIB), "", ""),
        ("Quillorn: peak (median)", f"{peak / MIB:.0f} MiB ({spread([r[4] for r in ours], 'MiB', MIB)})",
         f"<= {peak_target / MIB:.0f} MiB", "ok" if peak <= peak_target else "over"),
    ]
    print(f"\n{'figure':40} {'measured':34} {'target':14} met")
    for figure, measured, target, met in rows:
        print(f"{figure:40} {measured:34} {target:14} {met}")
    print(f"(Exit took {ended:.2f} s in the median run)")


if __name__ == "__main__":
    main()
