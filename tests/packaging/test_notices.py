"""The readers behind the Windows notices (packaging/windows/notices): Debian's copyright files,
the #if/#include scanner, Qt's build log and CMake files, qt_attribution.json, and the key of
the Qt recipe.

    cd tests/packaging
    PYTHONPATH=../../packaging/windows python3 -B -m unittest -v test_notices
"""

import json
import os
import subprocess
import tempfile
import textwrap
import unittest

from notices import NoticeError, deb822, qt_build
from notices.attribution import attributions, users
from notices.includes import Includes, includes
from notices.text import winpthreads_section


def write_tree(root, files):
    """Writes {relative path: text} under root."""
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(text))


class TempTree(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="quillorn-notices-")
        self.addCleanup(folder.cleanup)
        self.root = folder.name


class Deb822(unittest.TestCase):
    COPYRIGHT = textwrap.dedent("""\
        Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
        Upstream-Name: qtbase

        Files: *
        Copyright: 2015-2022 The Qt Company Ltd.
                   2008 Someone Else
        License: LGPL-3
        # a comment line, not a field

        Files: src/3rdparty/zlib/*
        Copyright: 1995-2022 Jean-loup Gailly and Mark Adler
        License: Zlib
         The terms,
         .
         over two paragraphs.
        \t
        License: Expat
         Permission is hereby granted.
        """)

    def test_paragraphs_fields_and_continuations(self):
        found = deb822.paragraphs(self.COPYRIGHT)
        self.assertEqual([p.get("Files") for p in found],
                         [None, "*", "src/3rdparty/zlib/*", None])
        # A value's colon stays in the value; a comment line is no field.
        self.assertEqual(found[0]["Format"],
                         "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertEqual(sorted(found[1]), ["Copyright", "Files", "License"])
        self.assertEqual(found[1]["Copyright"],
                         "2015-2022 The Qt Company Ltd.\n           2008 Someone Else")
        # A line of blanks between paragraphs parts them like an empty one.
        self.assertEqual(found[2]["License"], "Zlib\n The terms,\n .\n over two paragraphs.")
        self.assertEqual(found[3], {"License": "Expat\n Permission is hereby granted."})

    def test_field_text(self):
        for value, text in (
                ("2015 Qt", "2015 Qt"),
                ("Zlib\n The terms,\n .\n over two.", "Zlib\nThe terms,\n\nover two."),
                ("\n  first\n  second  \n", "first\nsecond")):
            with self.subTest(value=value):
                self.assertEqual(deb822.field_text(value), text)

    def test_winpthreads_section_takes_the_runtime_paragraphs_and_their_licences(self):
        copyright = textwrap.dedent("""\
            Files: *
            Copyright: 2009 MinGW-w64 project
            License: ZPL-2.1

            Files: mingw-w64-libraries/winpthreads/src/*
            Copyright: 2011 Kai Tietz
            License: Expat

            Files: mingw-w64-libraries/winpthreads/tests/*
            Copyright: 2000 Tests Holder
            License: GPL-2

            Files: mingw-w64-tools/widl/*
            Copyright: 2002 Widl Holder
            License: LGPL-2.1

            License: ZPL-2.1
             Zope Public License terms.

            License: Expat
             Expat terms.
            """)
        section = winpthreads_section("libwinpthread-1.dll", "mingw-w64", "10.0.0-3",
                                      "copyright", copyright)
        self.assertIn("In: libwinpthread-1.dll\nVersion: 10.0.0-3 (Debian's mingw-w64)", section)
        self.assertIn("Files: *\nCopyright: 2009 MinGW-w64 project\nLicence: ZPL-2.1\n"
                      "    Zope Public License terms.", section)
        self.assertIn("Files: mingw-w64-libraries/winpthreads/src/*\nCopyright: 2011 Kai Tietz\n"
                      "Licence: Expat\n    Expat terms.", section)
        for left_out in ("Tests Holder", "Widl Holder"):
            self.assertNotIn(left_out, section)
        with self.assertRaises(NoticeError):
            winpthreads_section("libwinpthread-1.dll", "mingw-w64", "1", "copyright",
                                "Files: tools/*\nCopyright: x\nLicence: y\n")


class IncludeScanner(unittest.TestCase):
    def test_includes_outside_blocks_for_other_systems(self):
        cases = (
            ("plain, both forms", '#include <zlib.h>\n#include "qfoo_p.h"\n',
             ["zlib.h", "qfoo_p.h"]),
            ("spaced directive", '  #  include "a.h"\n', ["a.h"]),
            ("a macro include is no name", "#include QT_HEADER\n", []),
            ("#ifdef of another system", '#ifdef Q_OS_UNIX\n#include "unix.h"\n#endif\n'
             '#include "after.h"\n', ["after.h"]),
            ("#if defined(...) with a comment", '#if defined(Q_OS_MACOS) // Apple only\n'
             '#include "mac.h"\n#endif\n', []),
            ("#if defined X without brackets", '#if defined Q_OS_LINUX\n#include "l.h"\n#endif\n',
             []),
            ("its #else is compiled", '#ifdef Q_OS_DARWIN\n#include "mac.h"\n#else\n'
             '#include "win.h"\n#endif\n', ["win.h"]),
            ("its #elif is compiled", '#if defined(Q_OS_WASM)\n#include "w.h"\n'
             '#elif defined(Q_OS_WIN)\n#include "win.h"\n#endif\n', ["win.h"]),
            ("Windows and unknown conditions are compiled", '#ifdef Q_OS_WIN\n#include "a.h"\n'
             '#endif\n#if QT_CONFIG(png)\n#include "b.h"\n#endif\n'
             '#ifndef Q_OS_UNIX\n#include "c.h"\n#endif\n', ["a.h", "b.h", "c.h"]),
            ("a condition of two terms is compiled",
             '#if defined(Q_OS_UNIX) && !defined(Q_OS_WASM)\n#include "u.h"\n#endif\n', ["u.h"]),
            ("nested in a dead block stays dead", '#ifdef Q_OS_IOS\n#ifdef Q_OS_WIN\n'
             '#include "x.h"\n#endif\n#include "y.h"\n#endif\n#include "z.h"\n', ["z.h"]),
            ("stray #endif and #else", '#endif\n#else\n#include "a.h"\n', ["a.h"]),
        )
        for name, text, names in cases:
            with self.subTest(name):
                self.assertEqual(includes(text), names)


class IncludeGraph(TempTree):
    def setUp(self):
        super().setUp()
        write_tree(self.root, {
            "src/corelib/a.cpp": '#include "a.h"\n#include <zlib.h>\n#include "tools/deep.h"\n'
                                 '#include "generated_p.h"\n',
            "src/corelib/a.h": '#include "b.h"\n',
            "src/corelib/b.h": '#include "a.h"\n',  # a cycle
            "src/3rdparty/zlib/zlib.h": "",
            "src/3rdparty/other/zlib.h": "",  # the same name twice: unresolved
            "src/3rdparty/tools/deep.h": '#include "leaf.h"\n',
            "src/3rdparty/tools/leaf.h": "",
        })
        self.graph = Includes(self.root)

    def test_read_by_follows_includes_through_cycles_and_path_ends(self):
        self.assertEqual(self.graph.read_by("src/corelib/a.cpp"), {
            "src/corelib/a.cpp", "src/corelib/a.h", "src/corelib/b.h",
            "src/3rdparty/tools/deep.h", "src/3rdparty/tools/leaf.h"})
        # A header reached first keeps its own full answer.
        self.assertEqual(self.graph.read_by("src/corelib/b.h"),
                         {"src/corelib/b.h", "src/corelib/a.h"})

    def test_resolve(self):
        for name, near, found in (
                ("a.h", "src/corelib", "src/corelib/a.h"),
                ("../3rdparty/zlib/zlib.h", "src/corelib", "src/3rdparty/zlib/zlib.h"),
                ("tools/leaf.h", "src/corelib", "src/3rdparty/tools/leaf.h"),
                ("zlib.h", "src/corelib", None),
                ("missing.h", "src/corelib", None)):
            with self.subTest(name=name):
                self.assertEqual(self.graph.resolve(name, near), found)


class BuildLog(TempTree):
    LOG = textwrap.dedent("""\
        -- Configuring done
        [1/920] Building C object src/3rdparty/zlib/CMakeFiles/BundledZLIB.dir/adler32.c.obj
        [2/920] Building CXX object src/corelib/CMakeFiles/Core.dir/kernel/qobject.cpp.obj
        [3/920] Building CXX object src/gui/CMakeFiles/Gui.dir/__/3rdparty/md4c/md4c.c.obj
        [4/920] Building CXX object src/gui/CMakeFiles/Gui_resources_1.dir/.rcc/qrc_gui.cpp.obj
        [5/920] Linking CXX shared library bin/Qt6Core.dll
        [6/920] Building CXX object src/corelib/CMakeFiles/Core.dir/kernel/qobject.cpp.obj.d
        FAILED: src/widgets/CMakeFiles/Widgets.dir/kernel/qwidget.cpp.obj
        """)

    def test_compiled_files(self):
        self.assertEqual(qt_build.compiled_files(self.LOG), {
            "src/3rdparty/zlib/adler32.c": "BundledZLIB",
            "src/corelib/kernel/qobject.cpp": "Core",
            "src/3rdparty/md4c/md4c.c": "Gui",
            "src/gui/.rcc/qrc_gui.cpp": "Gui_resources_1",
        })

    def test_build_log_missing_or_empty(self):
        with self.assertRaisesRegex(NoticeError, "build.log is missing"):
            qt_build.build_log(self.root)
        write_tree(self.root, {"build.log": "-- Configuring done\n"})
        with self.assertRaisesRegex(NoticeError, "names no compiled file"):
            qt_build.build_log(self.root)

    def test_dlls_from_qts_cmake_files(self):
        write_tree(self.root, {
            "lib/cmake/Qt6Core/Qt6CoreTargets-release.cmake": """\
                set_property(TARGET Qt6::Core APPEND PROPERTY IMPORTED_CONFIGURATIONS RELEASE)
                set_target_properties(Qt6::Core PROPERTIES
                  IMPORTED_IMPLIB_RELEASE "${_IMPORT_PREFIX}/lib/libQt6Core.a"
                  IMPORTED_LOCATION_RELEASE "${_IMPORT_PREFIX}/bin/Qt6Core.dll"
                  )
                set_target_properties(Qt6::EntryPointImplementation PROPERTIES
                  IMPORTED_LOCATION_RELEASE "${_IMPORT_PREFIX}/lib/libQt6EntryPoint.a"
                  )
                """,
            "lib/cmake/Qt6Gui/Qt6QWindowsIntegrationPluginTargets-release.cmake": """\
                set_target_properties(Qt6::QWindowsIntegrationPlugin PROPERTIES
                  IMPORTED_LOCATION_RELEASE "${_IMPORT_PREFIX}/plugins/platforms/qwindows.dll"
                  )
                """,
            "lib/cmake/Qt6Gui/Qt6GuiTargets-debug.cmake": """\
                set_target_properties(Qt6::Gui PROPERTIES
                  IMPORTED_LOCATION_DEBUG "${_IMPORT_PREFIX}/bin/Qt6Guid.dll"
                  )
                """,
        })
        self.assertEqual(qt_build.qt_dlls(self.root), {
            "Qt6Core.dll": "Core", "qwindows.dll": "QWindowsIntegrationPlugin"})

    def test_owner(self):
        owners = {"Core", "Gui", "QWindowsIntegrationPlugin"}
        for target, found in (("Core", "Core"), ("Gui_resources_1", "Gui"),
                              ("GuiPrivate", None), ("BundledZLIB", None),
                              ("QWindowsIntegrationPlugin_init", "QWindowsIntegrationPlugin")):
            with self.subTest(target=target):
                self.assertEqual(qt_build.owner(target, owners), found)

    def test_qt_version(self):
        write_tree(self.root, {"lib/cmake/Qt6/Qt6ConfigVersionImpl.cmake":
                               'set(PACKAGE_VERSION "6.4.2")\n'})
        self.assertEqual(qt_build.qt_version(self.root), "6.4.2")


class RecipeKey(TempTree):
    def test_key_is_the_one_build_qt_windows_names_its_install_by(self):
        script, toolchain = os.path.join(self.root, "script"), os.path.join(self.root, "tc")
        write_tree(self.root, {"script": "#!/bin/sh\necho build\n", "tc": "set(X 1)\n"})
        version, compiler = "6.4.2+dfsg-10", "12-posix"
        # The same pipeline as scripts/build-qt-windows.
        shell = subprocess.run(
            ["bash", "-c", '(cat "$1" "$2"; echo "$3 $4") | sha256sum | cut -c1-16', "-",
             script, toolchain, version, compiler],
            capture_output=True, text=True, check=True).stdout.strip()
        qt = os.path.join(self.root, "qt-windows-" + shell)
        qt_build.check_recipe(qt, [script, toolchain], version, compiler)
        with self.assertRaisesRegex(NoticeError, "would be qt-windows-" + shell):
            qt_build.check_recipe(os.path.join(self.root, "qt-windows-" + "0" * 16),
                                  [script, toolchain], version, compiler)
        for changed in ((version + "~1", compiler), (version, "13-posix")):
            with self.subTest(changed=changed), self.assertRaises(NoticeError):
                qt_build.check_recipe(qt, [script, toolchain], *changed)


class Attributions(TempTree):
    def setUp(self):
        super().setUp()
        write_tree(self.root, {
            # A list of entries, a raw line break in a string, a repeated key (the last counts).
            "src/3rdparty/zlib/qt_attribution.json": json.dumps([
                {"Name": "zlib", "Files": "adler32.c zlib.h", "License": "Zlib"},
                {"Name": "not used", "Files": "contrib.c"}]).replace(
                    '"Zlib"', '"Zlib\nlicence", "License": "Zlib"'),
            # One entry, for its whole folder.
            "src/corelib/tools/qt_attribution.json": json.dumps({"Name": "SipHash"}),
            "src/3rdparty/zlib/adler32.c": "",
            "src/3rdparty/zlib/zlib.h": "",
            "src/3rdparty/zlib/contrib.c": "",
            "src/corelib/tools/qhash.cpp": "",
            "src/corelib/tools/qhash.h": "",
            "src/corelib/tools/qlist_p.h": "",
            "src/corelib/io/qfile.cpp": '#include "../../3rdparty/zlib/zlib.h"\n',
            "src/corelib/io/qdir.cpp": '#include "../tools/qhash.h"\n'
                                       '#include "../tools/qlist_p.h"\n',
            "src/corelib/io/qbuffer.cpp": '#include "../tools/qhash.cpp"\n',
        })
        self.entries = {e["Name"]: e for e in attributions(self.root)}

    def test_attributions(self):
        self.assertEqual(sorted(self.entries), ["SipHash", "not used", "zlib"])
        self.assertEqual(self.entries["zlib"]["License"], "Zlib")
        self.assertEqual(self.entries["zlib"]["folder"], "src/3rdparty/zlib")
        self.assertEqual(self.entries["SipHash"]["folder"], "src/corelib/tools")

    def test_users(self):
        built = ["src/3rdparty/zlib/adler32.c", "src/corelib/io/qfile.cpp",
                 "src/corelib/io/qdir.cpp", "src/corelib/io/qbuffer.cpp",
                 "src/corelib/tools/qhash.cpp"]
        scanner = Includes(self.root)
        for name, found in (
                # Its own file, and a file that includes one of its files, even a header.
                ("zlib", {"src/3rdparty/zlib/adler32.c", "src/corelib/io/qfile.cpp"}),
                # A folder's entry: its own compiled file and a file including its code, but not
                # one that includes only its headers.
                ("SipHash", {"src/corelib/tools/qhash.cpp", "src/corelib/io/qbuffer.cpp"}),
                ("not used", set())):
            with self.subTest(name):
                self.assertEqual(users(self.entries[name], built, scanner), found)


if __name__ == "__main__":
    unittest.main()
