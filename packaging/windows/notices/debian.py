"""What the notices ask of Debian: the host Qt's version, Qt's source (apt-get source, fetched
once per version into a cache), and which package a file came from (dpkg)."""

import fcntl
import glob
import os
import shutil
import subprocess
import sys
import tempfile

from . import NoticeError


def run(*args, **kwargs):
    try:
        return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs).stdout
    except subprocess.CalledProcessError as error:
        raise NoticeError(f"{' '.join(args)} failed:\n{error.stderr}") from None


def host_qt_version():
    """The host's Qt, as scripts/build-qt-windows takes it (another architecture's may be there
    too)."""
    arch = run("dpkg", "--print-architecture").strip()
    return run("dpkg-query", "-W", "-f=${Version}", "qt6-base-dev:" + arch)


def qt_source(version):
    """Debian's qt6-base source of `version`, unpacked (with Debian's patches) into the cache."""
    cache = os.environ.get("QUILLORN_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "quillorn")
    folder = os.path.join(cache, "qt6-base-source-" + version)
    if os.path.isfile(os.path.join(folder, ".complete")):
        return folder
    os.makedirs(cache, exist_ok=True)
    with open(folder + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)  # another run fetching the same source goes first
        if not os.path.isfile(os.path.join(folder, ".complete")):
            print(f"windows-notices: fetching qt6-base {version} source into {folder}",
                  file=sys.stderr)
            shutil.rmtree(folder, ignore_errors=True)
            with tempfile.TemporaryDirectory(dir=cache) as fetch:
                result = subprocess.run(["apt-get", "source", "-qq", "--only-source",
                                         "qt6-base=" + version], cwd=fetch,
                                        capture_output=True, text=True)
                if result.returncode != 0:
                    raise NoticeError(f"apt-get source qt6-base={version} failed (is there a "
                                      f"deb-src entry? scripts/setup adds one):\n{result.stderr}")
                unpacked = [d for d in glob.glob(os.path.join(fetch, "qt6-base-*"))
                            if os.path.isdir(d)]
                if len(unpacked) != 1:
                    raise NoticeError("apt-get source left no single qt6-base folder")
                # What the notices read: the code, Qt's licence texts, Debian's copyright file.
                for name in os.listdir(unpacked[0]):
                    if name not in ("src", "LICENSES", "debian"):
                        path = os.path.join(unpacked[0], name)
                        shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
                os.rename(unpacked[0], folder)
            open(os.path.join(folder, ".complete"), "w").close()
    return folder


def package_of(path):
    """The Debian package that installed a file, with its source package and version."""
    package = run("dpkg", "-S", os.path.realpath(path)).split(":")[0]
    source, version = run("dpkg-query", "-W", "-f=${source:Package} ${Version}",
                          package).split()
    return package, source, version
