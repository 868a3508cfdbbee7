"""The documents kept true where a machine can check them: every path of this source tree that the
README or a page of docs/ names exists, and docs/design.md's table of parts says what each part may
use exactly as src/CMakeLists.txt declares it (the build leaves that list in parts.txt).

    QUILLORN_PARTS=build/parts.txt python3 -B -m unittest -v test_docs    (from tests/docs/)
"""

import glob
import os
import re
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PAGES = ["README.md"] + sorted(os.path.relpath(p, ROOT)
                               for p in glob.glob(os.path.join(ROOT, "docs", "*.md")))
FOLDERS = ("core", "text", "clipboard", "textbox", "gui", "platform")
# Words that look like our file names but are not: other projects' files, and ctest's names.
NOT_OURS = {"qt.toolchain.cmake", "qt_attribution.json", "e2e.*"}
SOURCE_SUFFIXES = (".h", ".cpp", ".cmake", ".py", ".ui", ".in", ".awk", ".sh", ".qrc", ".supp",
                   ".dict", ".json", ".md", ".svg", ".ico", ".manifest", ".rc")


def tracked():
    """The tree's files (build trees and git's folder left out); the folders they lie in."""
    files = []
    for folder, subfolders, names in os.walk(ROOT):
        top = folder == ROOT
        subfolders[:] = [d for d in subfolders
                         if d != ".git" and not (top and d.startswith("build"))]
        files += [os.path.relpath(os.path.join(folder, n), ROOT) for n in names]
    folders = {os.path.dirname(f) for f in files}
    for f in list(folders):
        while f:
            f = os.path.dirname(f)
            folders.add(f)
    return files, folders


def read(page):
    with open(os.path.join(ROOT, page), encoding="utf-8") as f:
        return f.read()


def without_code_blocks(text):
    """Fenced blocks hold commands and program output, whose paths are build trees or examples."""
    return re.sub(r"^```.*?^```", "", text, flags=re.S | re.M)


def anchors(text):
    """The anchors of a page's headings, as the forge names them: lower case, punctuation dropped,
    blanks made hyphens."""
    return {re.sub(r"[^\w\- ]", "", h.strip().lower()).replace(" ", "-")
            for h in re.findall(r"^#+ (.*)$", without_code_blocks(text), flags=re.M)}


def pattern(word):
    """A <placeholder> in a named path stands for any name."""
    return re.sub(r"<[^>]*>", "*", word)


class NamedPaths(unittest.TestCase):
    def setUp(self):
        self.files, self.folders = tracked()
        self.top = {p.split("/")[0] for p in self.files}

    def exists(self, path):
        """A tracked file or folder, or a glob matching one."""
        path = path.rstrip("/")
        if path in self.folders or path in self.files:
            return True
        return any(glob.fnmatch.fnmatchcase(f, path) for f in self.files)

    def test_backticked_paths_exist(self):
        for page in PAGES:
            # Checked: words with a slash that start at one of the tree's top folders, and bare
            # names of source files.
            for word in re.findall(r"`([^`\s]+)`", without_code_blocks(read(page))):
                path = pattern(word)
                with self.subTest(page=page, path=word):
                    if "/" in path and path.split("/")[0] in self.top:
                        self.assertTrue(self.exists(path), f"{page} names {word}, which is not here")
                    elif (re.fullmatch(r"[A-Za-z][\w+-]*(\.[\w*]+)+", path)
                          and path.endswith(SOURCE_SUFFIXES + (".*",)) and path not in NOT_OURS):
                        self.assertTrue(
                            any(glob.fnmatch.fnmatchcase(os.path.basename(f), path)
                                for f in self.files),
                            f"{page} names the file {word}, which is nowhere in the tree")

    def test_links_lead_somewhere(self):
        """A link to a page of ours leads to it, and to a heading there when it names one."""
        for page in PAGES:
            for target in re.findall(r"\]\(([^)\s]+)\)", read(page)):
                if re.match(r"[a-z]+:", target):
                    continue
                file, _, anchor = target.partition("#")
                path = os.path.normpath(os.path.join(os.path.dirname(page), file)) if file else page
                with self.subTest(page=page, link=target):
                    self.assertTrue(self.exists(path), f"{page} links to {target}, not here")
                    if anchor and path.endswith(".md"):
                        self.assertIn(anchor, anchors(read(path)),
                                      f"{page} links to {target}: {path} has no such heading")


def table_rows(text, heading):
    """The rows of the first table under HEADING, as lists of cells."""
    section = text.split(heading, 1)[1]
    rows = []
    for line in section.splitlines():
        if line.startswith("|"):
            rows.append([c.strip() for c in line.strip().strip("|").split("|")])
        elif rows:
            break
    return rows[2:]  # past the header and its rule


class PartsTable(unittest.TestCase):
    def test_may_use_column_is_what_the_build_declares(self):
        parts_file = os.environ.get("QUILLORN_PARTS")
        if not parts_file:
            self.fail("set QUILLORN_PARTS to the build tree's parts.txt (ctest does)")
        declared = {}
        with open(parts_file, encoding="utf-8") as f:
            for line in f:
                if line.strip():
                    part, uses = line.split(":", 1)
                    declared[part.strip()] = set(uses.split())
        documented = {}
        for cells in table_rows(read("docs/design.md"), "## The parts"):
            uses = set(re.findall(r"\b(" + "|".join(FOLDERS) + r")\b", cells[-1]))
            for part in re.findall(r"`([^`]+)`", cells[0]):
                documented[part] = uses
        self.assertEqual(documented, declared)


if __name__ == "__main__":
    unittest.main()
