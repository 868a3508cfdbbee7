"""The installer: makensis run on the filled-in installer.nsi, with the program's files named one
by one in a fixed order (NSIS stores each file's time, which the stage has set)."""

import os
import shutil
import subprocess

from . import DownloadError
from .pe import clear_link_time
from .stage import entries


def nsis_string(text):
    """Text inside an NSIS string in double quotes; the names are ours, so anything NSIS would
    read otherwise is refused rather than escaped."""
    if any(c in text for c in '"$\r\n') or not text.isascii():
        raise DownloadError(f"a file name NSIS would misread: {text!r}")
    return text


def file_macros(root, folder):
    """The .nsh that the installer's script includes: INSTALL_FILES puts every file of
    root/folder in place under $INSTDIR, each folder's files after a SetOutPath to it;
    UNINSTALL_FILES deletes those files, then the folders, the deepest first. Source paths are
    relative to root, where makensis runs."""
    names = entries(os.path.join(root, folder))
    files = [n for n in names if not os.path.isdir(os.path.join(root, folder, n))]
    folders = [n for n in names if n not in files]
    install = ["!macro INSTALL_FILES"]
    for where in [""] + folders:
        here = [f for f in files if os.path.dirname(f) == where]
        if not here:
            continue
        install.append(f'  SetOutPath "$INSTDIR{nsis_path(where)}"')
        install += [f'  File "{nsis_string(folder)}/{nsis_string(f)}"' for f in here]
    install.append("!macroend")
    uninstall = ["!macro UNINSTALL_FILES"]
    uninstall += [f'  Delete "$INSTDIR{nsis_path(f)}"' for f in files]
    uninstall += [f'  RMDir "$INSTDIR{nsis_path(d)}"'
                  for d in sorted(folders, key=lambda d: (-d.count("/"), d))]
    uninstall.append("!macroend")
    return "\n".join(install + uninstall) + "\n"


def nsis_path(name):
    """A relative path as the end of a Windows path under $INSTDIR ("" for the folder itself)."""
    return "".join("\\" + nsis_string(part) for part in name.split("/") if part)


def makensis():
    found = shutil.which("makensis")
    if not found:
        raise DownloadError("makensis is missing (Debian's nsis package)")
    return found


def make_installer(nsi, root, files_nsh, wizard, out):
    """Runs makensis on the script nsi in the folder root, which holds the program's folder,
    files_nsh and the wizard picture; writes the installer to `out`. The last three are named
    relative to root, so that no path of the build machine reaches makensis but the script's and
    the icon's in it."""
    # The script and the file names are read as UTF-8, and the log written so, whatever the
    # locale.
    command = [makensis(), "-V2", "-NOCD", "-INPUTCHARSET", "UTF8", "-OUTPUTCHARSET", "UTF8",
               f"-DFILES={files_nsh}", f"-DWIZARD={wizard}", f"-DOUTFILE={out}", nsi]
    result = subprocess.run(command, cwd=root, capture_output=True, text=True)
    if result.returncode != 0 or not os.path.isfile(os.path.join(root, out)):
        raise DownloadError(f"makensis failed:\n{result.stdout}{result.stderr}")
    # makensis starts the installer with its own prebuilt program, which carries the time it was
    # linked. At start the installer checks its data, from NSIS's own header on, never the
    # program's headers before it (which is why signing may rewrite them): so that time can go
    # like ours. The uninstaller is written from the same program at install time.
    clear_link_time(os.path.join(root, out))
