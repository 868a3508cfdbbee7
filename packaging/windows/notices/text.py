"""The text of THIRD-PARTY-NOTICES.txt: its heading, the list of files, and one section for
each part, lines folded at 78 columns."""

import os
import re
import textwrap

from . import NoticeError
from .deb822 import field_text, paragraphs
from .qt_build import read

RULE = "-" * 78

HEADING = """\
Third-party software in this Quillorn for Windows
==================================================

quillorn.exe is Quillorn's own program, under the MIT licence in LICENSE.txt.
Everything else in this folder is other people's software, used under the
licences below: the Qt libraries and plugins, with the parts of other projects
compiled into them, and the runtime libraries of the MinGW-w64 compiler.
The long licence texts are in LGPL-3.txt and GPL-3.txt beside this file; the
others are given in full below.

"""

RECIPE_NOTE = """\
scripts/build-qt-windows fetched Debian's qt6-base source (Debian's own patches applied),
changed files with the sed commands below, configured it with CMake for MinGW-w64 with the
options below, and built and installed it. Both files are quoted whole: the script and the CMake
toolchain file it uses. To rebuild: on Debian with the packages named in the script, run the
script; it prints where it installed Qt.
"""


def indent(text):
    return textwrap.indent(text.strip("\n"), "    ", lambda line: True)


def wrap(text):
    """Long lines folded at 78 columns, each paragraph on its own, indents kept."""
    lines = []
    for line in text.splitlines():
        lead = line[:len(line) - len(line.lstrip())]
        lines.append(textwrap.fill(line, 74, subsequent_indent=lead + "   " * bool(
            re.match(r"\s*\d+\.", line))) if line.strip() else "")
    return "\n".join(lines)


def section(title, files, version, licence, texts, copyright, extra=""):
    lines = [RULE, title, RULE]
    if files:
        lines.append("In: " + ", ".join(files))
    if version:
        lines.append("Version: " + version)
    lines.append("Licence: " + licence)
    lines.append("Licence text: " + texts)
    lines.append("Copyright:")
    lines.append(indent(wrap(copyright)))
    if extra:
        lines += ["", extra.strip("\n")]
    return "\n".join(lines) + "\n\n"


def runtime_kind(src_package):
    return ("GCC runtime library" if src_package.startswith("gcc-mingw-w64") else
            "MinGW-w64 winpthreads" if src_package == "mingw-w64" else src_package)


def file_list(qt_shipped, runtime, qt_version, parts):
    """Each DLL with what it holds; runtime is [(dll, package, source package, version)]."""
    out = ["Files and what they hold\n------------------------\n"]
    holds = {}
    for entry, dlls in parts:
        for d in dlls:
            holds.setdefault(d, []).append(entry["Name"])
    width = max(len(d) for d in qt_shipped + [r[0] for r in runtime]) + 2
    for d in qt_shipped:
        line = f"{d:<{width}}Qt {qt_version}" + (
            "" if d not in holds else ", with: " + "; ".join(holds[d]))
        out.append(textwrap.fill(line, 78, subsequent_indent=" " * width,
                                 break_on_hyphens=False) + "\n")
    for d, _, src_package, src_version in runtime:
        out.append(f"{d:<{width}}{runtime_kind(src_package)}, Debian's {src_package} "
                   f"{src_version}\n")
    out.append("\n")
    return "".join(out)


def qt_section(source, qt_shipped, qt_version, version):
    qt_copyright = next(field_text(p["Copyright"]) for p in
                        paragraphs(read(os.path.join(source, "debian", "copyright")))
                        if p.get("Files", "").split() == ["*"])
    return section(
        f"Qt {qt_version}", qt_shipped, f"{qt_version} (Debian's qt6-base {version})",
        "GNU Lesser General Public License version 3 (LGPL-3.0-only)",
        "LGPL-3.txt, GPL-3.txt",
        "Copyright (C) " + qt_copyright + " and other contributors, as the source's "
        "debian/copyright lists them",
        where_qt_comes_from(version))


def where_qt_comes_from(version):
    return (f"The source of these Qt libraries is Debian's qt6-base {version}\n"
            f"(`apt-get source qt6-base={version}` on Debian, or\n"
            f"https://snapshot.debian.org/package/qt6-base/{version.replace('+', '%2B')}/),\n"
            "with the changes and build options given at the end of this file, which also\n"
            "says how to build them again. You may replace the Qt DLLs in this folder with\n"
            "your own build of Qt of the same version.\n")


