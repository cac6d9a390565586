#!/usr/bin/env python3
"""The installed player: the desktop files and pages as shipped, `cmake --install` into a temporary prefix and
the Debian package unpacked into a temporary root. From each installed tree the real program reports its version,
plays a fixture on the silent output with the engine loaded from its installed place, and ends on SIGTERM with
status 0.

Arguments: --source DIR --build DIR --fixtures DIR --cmake PATH --cpack PATH [unittest arguments]."""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from html.parser import HTMLParser

ARGS = None

DESKTOP_ID = "vornak-tarnel"
METAINFO = "org.tarnel.tarnel.metainfo.xml"
HELP_PAGES = ["welcome.htm", "timers.htm", "soundsystem.htm"]
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]

# Lintian findings the package is allowed to have, each with the reason it is accepted. Anything else that is an
# error or a warning fails the test.
ACCEPTED_LINTIAN = {
    # CPack adds `ldconfig` to postinst and postrm for every shared object under /usr/lib, also for the engine in
    # the private folder /usr/lib/tarnel, which the loader cache never lists. The call is harmless.
    "maintscript-calls-ldconfig": "CPack's own addition for the engine in /usr/lib/tarnel",
}


def tool(name):
    return shutil.which(name)


def run(cmd, **kw):
    kw.setdefault("capture_output", True)
    kw.setdefault("text", True)
    kw.setdefault("timeout", 600)
    return subprocess.run(cmd, **kw)


