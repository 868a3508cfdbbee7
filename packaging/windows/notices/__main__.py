"""python3 -B -m notices QT_PREFIX COMPILER FOLDER (from packaging/windows): see __init__.py."""

import os
import shutil
import sys

from . import NoticeError, debian, qt_build, shipped, text
from .attribution import attributions
from .includes import Includes

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
# The recipe of Qt for Windows, quoted whole at the end of the notices.
RECIPE = [os.path.join(ROOT, "scripts", "build-qt-windows"),
          os.path.join(ROOT, "cmake", "mingw-w64-x86_64.cmake")]
LICENCES = "/usr/share/common-licenses"


def write_notices(qt, compiler, folder):
    version = debian.host_qt_version()
    qt_build.check_recipe(qt, RECIPE, version, debian.run(compiler, "-dumpfullversion").strip())
    source = debian.qt_source(version)
    qt_version = qt_build.qt_version(qt)
    dll_targets = qt_build.qt_dlls(qt)
    qt_shipped, runtime_dlls = shipped.folder_dlls(folder, dll_targets)
    shipped_targets = {dll_targets[os.path.basename(d)]: d for d in qt_shipped}
    into = shipped.compiled_into(qt_build.build_log(qt), dll_targets, shipped_targets)
    parts = shipped.used_parts(attributions(source), into, Includes(source), shipped_targets)
    runtime = [(d, *shipped.runtime_origin(d, compiler)) for d in runtime_dlls]

    out = [text.HEADING, text.file_list(qt_shipped, runtime, qt_version, parts),
           text.qt_section(source, qt_shipped, qt_version, version),
           text.entry_point_section(source)]
    out += [text.part_section(source, entry, dlls, qt_version) for entry, dlls in parts]
    out += [text.runtime_section(*r) for r in runtime]
    out.append(text.recipe_section(ROOT, RECIPE))
    with open(os.path.join(folder, "THIRD-PARTY-NOTICES.txt"), "w", encoding="utf-8") as f:
        f.write("".join(out))
    for name in ("LGPL-3", "GPL-3"):
        shutil.copyfile(os.path.join(LICENCES, name), os.path.join(folder, name + ".txt"))
    print(f"windows-notices: {len(parts)} parts of other projects in Qt, "
          f"{len(runtime)} runtime DLLs", file=sys.stderr)


def main(argv):
    try:
        if len(argv) != 3:
            raise NoticeError("usage: python3 -m notices QT_PREFIX COMPILER FOLDER")
        write_notices(*argv)
    except NoticeError as error:
        sys.exit(f"windows-notices: {error}")


main(sys.argv[1:])
