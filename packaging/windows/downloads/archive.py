"""The ZIP: one folder, its entries in path order, every one with the same time and a mode that
does not depend on the umask, compressed the same way each time."""

import os
import time
import zipfile

from .stage import entries, mode_of

# MS-DOS's attribute of a folder, which Windows' own unzipping reads.
DOS_DIRECTORY = 0x10


def write_zip(root, folder, out, epoch):
    """Writes root/folder, the folder itself included, into the ZIP `out` under its own name."""
    when = time.gmtime(epoch)[:6]
    with zipfile.ZipFile(out, "w") as package:
        for name in [""] + entries(os.path.join(root, folder)):
            path = os.path.join(root, folder, name)
            is_folder = os.path.isdir(path)
            info = zipfile.ZipInfo(f"{folder}/{name}" + ("/" if is_folder and name else ""),
                                   date_time=when)
            info.create_system = 3  # Unix: the mode below is read
            info.external_attr = mode_of(path) << 16 | (DOS_DIRECTORY if is_folder else 0)
            if is_folder:
                package.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as f:
                    package.writestr(info, f.read(), compresslevel=9)
