"""The release folder that scripts/release writes, checked as someone who downloads it checks it,
and the same folder built a second time from the same commit, compared byte for byte.

    QUILLORN_RELEASE=out/quillorn-0.1.0 QUILLORN_REBUILD=/tmp/again/out \\
    QUILLORN_BUILD_FOLDERS="$PWD:/tmp/again/quillorn" SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) \\
    python3 -B -m unittest -v test_release

QUILLORN_RELEASE is the folder, QUILLORN_REBUILD the second build's, QUILLORN_BUILD_FOLDERS the
folders (separated by ':') that the builds ran in, none of which a download may name, and
SOURCE_DATE_EPOCH the commit's time, which every time in the Debian packages must be. When the
two folders differ, diffoscope's report of each differing download is part of the failure.
"""

import hashlib
import io
import os
import re
import subprocess
import tarfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.dirname(os.path.dirname(HERE))

# diffoscope's text report is cut beyond this many bytes, so that a log stays readable.
REPORT_LIMIT = 2_000_000


def setting(name):
    value = os.environ.get(name)
    if not value:
        raise RuntimeError(f"set {name} (scripts/test does this)")
    return value


def latest_changelog_entry():
    """The first entry of CHANGELOG, from its heading line to its trailer line, and its version."""
    with open(os.path.join(SOURCE_ROOT, "CHANGELOG"), encoding="utf-8") as f:
        text = f.read()
    end = re.search(r"^ -- .*\n", text, re.MULTILINE)
    entry = text[:end.end()]
    version = re.match(r"quillorn \(([^)]+)\) ", entry).group(1)
    return entry, version


def read_sums(folder):
    """SHA256SUMS as (name, hash) pairs in its order; every line in sha256sum's own form."""
    with open(os.path.join(folder, "SHA256SUMS"), encoding="utf-8") as f:
        lines = f.read().splitlines()
    pairs = []
    for line in lines:
        match = re.fullmatch(r"([0-9a-f]{64})  ([^/\s]+)", line)
        if not match:
            raise AssertionError(f"not a line of sha256sum: {line!r}")
        pairs.append((match.group(2), match.group(1)))
    return pairs


def ar_members(data):
    """The members of an ar archive (a .deb): (name, time, uid, gid, mode, bytes) each."""
    if not data.startswith(b"!<arch>\n"):
        raise AssertionError("not an ar archive")
    members, at = [], 8
    while at < len(data):
        header = data[at:at + 60]
        if header[58:60] != b"`\n":
            raise AssertionError(f"bad ar header at byte {at}")
        size = int(header[48:58])
        members.append((header[:16].decode().strip().rstrip("/"), int(header[16:28]),
                        int(header[28:34]), int(header[34:40]), int(header[40:48], 8),
                        data[at + 60:at + 60 + size]))
        at += 60 + size + size % 2
    return members


def deb_files(deb):
    """Every regular file of a .deb's data part, as (name, bytes)."""
    data = next(m[5] for m in ar_members(deb) if m[0].startswith("data.tar"))
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        return [(m.name, tar.extractfile(m).read()) for m in tar if m.isfile()]


def zip_files(archive):
    with zipfile.ZipFile(io.BytesIO(archive)) as z:
        return [(i.filename, z.read(i)) for i in z.infolist() if not i.is_dir()]


class ReleaseFolder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = setting("QUILLORN_RELEASE")
        cls.entry, cls.version = latest_changelog_entry()

    def read(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def debs(self):
        return [name for name, _ in read_sums(self.folder) if name.endswith(".deb")]

    def test_sums_list_every_download_and_each_checks(self):
        v = self.version
        names = [name for name, _ in read_sums(self.folder)]
        self.assertEqual(sorted(names), sorted([
            f"quillorn_{v}_amd64.deb", f"quillorn_{v}_arm64.deb",
            f"quillorn-{v}-windows-x64.zip", f"quillorn-{v}-windows-x64-setup.exe",
            f"quillorn-{v}-changelog.txt"]))
        self.assertEqual(sorted(os.listdir(self.folder)), sorted(names + ["SHA256SUMS"]))
        # As the README tells users to check, in the folder.
        checked = subprocess.run(["sha256sum", "--check", "--strict", "SHA256SUMS"],
                                 cwd=self.folder, capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_changelog_file_is_the_versions_entry_as_written(self):
        text = self.read(f"quillorn-{self.version}-changelog.txt").decode("utf-8")
        self.assertEqual(text, self.entry)
        headings = [line for line in text.splitlines() if line and not line.startswith(" ")]
        self.assertEqual(headings, [text.splitlines()[0]])

    def test_debian_packages_hold_the_commits_time_and_root_in_a_fixed_order(self):
        epoch = int(setting("SOURCE_DATE_EPOCH"))
        for deb in self.debs():
            for name, mtime, uid, gid, mode, data in ar_members(self.read(deb)):
                with self.subTest(deb=deb, member=name):
                    self.assertEqual((mtime, uid, gid, mode), (epoch, 0, 0, 0o100644))
                    if data[:2] == b"\x1f\x8b":
                        # gzip's own time: none, or the commit's.
                        self.assertIn(int.from_bytes(data[4:8], "little"), (0, epoch))
                    if not name.startswith(("control.tar", "data.tar")):
                        continue
                    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
                        entries = tar.getmembers()
                    if name.startswith("data.tar"):
                        # The installed files by name, not in the order the disk lists them.
                        self.assertEqual([e.name for e in entries],
                                         sorted(e.name for e in entries))
                    for e in entries:
                        self.assertEqual((e.name, e.mtime, e.uid, e.gid, e.uname, e.gname),
                                         (e.name, epoch, 0, 0, "root", "root"))
                        expected = (0o755,) if e.isdir() else (0o644, 0o755)
                        self.assertIn(e.mode, expected, e.name)

    def test_no_download_names_a_folder_of_the_build(self):
        folders = [f.rstrip("/").encode() for f in setting("QUILLORN_BUILD_FOLDERS").split(":")
                   if f]
        for name, _ in read_sums(self.folder):
            data = self.read(name)
            if name.endswith(".deb"):
                files = deb_files(data)
            elif name.endswith(".zip"):
                files = zip_files(data)
            else:
                files = [(name, data)]
            for inner, content in files:
                for folder in folders:
                    self.assertNotIn(folder, content, f"{name}: {inner}")


class SameBytesTwice(unittest.TestCase):
    def test_every_download_has_the_same_bytes_in_both_builds(self):
        first, second = setting("QUILLORN_RELEASE"), setting("QUILLORN_REBUILD")
        sums = [dict(read_sums(first)), dict(read_sums(second))]
        self.assertEqual(sorted(sums[0]), sorted(sums[1]))
        for folder, listed in zip((first, second), sums):
            for name, digest in listed.items():
                with open(os.path.join(folder, name), "rb") as f:
                    self.assertEqual(hashlib.sha256(f.read()).hexdigest(), digest, name)
        differing = [name for name in sums[0] if sums[0][name] != sums[1][name]]
        reports = [self.diffoscope(os.path.join(first, n), os.path.join(second, n))
                   for n in differing]
        self.assertEqual(differing, [], "\n".join(reports))

    @staticmethod
    def diffoscope(a, b):
        result = subprocess.run(["diffoscope", "--text", "-", "--max-report-size",
                                 str(REPORT_LIMIT), a, b], capture_output=True, text=True,
                                timeout=1200)
        return f"diffoscope {a} {b} (exit {result.returncode}):\n{result.stdout}{result.stderr}"


if __name__ == "__main__":
    unittest.main()
