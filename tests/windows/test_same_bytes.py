"""The Windows downloads made once more from the same build tree, as another person would make
them: in another folder, a few seconds later, under another umask, time zone and locale. Both
must be the same bytes as the first ones; and no PE file in them carries a link time.

Set by scripts/test: QUILLORN_BUILD (the windows build tree), QUILLORN_ZIP and
QUILLORN_INSTALLER (the downloads made first from it), PYTHONPATH (packaging/windows).
Building the whole tree twice and comparing is a step of the release.
"""

import filecmp
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

from downloads.pe import link_time

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_DOWNLOADS = os.path.join(os.path.dirname(os.path.dirname(HERE)), "packaging", "windows",
                              "make-downloads")


def required(name):
    value = os.environ.get(name)
    if not value or not os.path.exists(value):
        raise RuntimeError(f"set {name} (scripts/test does this)")
    return value


def zip_differences(first, second):
    """What differs between two ZIPs, entry by entry, for the failure's message."""
    with zipfile.ZipFile(first) as a, zipfile.ZipFile(second) as b:
        names_a, names_b = a.namelist(), b.namelist()
        if names_a != names_b:
            return f"entries {names_a} against {names_b}"
        found = []
        for x, y in zip(a.infolist(), b.infolist()):
            fields = [f for f in ("date_time", "external_attr", "compress_type", "extra", "CRC")
                      if getattr(x, f) != getattr(y, f)]
            if fields:
                found.append(f"{x.filename}: {', '.join(fields)}")
        return "; ".join(found) or "same entries, other bytes"


class SameBytes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.build = required("QUILLORN_BUILD")
        cls.zip = required("QUILLORN_ZIP")
        cls.installer = required("QUILLORN_INSTALLER")

    def test_made_again_elsewhere_later_under_another_umask_time_zone_and_locale(self):
        out = tempfile.mkdtemp(prefix="quillorn-downloads-again-")
        self.addCleanup(shutil.rmtree, out)
        time.sleep(2)  # a ZIP's times count in steps of two seconds
        env = dict(os.environ, TZ="XST-13:45", LC_ALL="C.UTF-8", LANG="C.UTF-8")
        result = subprocess.run(["bash", "-c", 'umask 077 && exec "$0" "$@"', MAKE_DOWNLOADS,
                                 self.build, out], env=env, capture_output=True, text=True,
                                timeout=900)
        self.assertEqual(result.returncode, 0, result.stderr)
        again_zip = os.path.join(out, os.path.basename(self.zip))
        again_installer = os.path.join(out, os.path.basename(self.installer))
        hint = "\n(diffoscope {} {} shows all)"
        self.assertTrue(filecmp.cmp(self.zip, again_zip, shallow=False),
                        zip_differences(self.zip, again_zip) + hint.format(self.zip, again_zip))
        self.assertTrue(filecmp.cmp(self.installer, again_installer, shallow=False),
                        "the installers differ" + hint.format(self.installer, again_installer))

    def test_no_pe_file_carries_a_link_time(self):
        stamped = []
        with zipfile.ZipFile(self.zip) as package:
            names = [n for n in package.namelist() if n.lower().endswith((".exe", ".dll"))]
            self.assertGreater(len(names), 5)
            for name in names:
                if link_time(package.read(name)):
                    stamped.append(name)
        with open(self.installer, "rb") as f:
            if link_time(f.read(4096)):
                stamped.append(os.path.basename(self.installer))
        self.assertEqual(stamped, [])


if __name__ == "__main__":
    unittest.main()
