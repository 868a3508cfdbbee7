"""make-downloads BUILD_TREE OUT_FOLDER (packaging/windows/make-downloads): see __init__.py."""

import json
import os
import shutil
import sys

from . import DownloadError, archive, installer, stage
from .bitmap import wizard_bitmap


def settings(build):
    """What the tree's configure step wrote for this command (packaging/windows/downloads.cmake)."""
    path = os.path.join(build, "packaging", "windows", "downloads.json")
    try:
        with open(path, encoding="utf-8") as f:
            found = json.load(f)
    except OSError:
        raise DownloadError(f"{build} is no Windows build tree: it has no {path} "
                            "(configure it with the windows preset)") from None
    found["nsi"] = os.path.join(os.path.dirname(path), "installer.nsi")
    return found


def make_downloads(build, out):
    build, out = os.path.abspath(build), os.path.abspath(out)
    names = settings(build)
    epoch = stage.source_date_epoch(names["source"])
    work = os.path.join(build, "packaging", "windows", "stage")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    folder = names["folder"]
    stage.install(build, os.path.join(work, folder))
    stage.check_link_times(os.path.join(work, folder))
    stage.settle(os.path.join(work, folder), epoch)

    archive.write_zip(work, folder, os.path.join(work, names["zip"]), epoch)
    with open(os.path.join(names["source"], "resources", "quillorn.ico"), "rb") as f:
        icon = f.read()
    with open(os.path.join(work, "wizard.bmp"), "wb") as f:
        f.write(wizard_bitmap(icon))
    with open(os.path.join(work, "files.nsh"), "w", encoding="utf-8") as f:
        f.write(installer.file_macros(work, folder))
    # makensis copies the time of the files it is given into the installer: the wizard's picture
    # and the file list bear the commit's time like everything else in it.
    for name in ("wizard.bmp", "files.nsh"):
        os.utime(os.path.join(work, name), (epoch, epoch))
    installer.make_installer(names["nsi"], work, "files.nsh", "wizard.bmp", names["installer"])

    os.makedirs(out, exist_ok=True)
    for name in (names["zip"], names["installer"]):
        os.utime(os.path.join(work, name), (epoch, epoch))
        shutil.move(os.path.join(work, name), os.path.join(out, name))
        print(os.path.join(out, name))


def main(argv):
    try:
        if len(argv) != 2:
            raise DownloadError("usage: make-downloads BUILD_TREE OUT_FOLDER")
        make_downloads(*argv)
    except DownloadError as error:
        sys.exit(f"make-downloads: {error}")


main(sys.argv[1:])
