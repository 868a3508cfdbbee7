"""What a Windows install folder ships: its DLLs, Qt's and the compiler's runtime apart, and the
parts of other projects that went into them."""

import glob
import os

from . import NoticeError
from .attribution import users
from .debian import package_of, run
from .qt_build import owner


def folder_dlls(folder, dll_targets):
    """The DLLs under the folder (paths relative to it, with "/", sorted): Qt's (named in
    dll_targets), then the others."""
    shipped = sorted(os.path.relpath(p, folder).replace(os.sep, "/") for p in
                     glob.glob(os.path.join(folder, "**", "*.dll"), recursive=True))
    qt = [d for d in shipped if os.path.basename(d) in dll_targets]
    if not qt:
        raise NoticeError(f"{folder} holds no Qt DLL")
    return qt, [d for d in shipped if d not in qt]


def compiled_into(built, dll_targets, shipped_targets):
    """{compiled file: the shipped DLL it went into, or None for a static library}. The static
    libraries (bundled zlib, PCRE2, libpng, FreeType, HarfBuzz, the entry point) are linked into
    the DLLs or into the program; files of DLLs not shipped are left out."""
    into = {}
    for path, target in built.items():
        dll_target = owner(target, dll_targets.values())
        if dll_target is None:
            into[path] = None
        elif dll_target in shipped_targets:
            into[path] = shipped_targets[dll_target]
    return into


def used_parts(entries, into, scanner, shipped_targets):
    """[(entry, [the shipped DLLs that hold it])] for each attribution entry some shipped code
    uses. A static library says which DLL holds it through the Qt module that uses it."""
    modules = {t.lower(): d for t, d in shipped_targets.items()}
    parts = []
    for entry in entries:
        found = users(entry, into, scanner)
        if not found:
            continue
        dlls = {into[p] for p in found if into[p]}
        if not dlls and entry.get("QDocModule", "").startswith("qt"):
            dlls.add(modules.get(entry["QDocModule"][2:], "Qt's DLLs"))
        parts.append((entry, sorted(dlls)))
    return parts


def runtime_origin(dll, compiler):
    """(package, source package, version) of a runtime DLL the compiler has."""
    found = run(compiler, "-print-file-name=" + os.path.basename(dll)).strip()
    if not os.path.isabs(found):
        raise NoticeError(f"{dll} is neither Qt's nor the compiler's: no licence is known for it")
    return package_of(found)
