"""Our Debian package on Debian 13 (trixie), the current release, as its users meet it.

amd64 (InstalledWithApt): the package is installed with apt into a throwaway copy of a fresh
Debian 13 minbase system (scripts/debian-system, cached; scripts/debian-chroot), and the program
apt installed runs there on a private X server of this machine, whose socket reaches the system
through /tmp: it opens a sweep through the dialog, bands are unticked, and Simplify puts the exact
result on the clipboard.

arm64 (UnderQemu): apt resolves the package's dependencies against Debian 13's arm64 archive, and
the packages it chose are unpacked into a cached folder (scripts/debian-libs); the program runs
under qemu-user over them, with the same sweep, bands and clipboard.

Both need root (mounts, chroot) and the network the first time. From this folder:

    PYTHONPATH=.. QUILLORN_DEB=../../build-pkg/quillorn_0.1.0_amd64.deb \\
        python3 -B -m unittest -v test_debian13.InstalledWithApt
    PYTHONPATH=.. QUILLORN_DEB=../../build-arm64-pkg/quillorn_0.1.0_arm64.deb \\
        QUILLORN_EMULATOR=qemu-aarch64-static python3 -B -m unittest -v test_debian13.UnderQemu
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

from support.e2e_case import FIXTURES, open_untick_and_simplify
from support.x11_driver import Program, XServer

SUITE = "trixie"
VERSION_ID = "13"
SCRIPTS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(
    __file__)))), "scripts")
DEBIAN_SYSTEM = os.path.join(SCRIPTS, "debian-system")
DEBIAN_CHROOT = os.path.join(SCRIPTS, "debian-chroot")
DEBIAN_LIBS = os.path.join(SCRIPTS, "debian-libs")
# Long enough for a first run, which fetches some 140 MB of packages.
FIRST_RUN = 3600


def package_file():
    deb = os.environ.get("QUILLORN_DEB")
    if not deb or not os.path.isfile(deb):
        raise RuntimeError("set QUILLORN_DEB to the package to try")
    return os.path.abspath(deb)


def report(text):
    """A figure for the log: what apt chose."""
    sys.stderr.write(text + "\n")


class InstalledWithApt(unittest.TestCase):
    """The package installed with apt into a fresh Debian 13 system, as a new user would."""

    @classmethod
    def setUpClass(cls):
        deb = package_file()
        cls.system = subprocess.run([DEBIAN_SYSTEM, SUITE], stdout=subprocess.PIPE, text=True,
                                    check=True, timeout=FIRST_RUN).stdout.splitlines()[-1]
        # Under /tmp, which the system shares: the package, the sweep, the program's log.
        cls.work = tempfile.mkdtemp(prefix="quillorn-debian13-", dir="/tmp")
        cls.addClassCleanup(shutil.rmtree, cls.work, ignore_errors=True)
        cls.changes = os.path.join(cls.work, "changes")
        shutil.copy(deb, cls.work)
        cls.deb = os.path.join(cls.work, os.path.basename(deb))
        # Package lists brought up to date first: the system was made some time ago.
        cls.install = subprocess.run(
            [DEBIAN_CHROOT, "--apt-cache", cls.system, cls.changes, "sh", "-c",
             'apt-get -q update && apt-get install -y -q "$0"', cls.deb],
            env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, text=True, timeout=FIRST_RUN)

    def inside(self, *command):
        """Runs a command in the system as the install left it; returns its output."""
        result = subprocess.run([DEBIAN_CHROOT, self.system, self.changes, *command],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, f"{shlex.join(command)}:\n{result.stderr}")
        return result.stdout

    def assert_installed(self):
        self.assertEqual(self.install.returncode, 0,
                         "apt could not install the package:\n" + self.install.stdout[-5000:])

    def test_apt_installs_the_package_with_the_release_qt(self):
        self.assert_installed()
        self.assertIn(f'VERSION_ID="{VERSION_ID}"\n', self.inside("cat", "/etc/os-release"))
        installed = {}
        for line in self.inside("dpkg-query", "-W", "-f",
                                "${db:Status-Abbrev} ${Package} ${Version}\n").splitlines():
            fields = line.split()
            if len(fields) == 3 and fields[0] == "ii":
                installed[fields[1]] = fields[2]
        self.assertIn("quillorn", installed)
        # The Qt core library under the name this release gives it (libqt6core6t64 in Debian
        # 13), which provides the name the package depends on.
        core = [name for name in installed if re.fullmatch(r"libqt6core6\S*", name)]
        self.assertEqual(len(core), 1, core)
        report(f"Debian {VERSION_ID} amd64: apt installed {core[0]} {installed[core[0]]}")
        self.assertNotIn("not found", self.inside("ldd", "/usr/bin/quillorn"))

    def test_installed_program_opens_and_simplifies_a_sweep(self):
        self.assert_installed()
        folder = tempfile.mkdtemp(dir=self.work)
        sweep = shutil.copy(os.path.join(FIXTURES, "hf_sweep.s1p"), folder)
        x = XServer()
        self.addCleanup(x.close)
        program = Program(x, folder,
                          command=[DEBIAN_CHROOT, self.system, self.changes, "/usr/bin/quillorn"])
        self.addCleanup(program.stop)
        # The program apt installed, in the system: not one of this machine's.
        self.assertEqual(os.readlink(f"/proc/{program.pid}/root"),
                         os.path.join(self.changes, "root"))
        open_untick_and_simplify(self, x, program, sweep)


class UnderQemu(unittest.TestCase):
    """The package's dependencies resolved against Debian 13's archive for its architecture, and
    its program run under qemu-user over those packages."""

    @classmethod
    def setUpClass(cls):
        cls.deb = package_file()
        cls.emulator = shlex.split(os.environ.get("QUILLORN_EMULATOR", ""))
        if not cls.emulator:
            raise RuntimeError("set QUILLORN_EMULATOR to qemu-user for the package's processor")
        cls.libs = subprocess.run([DEBIAN_LIBS, SUITE, cls.deb], capture_output=True, text=True,
                                  timeout=FIRST_RUN)
        cls.work = tempfile.mkdtemp(prefix="quillorn-debian13-")
        cls.addClassCleanup(shutil.rmtree, cls.work, ignore_errors=True)
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.work], check=True)

    def resolved(self):
        """apt's plan, {package: (version, origins, architecture)}, and the unpacked folder."""
        self.assertEqual(self.libs.returncode, 0, self.libs.stderr[-5000:])
        *lines, folder = self.libs.stdout.splitlines()
        plan = {}
        for line in lines:
            # Then, in brackets, the packages it leaves broken for a moment.
            match = re.fullmatch(r"Inst (\S+) \((\S+) (.+) \[(\S+)\]\)(?: \[.*\])?", line)
            self.assertIsNotNone(match, line)
            plan[match.group(1)] = match.group(2, 3, 4)
        return plan, folder

    def test_apt_resolves_the_dependencies_against_the_release_archive(self):
        plan, _ = self.resolved()
        arch = subprocess.run(["dpkg-deb", "-f", self.deb, "Architecture"], capture_output=True,
                              text=True, check=True).stdout.strip()
        self.assertEqual(plan.pop("quillorn")[2], arch)
        # Everything else comes from the release's archive (its point releases and security
        # updates), for the package's architecture or for all.
        for name, (_, origins, package_arch) in plan.items():
            for origin in origins.split(", "):
                self.assertRegex(origin, rf"^Debian[\w-]*:{VERSION_ID}[./]", name)
            self.assertIn(package_arch, (arch, "all"), name)
        core = [name for name in plan if re.fullmatch(r"libqt6core6\S*", name)]
        self.assertEqual(len(core), 1, core)
        report(f"Debian {VERSION_ID} {arch}: apt chose {core[0]} {plan[core[0]][0]}")

    def test_program_runs_under_qemu_over_the_release_libraries(self):
        _, folder = self.resolved()
        x = XServer()
        self.addCleanup(x.close)
        program = Program(x, tempfile.mkdtemp(dir=self.work),
                          command=[*self.emulator, "-L", folder,
                                   os.path.join(self.work, "usr/bin/quillorn")])
        self.addCleanup(program.stop)
        # qemu-user looks for a file in the folder first and falls back to this machine's: every
        # library of the program's processor it mapped must be the release's.
        with open(f"/proc/{program.pid}/maps", encoding="utf-8") as f:
            mapped = {line.split(None, 5)[5].strip() for line in f if len(line.split()) == 6}
        libraries = {path for path in mapped if re.search(r"\.so(\.\d+)*$", path)}
        self.assertTrue(any("libQt6Core.so" in path for path in libraries), sorted(libraries))
        folder = os.path.realpath(folder)
        self.assertEqual([path for path in libraries if not path.startswith(folder + "/")], [])
        # Debian 13's Qt looks for each of the dialog's icons in each of the icon theme's
        # hundreds of folders: under emulation, with every path looked up in the folder first,
        # that keeps the dialog away for half a minute or more.
        open_untick_and_simplify(self, x, program, os.path.join(FIXTURES, "hf_sweep.s1p"),
                                 dialog_timeout=180)


if __name__ == "__main__":
    unittest.main()
