#!/usr/bin/python3
"""Runs a program with assistive technology listening, as when a screen reader runs.

    dbus-run-session -- python3 bench/atspi_listen.py PROGRAM ARGS...

A listener for the text boxes' events (text changed, selection changed, caret moved) is put on
the session's accessibility bus before the program starts; the program gets
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, so that Qt's bridge sends those events. When the program has
ended, the events heard are added to its output as "heard_EVENT COUNT" lines, and the program's
exit code is passed on. Needs python3-pyatspi (Debian).
"""

import os
import subprocess
import sys

import pyatspi
from gi.repository import GLib

EVENTS = ("object:text-changed", "object:text-selection-changed", "object:text-caret-moved")


def main():
    heard = {}

    def on_event(event):
        name = event.type.split(":")[1]
        heard[name] = heard.get(name, 0) + 1

    pyatspi.Registry.registerEventListener(on_event, *EVENTS)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    child = subprocess.Popen(sys.argv[1:], env=env)

    def ended():
        if child.poll() is None:
            return True
        pyatspi.Registry.stop()
        return False

    GLib.timeout_add(20, ended)
    pyatspi.Registry.start()
    for name in sorted(heard):
        print("heard_%s %d" % (name.replace("-", "_"), heard[name]), flush=True)
    return child.returncode


if __name__ == "__main__":
    sys.exit(main())
