"""The program's folder as the downloads hold it: installed from the build tree, then every
file and folder given one time and a mode that does not depend on the umask."""

import os
import subprocess

from . import DownloadError
from .pe import link_time_of

PE_SUFFIXES = (".exe", ".dll")


def source_date_epoch(source):
    """SOURCE_DATE_EPOCH, else the time of the commit the source is at."""
    value = os.environ.get("SOURCE_DATE_EPOCH")
    where = "SOURCE_DATE_EPOCH"
    if value is None:
        where = f"the time of {source}'s commit"
        try:
            value = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"],
                                   capture_output=True, text=True, check=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError) as error:
            raise DownloadError("SOURCE_DATE_EPOCH is not set, and git cannot say when the "
                                f"source's commit was made: {error}") from None
    if not value.isdigit():
        raise DownloadError(f"{where} is no number of seconds: {value!r}")
    epoch = int(value)
    if epoch < 315532800:
        raise DownloadError(f"{where} lies before 1980, which a ZIP cannot hold: {value}")
    return epoch


def install(build, folder):
    """cmake --install of the build tree into an empty folder, stripped. binutils' strip writes
    the time it runs into a PE header, or SOURCE_DATE_EPOCH when that is set: 0 here, which is
    what the linker writes with --no-insert-timestamp."""
    if os.path.lexists(folder):
        raise DownloadError(f"{folder} is in the way")
    env = dict(os.environ, SOURCE_DATE_EPOCH="0")
    result = subprocess.run(["cmake", "--install", build, "--prefix", folder, "--strip"],
                            capture_output=True, text=True, env=env)
    if result.returncode != 0:
        raise DownloadError(f"cmake --install {build} failed:\n{result.stdout}{result.stderr}")


def entries(folder):
    """Every folder and file under the folder, by its path relative to it with "/", sorted
    (a folder comes before what it holds)."""
    found = []
    for top, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(top, name)
            if os.path.islink(path):
                raise DownloadError(f"{path} is a symbolic link, which Windows would not see")
            found.append(os.path.relpath(path, folder).replace(os.sep, "/"))
    return sorted(found)


def mode_of(path):
    """The mode the downloads give: folders and programs 755, other files 644."""
    if os.path.isdir(path):
        return 0o755
    return 0o755 if path.lower().endswith(PE_SUFFIXES) else 0o644


def settle(folder, epoch):
    """Gives every file and folder under the folder (and the folder) its mode and the time."""
    for name in entries(folder) + ["."]:
        path = os.path.join(folder, name)
        os.chmod(path, mode_of(path))
        os.utime(path, (epoch, epoch))


def check_link_times(folder):
    """Every PE file under the folder carries no link time."""
    stamped = []
    for name in entries(folder):
        if name.lower().endswith(PE_SUFFIXES):
            try:
                stamp = link_time_of(os.path.join(folder, name))
            except DownloadError as error:
                raise DownloadError(f"{name}: {error}") from None
            if stamp:
                stamped.append(f"{name} ({stamp:#x})")
    if stamped:
        raise DownloadError("a link time in " + ", ".join(stamped))
