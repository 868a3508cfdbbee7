"""The parts of other projects in Qt's source, as its qt_attribution.json files list them, and
which compiled files use each."""

import glob
import json
import os
import re

from .qt_build import read


def attributions(source):
    """Every entry of every qt_attribution.json under src/, with its folder, in path order."""
    entries = []
    for path in sorted(glob.glob(os.path.join(source, "src", "**", "qt_attribution.json"),
                                 recursive=True)):
        # Qt's files hold raw line breaks inside strings and repeat keys (the last one counts).
        data = json.loads(read(path), strict=False)
        for entry in data if isinstance(data, list) else [data]:
            entry["folder"] = os.path.relpath(os.path.dirname(path), source)
            entries.append(entry)
    return entries


def users(entry, built, scanner):
    """The compiled files (of `built`) that are, or #include, a file the entry covers; scanner
    is an includes.Includes of the same source."""
    folder = entry["folder"]
    listed = (entry.get("Files") or entry.get("Path") or "").split()
    covered = [os.path.normpath(os.path.join(folder, f)) for f in listed] or [folder]

    def covers(path):
        return any(path == c or path.startswith(c + os.sep) for c in covered)

    def counts(path):
        # An entry for a whole folder (SipHash's is all of corelib/tools) is not used by a file
        # that only declares through its headers; an entry naming its files is used by each.
        return covers(path) and (bool(listed) or not re.search(r"\.(h|hh|hpp)$|_p\.h$|/[^./]+$",
                                                                 path))

    return {path for path in built
            if covers(path) or any(counts(p) for p in scanner.read_by(path))}