def entry_point_section(source):
    """Qt's WinMain, linked statically into every Qt program for Windows with a window."""
    path = os.path.join(source, "src", "entrypoint", "qtentrypoint_win.cpp")
    header = read(path)
    copyright = re.search(r"Copyright \(C\) [^\n]+", header)
    offered = re.search(r"SPDX-License-Identifier: ([^\n]+)", header)
    if not copyright or not offered or "BSD-3-Clause" not in offered.group(1):
        raise NoticeError(f"{path} is no longer offered under BSD-3-Clause")
    terms = read(os.path.join(source, "LICENSES", "BSD-3-Clause.txt"))
    terms = re.sub(r"^Copyright \(c\) <year> <owner>\.?\n+", "", terms)
    return section(
        "Qt's Windows entry point", ["quillorn.exe"], "",
        f"BSD 3-clause licence (Qt offers it under {offered.group(1)})", "below",
        copyright.group(0), indent(wrap(terms)))


def part_section(source, entry, dlls, qt_version):
    """One part of another project inside Qt, from its qt_attribution.json entry."""
    licence_file = entry.get("LicenseFile")
    extra = ""
    texts = "none given (" + entry.get("License", "?") + ")"
    if licence_file:
        texts = "below"
        extra = indent(wrap(read(os.path.join(source, entry["folder"], licence_file))))
    licence = entry.get("License", "")
    if entry.get("LicenseId"):
        licence += f" ({entry['LicenseId']})"
    given = entry.get("Version") or f"none given; the copy in Qt {qt_version}"
    return section(entry["Name"], dlls, given, licence, texts, entry.get("Copyright", ""), extra)


def runtime_section(dll, package, src_package, src_version):
    copyright_file = f"/usr/share/doc/{package}/copyright"
    text = read(copyright_file)
    if src_package.startswith("gcc-mingw-w64"):
        # GCC's runtime: GPL 3 or later with the runtime library exception, quoted whole.
        start = text.find("GCC RUNTIME LIBRARY EXCEPTION")
        end = text.find("2. No Weakening of GCC Copyleft.", start)
        end = text.find("\n\n", text.find("\n\n", end) + 2)
        holder = re.search(r"GCC is Copyright \(C\) (.*?)\n\n", text, re.S)
        if start < 0 or end < 0 or not holder:
            raise NoticeError(f"{copyright_file} does not hold the GCC runtime library "
                              "exception")
        return section(
            f"GCC runtime library ({os.path.basename(dll)})", [dll],
            f"{src_version} (Debian's {src_package})",
            "GNU General Public License version 3 or later, with the GCC Runtime Library "
            "Exception 3.1 (GPL-3.0-or-later WITH GCC-exception-3.1)",
            "GPL-3.txt, and the exception below",
            "Copyright (C) " + " ".join(holder.group(1).split()),
            indent(text[start:end]))
    if src_package == "mingw-w64":
        return winpthreads_section(dll, src_package, src_version, copyright_file, text)
    raise NoticeError(f"{dll} comes from {src_package}, whose licence the notices do not know")


def winpthreads_section(dll, src_package, src_version, copyright_file, text):
    """winpthreads and the start-up code that every MinGW-w64 program and DLL holds."""
    found = paragraphs(text)
    licences = {p["License"].split("\n")[0]: p["License"] for p in found
                if "Files" not in p and "License" in p}
    wanted = re.compile(r"^(\*|mingw-w64-crt/crt/\*|mingw-w64-libraries/winpthreads/"
                        r"(?!tests)\S*)$")
    body, copyrights = [], []
    for p in found:
        files = p.get("Files", "").split()
        if not any(wanted.match(f) for f in files):
            continue
        name = p["License"].split("\n")[0]
        terms = p["License"] if "\n" in p["License"] else licences.get(name, name)
        copyrights.append(field_text(p["Copyright"]))
        body.append(textwrap.fill("Files: " + " ".join(files), 78, subsequent_indent="       ",
                                  break_on_hyphens=False, break_long_words=False) +
                    f"\nCopyright: {field_text(p['Copyright'])}\n"
                    f"Licence: {name}\n{indent(field_text(terms.split(chr(10), 1)[-1]))}")
    if not body:
        raise NoticeError(f"{copyright_file} names no winpthreads files")
    return section(
        f"MinGW-w64 winpthreads and start-up code ({os.path.basename(dll)})", [dll],
        f"{src_version} (Debian's {src_package})",
        "the licences of each file group below (ZPL-2.1, expat, BSD, public domain)",
        "below", "\n".join(dict.fromkeys(copyrights)), "\n\n".join(body))


def recipe_section(root, recipe_files):
    """How Qt was built: the note, then each file of the recipe quoted whole."""
    out = [RULE + "\nHow these Qt libraries were built\n" + RULE + "\n" + RECIPE_NOTE]
    for path in recipe_files:
        out.append(f"\n=== {os.path.relpath(path, root)} ===\n{read(path)}")
    return "".join(out)
