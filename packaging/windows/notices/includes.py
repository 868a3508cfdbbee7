"""Which files of Qt's source a compiled file reads through #include, at any depth, as a
compiler for Windows would: blocks only another system compiles are left out."""

import os
import re

# Blanks within the line only: a directive without words (#else, #endif) must not take the next
# line's directive as its own.
DIRECTIVE = re.compile(r"^[ \t]*#[ \t]*(if|ifdef|ifndef|elif|else|endif|include)\b[ \t]*(.*)$",
                       re.M)
# Blocks under one of these alone (#ifdef X, #if defined(X)) are never compiled for Windows.
NOT_WINDOWS = {"Q_OS_UNIX", "Q_OS_DARWIN", "Q_OS_MACOS", "Q_OS_IOS", "Q_OS_LINUX",
               "Q_OS_ANDROID", "Q_OS_WASM", "Q_OS_QNX", "Q_OS_VXWORKS", "Q_OS_INTEGRITY"}


def includes(text):
    """The names a file #includes, less those inside a block for another system."""
    names, dead = [], []  # dead: for each open #if, whether its current branch is skipped
    for word, rest in DIRECTIVE.findall(text):
        if word in ("if", "ifdef"):
            term = re.sub(r"^defined\s*\(?\s*(\w+)\s*\)?$", r"\1", rest.split("//")[0].strip())
            dead.append(term in NOT_WINDOWS)
        elif word == "ifndef":
            dead.append(False)
        elif word in ("elif", "else") and dead:
            dead[-1] = False
        elif word == "endif" and dead:
            dead.pop()
        elif word == "include" and not any(dead):
            match = re.match(r'[<"]([^>"]+)[>"]', rest)
            if match:
                names.append(match.group(1))
    return names


class Includes:
    """Which files of a source tree each file reads, through #include, at any depth; paths are
    relative to the tree. A name not beside the including file is looked for by its path's end in
    the whole of src/; a name that several files end in (zlib.h) stays unresolved."""

    def __init__(self, source):
        self.source = source
        self.by_end = {}
        for folder, _, files in os.walk(os.path.join(source, "src")):
            for name in files:
                path = os.path.relpath(os.path.join(folder, name), source)
                self.by_end.setdefault(name, []).append(path)
        self.cache = {}

    def resolve(self, name, near):
        path = os.path.normpath(os.path.join(near, name))
        if os.path.isfile(os.path.join(self.source, path)):
            return path
        found = [p for p in self.by_end.get(os.path.basename(name), [])
                 if p.endswith(os.sep + os.path.normpath(name))]
        return found[0] if len(found) == 1 else None

    def read_by(self, path):
        """The file itself and every file it reads."""
        if path not in self.cache:
            self.cache[path] = set()  # a cycle ends here
            seen = {path}
            try:
                with open(os.path.join(self.source, path), encoding="utf-8",
                          errors="replace") as f:
                    text = f.read()
            except OSError:
                text = ""  # generated in the build folder
            for name in includes(text):
                found = self.resolve(name, os.path.dirname(path))
                if found and found not in seen:
                    seen.add(found)
                    seen |= self.read_by(found)
            self.cache[path] = seen
        return self.cache[path]
