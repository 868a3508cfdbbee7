"""Writes the licences of what a Windows install folder ships beside our program:
THIRD-PARTY-NOTICES.txt, LGPL-3.txt and GPL-3.txt.

    cd packaging/windows && python3 -B -m notices QT_PREFIX COMPILER FOLDER

QT_PREFIX is a Qt made by scripts/build-qt-windows, COMPILER the MinGW-w64 C++ compiler, FOLDER
the installed program with its DLLs. Each DLL in FOLDER is one of Qt's (told by Qt's CMake files)
or one of the compiler's runtime (told by dpkg); any other is an error, so that nothing is
shipped without its notice.

The parts of other projects inside Qt's DLLs are read from the qt_attribution.json files of the
qt6-base source that build-qt-windows builds: an entry is listed when Qt's build (its log, kept in
QT_PREFIX) compiled one of its files into a shipped DLL, or compiled a file that #includes one.
That source is fetched once per version with apt-get source, into
${QUILLORN_CACHE:-~/.cache/quillorn}/qt6-base-source-VERSION.

The modules: deb822 (Debian's copyright files), includes (the #if/#include scanner),
qt_build (what Qt's build log and CMake files say), attribution (qt_attribution.json and who
uses an entry), debian (dpkg and apt-get), text (the sections of the notices).
"""


class NoticeError(Exception):
    """Why the notices cannot be written; main() prints it after "windows-notices: "."""
