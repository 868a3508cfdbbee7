"""Makes the Windows downloads from a build tree of the windows preset: the ZIP of the program's
folder and the installer of the same files, the same bytes whenever the same commit is built.

    packaging/windows/make-downloads BUILD_TREE OUT_FOLDER

The folder is what `cmake --install BUILD_TREE --strip` puts in place. Every file and folder in
both downloads carries one time, SOURCE_DATE_EPOCH (else the commit's time, from git), and they
are listed in a fixed order; no PE file may carry a link time.

The modules: stage (the installed folder, its times and modes), pe (a PE file's link time),
archive (the ZIP), bitmap (the installer's wizard picture, from the program's icon), installer
(makensis).
"""


class DownloadError(Exception):
    """Why the downloads cannot be made; main() prints it after "make-downloads: "."""