def log_texts(path):
    """The diagnostic log (UTF-16LE with a byte order mark), without the time stamps."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return []
    text = data.decode("utf-16-le", errors="replace").lstrip("\ufeff")
    texts = []
    for line in text.splitlines():
        comma = line.find(", ")
        texts.append(line if comma < 0 else line[line.find(" ", comma + 2) + 1:])
    return texts


def player_env():
    env = dict(os.environ)
    env["QT_QPA_PLATFORM"] = "offscreen"
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env.pop("LD_LIBRARY_PATH", None)
    # No sound server: the engine falls back to the silent output (or a real card where the machine has one).
    env["PULSE_SERVER"] = "unix:/nonexistent/tarnel-install-test"
    env["LANGUAGE"] = "en"
    return env


class InstalledTreeChecks:
    """Checks shared by the prefix install and the unpacked package; `root` is the tree's prefix."""

    def check_layout(self, root):
        bin_tarnel = os.path.join(root, "bin", "tarnel")
        self.assertTrue(os.path.islink(bin_tarnel), "bin/tarnel is a link to the program")
        self.assertEqual(os.readlink(bin_tarnel), "../lib/tarnel/tarnel", "a relative link works under any prefix")
        program = os.path.realpath(bin_tarnel)
        self.assertEqual(program, os.path.realpath(os.path.join(root, "lib", "tarnel", "tarnel")))
        self.assertTrue(os.access(program, os.X_OK))
        self.assertTrue(os.path.isfile(os.path.join(root, "lib", "tarnel", "tarnel.lay")))
        self.assertTrue(os.access(os.path.join(root, "bin", "tarnel-remote"), os.X_OK))
        # No library in bin/.
        for name in os.listdir(os.path.join(root, "bin")):
            self.assertFalse(name.endswith((".so", ".lay")), name)
        # program base + "-help" reaches the pages in share/.
        help_link = os.path.join(root, "lib", "tarnel", "tarnel-help")
        self.assertTrue(os.path.islink(help_link))
        self.assertEqual(os.path.realpath(help_link), os.path.realpath(os.path.join(root, "share", "tarnel", "help")))
        for page in HELP_PAGES:
            self.assertTrue(os.path.isfile(os.path.join(help_link, page)), page)
            self.assertTrue(os.path.isfile(os.path.join(help_link, "de", page)), "de/" + page)
        share = os.path.join(root, "share")
        self.assertTrue(os.path.isfile(os.path.join(share, "applications", DESKTOP_ID + ".desktop")))
        self.assertTrue(os.path.isfile(os.path.join(share, "metainfo", METAINFO)))
        self.assertTrue(os.path.isfile(os.path.join(share, "icons/hicolor/scalable/apps", DESKTOP_ID + ".svg")))
        for size in ICON_SIZES:
            self.assertTrue(os.path.isfile(os.path.join(share, f"icons/hicolor/{size}x{size}/apps",
                                                        DESKTOP_ID + ".png")), size)
        for page in ["tarnel.1.gz", "tarnel-remote.1.gz"]:
            self.assertTrue(os.path.isfile(os.path.join(share, "man", "man1", page)), page)
        self.assertTrue(os.path.isfile(os.path.join(share, "doc", "tarnel", "copyright")))

    def check_programs_answer(self, root):
        version = run([os.path.join(root, "bin", "tarnel"), "--version"], env=player_env(), timeout=60)
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertRegex(version.stdout, r"^tarnel \d+\.\d+\.\d+\n$")
        remote = run([os.path.join(root, "bin", "tarnel-remote"), "--help"], env=player_env(), timeout=60)
        self.assertEqual(remote.returncode, 0, remote.stderr)
        self.assertIn("tarnel-remote", remote.stdout)

    def check_plays_a_fixture(self, root):
        song = os.path.join(ARGS.fixtures, "sampled", "tone-770hz-3s.flac")
        if not os.path.isfile(song):
            self.skipTest(f"fixture {song} not found (../shared/fixtures)")
        with tempfile.TemporaryDirectory() as tmp:
            base = os.path.join(tmp, "party")
            # Started through bin/tarnel with the song alone, as the desktop entry opens a music file.
            player = subprocess.Popen([os.path.join(root, "bin", "tarnel"), "--base=" + base + ".ini",
                                       "--multiinst", song],
                                      env=player_env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            try:
                deadline = time.monotonic() + 60
                while time.monotonic() < deadline and "  load successfull" not in log_texts(base + ".dbg"):
                    if player.poll() is not None:
                        break
                    time.sleep(0.1)
                time.sleep(0.5)
                player.send_signal(signal.SIGTERM)
                out, err = player.communicate(timeout=60)
            finally:
                if player.poll() is None:
                    player.kill()
                    player.wait()
            log = log_texts(base + ".dbg")
            shown = "\n".join(log) + "\n" + err.decode(errors="replace")
            self.assertEqual(player.returncode, 0, shown)
            lay = os.path.realpath(os.path.join(root, "lib", "tarnel", "tarnel.lay"))
            self.assertIn("  layer file: " + lay, log, shown)
            self.assertIn("Playitem: " + song, log, shown)
            start = log.index("Playitem: " + song)
            self.assertIn("  load successfull", log[start:], shown)
            self.assertIn("Unloading main form finished, should now terminate (Quitting finished)", log, shown)


class ShippedFiles(unittest.TestCase):
    """The desktop entry, the AppStream data, the manual pages and the help pages, as they are in resources/."""

    def res(self, *parts):
        return os.path.join(ARGS.source, "resources", *parts)

    def test_desktop_entry_is_valid_and_names_the_installed_icon(self):
        if not tool("desktop-file-validate"):
            self.skipTest("desktop-file-validate (desktop-file-utils) is not installed")
        path = self.res("desktop", DESKTOP_ID + ".desktop")
        result = run(["desktop-file-validate", path])
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        with open(path, encoding="utf-8") as f:
            entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertEqual(entry["Icon"], DESKTOP_ID)
        self.assertEqual(entry["Exec"], "tarnel %F")
        self.assertEqual(entry["Categories"], "AudioVideo;Audio;Player;")
        self.assertIn("Comment[de]", entry)
        self.assertIn("GenericName[de]", entry)
        # Playlist types are left to the per-user registration the options control.
        for playlist_type in ["audio/x-mpegurl", "audio/x-scpls", "application/xspf+xml"]:
            self.assertNotIn(playlist_type, entry["MimeType"])
        self.assertIn("audio/flac;", entry["MimeType"])

    def test_metainfo_is_valid_and_launches_the_desktop_entry(self):
        if not tool("appstreamcli"):
            self.skipTest("appstreamcli (appstream) is not installed")
        path = self.res("desktop", METAINFO)
        result = run(["appstreamcli", "validate", "--pedantic", "--no-net", path])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn("W:", result.stdout)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(f'<launchable type="desktop-id">{DESKTOP_ID}.desktop</launchable>', text)
        # The screenshot shown on the project's page is the one kept in resources/.
        shot = re.search(r"<image>[^<]*/([^/<]+)</image>", text).group(1)
        self.assertTrue(os.path.isfile(self.res("screenshots", shot)), shot)

    def test_manual_pages_render_without_warnings(self):
        if not tool("man") or not tool("groff"):
            self.skipTest("man and groff are not installed")
        for page in ["tarnel.1", "tarnel-remote.1"]:
            result = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", self.res("man", page)],
                         env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80"))
            self.assertEqual((result.returncode, result.stderr), (0, ""), page)
            for section in [".SH NAME", ".SH SYNOPSIS", ".SH OPTIONS", ".SH EXIT STATUS"]:
                with open(self.res("man", page), encoding="utf-8") as f:
                    self.assertIn(section, f.read(), page)

    def test_help_pages_exist_in_both_languages_and_their_links_resolve(self):
        class Links(HTMLParser):
            def __init__(self):
                super().__init__()
                self.targets = []

            def handle_starttag(self, tag, attrs):
                for name, value in attrs:
                    if name in ("href", "src") and "://" not in value and not value.startswith("#"):
                        self.targets.append(value)

        for folder, lang in [("", "en"), ("de", "de")]:
            for page in HELP_PAGES:
                path = self.res("help", folder, page)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                self.assertIn(f'<html lang="{lang}">', text, path)
                parser = Links()
                parser.feed(text)
                self.assertTrue(parser.targets, path)
                for target in parser.targets:
                    self.assertTrue(os.path.isfile(os.path.join(os.path.dirname(path), target)),
                                    f"{path}: {target}")


class PrefixInstall(unittest.TestCase, InstalledTreeChecks):
    """`cmake --install` of the built tree into a temporary prefix."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.prefix = os.path.join(cls.tmp.name, "prefix")
        cls.result = run([ARGS.cmake, "--install", ARGS.build, "--prefix", cls.prefix])

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        self.assertEqual(self.result.returncode, 0, self.result.stdout + self.result.stderr)

    def test_layout(self):
        self.check_layout(self.prefix)

    def test_programs_answer(self):
        self.check_programs_answer(self.prefix)

    def test_plays_a_fixture_with_the_installed_engine(self):
        self.check_plays_a_fixture(self.prefix)


class DebianPackage(unittest.TestCase, InstalledTreeChecks):
    """The package CPack makes from the built tree, checked by lintian and unpacked with dpkg-deb."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.missing = [t for t in ["dpkg-deb", "dpkg-shlibdeps"] if not tool(t)]
        if cls.missing:
            return
        out = os.path.join(cls.tmp.name, "out")
        # gzip instead of the package's xz: the same package, made faster.
        cls.result = run([ARGS.cpack, "-G", "DEB", "-B", out, "-D", "CPACK_DEBIAN_COMPRESSION_TYPE=gzip",
                          "--config", os.path.join(ARGS.build, "CPackConfig.cmake")])
        debs = [os.path.join(out, n) for n in os.listdir(out) if n.endswith(".deb")] if os.path.isdir(out) else []
        cls.deb = debs[0] if len(debs) == 1 else None
        if cls.deb:
            cls.root = os.path.join(cls.tmp.name, "root")
            cls.unpacked = run(["dpkg-deb", "-x", cls.deb, cls.root])

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        if self.missing:
            self.skipTest("not installed: " + ", ".join(self.missing) + " (dpkg-dev)")
        self.assertEqual(self.result.returncode, 0, self.result.stdout + self.result.stderr)
        self.assertIsNotNone(self.deb, "cpack made exactly one .deb")

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).stdout.strip()

    def test_control_fields(self):
        self.assertRegex(os.path.basename(self.deb), r"^tarnel_\d+\.\d+\.\d+_[a-z0-9]+\.deb$")
        self.assertEqual(self.field("Package"), "tarnel")
        self.assertEqual(self.field("Section"), "sound")
        self.assertEqual(self.field("Recommends"),
                         "pulseaudio | pipewire-pulse, timgm6mb-soundfont, xdg-utils, libasound2-plugins")
        depends = self.field("Depends")
        # Computed from the shared libraries of the program and the engine.
        for library in ["libqt6widgets6", "libqt6dbus6", "libavformat", "libopenmpt0", "libfluidsynth3",
                        "libpulse0", "qt6-qpa-plugins"]:
            self.assertIn(library, depends)

    def test_lintian_finds_no_errors_and_only_accepted_warnings(self):
        if not tool("lintian"):
            self.skipTest("lintian is not installed")
        result = run(["lintian", "--tag-display-limit", "0", self.deb])
        findings = [line for line in result.stdout.splitlines() if re.match(r"^[EW]: ", line)]
        unexpected = [line for line in findings
                      if line.split()[2] not in ACCEPTED_LINTIAN]
        self.assertEqual(unexpected, [], result.stdout + result.stderr)

    def test_maintainer_scripts_do_nothing_but_cpacks_ldconfig(self):
        # Icon cache, desktop database and MIME database are dpkg triggers of their own packages.
        with tempfile.TemporaryDirectory() as control:
            run(["dpkg-deb", "-e", self.deb, control])
            self.assertFalse({"preinst", "prerm", "config"} & set(os.listdir(control)))
            for name in {"postinst", "postrm"} & set(os.listdir(control)):
                with open(os.path.join(control, name), encoding="utf-8") as f:
                    commands = [line.strip() for line in f
                                if line.strip() and not line.lstrip().startswith("#")]
                self.assertTrue(all(c in ("set -e", "ldconfig", "fi") or
                                    re.fullmatch(r'if \[ "\$1" = "\w+" \]; then', c) for c in commands),
                                f"{name}: {commands}")

    def test_unpacked_layout(self):
        self.assertEqual(self.unpacked.returncode, 0, self.unpacked.stderr)
        self.check_layout(os.path.join(self.root, "usr"))

    def test_unpacked_programs_answer(self):
        self.check_programs_answer(os.path.join(self.root, "usr"))

    def test_unpacked_program_plays_a_fixture_with_its_engine(self):
        self.check_plays_a_fixture(os.path.join(self.root, "usr"))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ["source", "build", "fixtures", "cmake", "cpack"]:
        parser.add_argument("--" + name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
