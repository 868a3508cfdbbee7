"""What Qt's build for Windows says of itself: which source file its log shows compiled into
which target, which DLL each target is, its version, and whether this clone's recipe made it."""

import glob
import hashlib
import os
import re

from . import NoticeError

COMPILED = re.compile(r"Building \w+ object (\S+?)/CMakeFiles/([^/]+)\.dir/(\S+)\.obj$")


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def compiled_files(log):
    """{source file relative to Qt's source: target} from the lines of a Ninja build log."""
    built = {}
    for line in log.splitlines():
        match = COMPILED.search(line)
        if match:
            folder, target, rest = match.groups()
            # CMake names an object of a file outside the target's folder with "__" for "..".
            path = os.path.normpath(os.path.join(folder, rest.replace("__/", "../")))
            built[path] = target
    return built


def build_log(qt):
    """compiled_files() of the log that scripts/build-qt-windows keeps beside its install."""
    log = os.path.join(qt, "build.log")
    if not os.path.isfile(log):
        raise NoticeError(f"{log} is missing: the notices need the log that "
                          "scripts/build-qt-windows keeps")
    built = compiled_files(read(log))
    if not built:
        raise NoticeError(f"{log} names no compiled file")
    return built


def imported_dlls(text):
    """{DLL file name: Qt's CMake target} from one of Qt's *Targets-release.cmake files."""
    dlls = {}
    for target, location in re.findall(
            r'set_target_properties\(Qt6::(\w+) PROPERTIES.*?IMPORTED_LOCATION_RELEASE '
            r'"([^"]+)"', text, re.S):
        if location.lower().endswith(".dll"):
            dlls[os.path.basename(location)] = target
    return dlls


def qt_dlls(qt):
    """{DLL file name: Qt's CMake target} for each DLL Qt installed."""
    dlls = {}
    for path in sorted(glob.glob(os.path.join(qt, "lib", "cmake", "*",
                                              "*Targets-release.cmake"))):
        dlls.update(imported_dlls(read(path)))
    return dlls


def owner(target, dll_targets):
    """The DLL target a build target belongs to (Gui for Gui_resources_1), else None."""
    for dll_target in sorted(dll_targets):
        if target == dll_target or target.startswith(dll_target + "_"):
            return dll_target
    return None


def qt_version(qt):
    text = read(os.path.join(qt, "lib", "cmake", "Qt6", "Qt6ConfigVersionImpl.cmake"))
    match = re.search(r'set\(PACKAGE_VERSION "([^"]+)"\)', text)
    if not match:
        raise NoticeError("Qt's version is not in its CMake files")
    return match.group(1)


def recipe_key(recipe, version, compiler_version):
    """The KEY of qt-windows-KEY, as scripts/build-qt-windows works it out: a hash of the recipe's
    files, the Qt version and the compiler's."""
    return hashlib.sha256(recipe + f"{version} {compiler_version}\n".encode()).hexdigest()[:16]


def check_recipe(qt, recipe_files, version, compiler_version):
    """The notices quote the recipe; it must be the one that built this Qt."""
    recipe = b""
    for path in recipe_files:
        with open(path, "rb") as f:
            recipe += f.read()
    key = recipe_key(recipe, version, compiler_version)
    if os.path.basename(os.path.normpath(qt)) != "qt-windows-" + key:
        raise NoticeError(f"{qt} was not built by this clone's scripts/build-qt-windows (its "
                          f"install would be qt-windows-{key}): build Qt with it, and configure "
                          "against that")
