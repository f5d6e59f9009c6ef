"""Two computers, one list: the real program on each side of two real Syncthing instances.

Each "computer" is a Syncthing instance with a home of its own and a synced folder, and the real
program run in that folder with a state folder of its own. The instances talk only to each other
over loopback: no discovery, relays, NAT, upgrades or usage reporting; the folder watcher is off
and every scan is asked for through the REST API (with the API key from the instance's config).
"Offline" is each side pausing the other device. Skipped where Debian's syncthing is missing.
"""

import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest
import urllib.error
import urllib.request
import xml.etree.ElementTree as ElementTree

from harness import TIMEOUT, EndToEndTest, Program, wait_for
from layout import DEL_BUTTON, NEW_BUTTON, SKIN_RED, centre, row

SYNCTHING = shutil.which("syncthing")
FOLDER_ID = "lendlist"
DATA_FILE = "Data.bvk"
# A sync takes a few seconds on an idle machine; a loaded one needs more room.
SYNC_TIMEOUT = max(TIMEOUT, 90)


def entry(object_text, name):
    return (object_text.ljust(35) + " " + name.ljust(15)).encode("cp1252") + b"\r\n"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def conflict_copies(folder):
    return sorted(name for name in os.listdir(folder)
                  if name.startswith("Data.sync-conflict-") and name.endswith(".bvk"))


class Syncthing:
    """One instance, its home and its folder under `root`."""

    def __init__(self, root, name):
        self.name = name
        self.home = os.path.join(root, name + "-syncthing")
        self.folder = os.path.join(root, name)
        os.makedirs(os.path.join(self.folder, ".stfolder"))
        subprocess.run([SYNCTHING, "generate", f"--home={self.home}", "--no-default-folder"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=self._environment())
        self.device_id = subprocess.run(
            [SYNCTHING, f"--home={self.home}", "--device-id"], check=True, capture_output=True,
            text=True, env=self._environment()).stdout.strip()
        self.config = ElementTree.parse(self._config_path())
        self.api_key = self.config.find("gui/apikey").text
        self.gui_port = free_port()
        self.listen_port = free_port()
        self.process = None
        self.log = None

    def _environment(self):
        env = dict(os.environ, HOME=self.home, STNODEFAULTFOLDER="1", STNOUPGRADE="1",
                   STNORESTART="1")
        env.pop("STGUIADDRESS", None)
        return env

    def _config_path(self):
        return os.path.join(self.home, "config.xml")

    def pair_with(self, other):
        """Writes the config: this device and the other, one folder shared by both."""
        root = self.config.getroot()
        settings = {"listenAddress": f"tcp://127.0.0.1:{self.listen_port}",
                    "globalAnnounceEnabled": "false", "localAnnounceEnabled": "false",
                    "relaysEnabled": "false", "natEnabled": "false", "startBrowser": "false",
                    "urAccepted": "-1", "autoUpgradeIntervalH": "0",
                    "crashReportingEnabled": "false", "reconnectionIntervalS": "1",
                    "setLowPriority": "false"}
        options = root.find("options")
        for key, value in settings.items():
            for old in options.findall(key):
                options.remove(old)
            ElementTree.SubElement(options, key).text = value
        root.find("gui/address").text = f"127.0.0.1:{self.gui_port}"
        device = ElementTree.SubElement(root, "device", id=other.device_id, name=other.name,
                                        compression="metadata", introducer="false")
        ElementTree.SubElement(device, "address").text = f"tcp://127.0.0.1:{other.listen_port}"
        folder = ElementTree.SubElement(
            root, "folder", id=FOLDER_ID, label=FOLDER_ID, path=self.folder, type="sendreceive",
            rescanIntervalS="3600", fsWatcherEnabled="false", ignorePerms="false",
            autoNormalize="true")
        for device_id in (self.device_id, other.device_id):
            ElementTree.SubElement(folder, "device", id=device_id)
        ElementTree.SubElement(folder, "markerName").text = ".stfolder"
        ElementTree.SubElement(folder, "maxConflicts").text = "10"
        self.config.write(self._config_path())

    def start(self):
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [SYNCTHING, "serve", f"--home={self.home}", "--no-browser", "--no-restart",
             "--no-upgrade", "--skip-port-probing"],
            env=self._environment(), stdin=subprocess.DEVNULL, stdout=self.log,
            stderr=subprocess.STDOUT)
        wait_for(lambda: self._try("GET", "/rest/system/ping") is not None,
                 f"{self.name}'s Syncthing to answer", timeout=SYNC_TIMEOUT)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def _try(self, method, path):
        request = urllib.request.Request(f"http://127.0.0.1:{self.gui_port}{path}",
                                         method=method, headers={"X-API-Key": self.api_key})
        try:
            with urllib.request.urlopen(request, timeout=5) as answer:
                body = answer.read()
                return json.loads(body) if body else {}
        except (urllib.error.URLError, ConnectionError, TimeoutError, json.JSONDecodeError):
            return None

    def rest(self, method, path):
        answer = self._try(method, path)
        if answer is None:
            raise AssertionError(f"{self.name}'s Syncthing did not answer {method} {path}:\n"
                                 + self.output()[-2000:])
        return answer

    def scan(self):
        self.rest("POST", f"/rest/db/scan?folder={FOLDER_ID}")

    def pause(self, other):
        self.rest("POST", f"/rest/system/pause?device={other.device_id}")

    def resume(self, other):
        self.rest("POST", f"/rest/system/resume?device={other.device_id}")

    def connected(self, other):
        connection = self.rest("GET", "/rest/system/connections")["connections"].get(
            other.device_id, {})
        return connection.get("connected", False)

    def idle(self):
        status = self.rest("GET", f"/rest/db/status?folder={FOLDER_ID}")
        return status.get("state") == "idle" and status.get("needTotalItems", 0) == 0


class Computer:
    """A synced folder with the program's own state folder beside it."""

    def __init__(self, test, syncthing):
        self.test = test
        self.syncthing = syncthing
        self.folder = syncthing.folder
        self.state = syncthing.folder + "-state"

    def data_file(self):
        try:
            with open(os.path.join(self.folder, DATA_FILE), "rb") as data:
                return data.read()
        except FileNotFoundError:
            return None

    def run(self, steps=None, expect_notice=False):
        """Starts the program in the folder, runs the steps on its window, closes it."""
        program = SyncedProgram(self.test.x, self.folder, self.state)
        program.start()
        self.test.addCleanup(program.stop)
        window = program.main_window()
        if expect_notice:
            program.confirm_error_box(program.error_box())  # the box of what came in
        if steps:
            steps(window)
        window.request_close()
        self.test.assertEqual(program.wait_exit(), 0, program.console_output())
        return program

    def add(self, window, object_text, name):
        x = self.test.x
        x.click(window.at(*centre(NEW_BUTTON)))
        x.type(object_text)
        x.key("Return")
        x.type(name)
        x.key("Return")

    def delete_row(self, window, position):
        x = self.test.x
        x.click(window.at(*row(position)))
        wait_for(lambda: window.pixel(*row(position)) == SKIN_RED, "the row to be selected")
        x.click(window.at(*centre(DEL_BUTTON)))
        wait_for(lambda: window.pixel(*row(position)) != SKIN_RED, "the row to go")


class SyncedProgram(Program):
    """The program in a given folder, with a given state folder, neither removed at the end."""

    def __init__(self, x, folder, state):
        super().__init__(x, environment={"XDG_STATE_HOME": state})
        shutil.rmtree(self.folder, ignore_errors=True)
        self.folder = folder

    def stop(self):
        folder, self.folder = self.folder, tempfile.mkdtemp(prefix="lendlist-e2e-")
        try:
            super().stop()
        finally:
            self.folder = folder


@unittest.skipUnless(SYNCTHING, "NOT RUN: Debian's syncthing is not installed")
class TwoComputers(EndToEndTest):

    def setUp(self):
        super().setUp()
        root = tempfile.mkdtemp(prefix="lendlist-e2e-sync-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        self.laptop_sync = Syncthing(root, "laptop")
        self.desktop_sync = Syncthing(root, "desktop")
        self.laptop_sync.pair_with(self.desktop_sync)
        self.desktop_sync.pair_with(self.laptop_sync)
        for instance in (self.laptop_sync, self.desktop_sync):
            instance.start()
            self.addCleanup(instance.stop)
        self.laptop = Computer(self, self.laptop_sync)
        self.desktop = Computer(self, self.desktop_sync)
        wait_for(lambda: self.laptop_sync.connected(self.desktop_sync)
                 and self.desktop_sync.connected(self.laptop_sync),
                 "the two instances to connect", timeout=SYNC_TIMEOUT)

    def sync_until(self, condition, what, steady=4):
        """Asks both for scans until the condition holds, with both idle, at `steady` looks
        in a row half a second apart: a sync tool passes through states on its way (a version
        that arrives before the conflict it makes is seen)."""
        held = [0]

        def settled():
            for instance in (self.laptop_sync, self.desktop_sync):
                instance.scan()
            holds = (condition() and self.laptop_sync.idle() and self.desktop_sync.idle()
                     and condition())
            held[0] = held[0] + 1 if holds else 0
            return held[0] >= steady
        wait_for(settled, what, timeout=SYNC_TIMEOUT, interval=0.5)

    def same_file_on_both(self, expected=None):
        laptop, desktop = self.laptop.data_file(), self.desktop.data_file()
        return laptop is not None and laptop == desktop and (expected is None
                                                             or laptop == expected)

    def go_offline(self):
        self.laptop_sync.pause(self.desktop_sync)
        self.desktop_sync.pause(self.laptop_sync)
        wait_for(lambda: not self.laptop_sync.connected(self.desktop_sync)
                 and not self.desktop_sync.connected(self.laptop_sync), "the two to part")

    def go_online(self):
        self.laptop_sync.resume(self.desktop_sync)
        self.desktop_sync.resume(self.laptop_sync)
        wait_for(lambda: self.laptop_sync.connected(self.desktop_sync)
                 and self.desktop_sync.connected(self.laptop_sync),
                 "the two to meet again", timeout=SYNC_TIMEOUT)

    def start_with(self, data):
        with open(os.path.join(self.laptop.folder, DATA_FILE), "wb") as out:
            out.write(data)
        self.sync_until(lambda: self.same_file_on_both(data), "the first list on both")

    def test_edits_on_both_while_apart_end_on_both_after_one_start_and_close_each(self):
        start = entry("Anvil", "Bo") + entry("Drill", "Anna") + entry("Saw", "Dan")
        self.start_with(start)
        self.go_offline()
        # The laptop deletes Drill and adds Kite; the desktop deletes Anvil and adds Lamp.
        self.laptop.run(lambda window: (self.laptop.delete_row(window, 1),
                                        self.laptop.add(window, "Kite", "Finn")))
        time.sleep(1.1)  # the two saves a second apart, as two people's are
        self.desktop.run(lambda window: (self.desktop.delete_row(window, 0),
                                         self.desktop.add(window, "Lamp", "Hal")))
        self.go_online()
        self.sync_until(lambda: self.same_file_on_both()
                        and conflict_copies(self.laptop.folder)
                        and conflict_copies(self.laptop.folder)
                        == conflict_copies(self.desktop.folder),
                        "the sync tool's conflict copy on both")

        merged = entry("Kite", "Finn") + entry("Lamp", "Hal") + entry("Saw", "Dan")
        self.laptop.run(expect_notice=True)
        self.assertEqual(self.laptop.data_file(), merged)
        self.assertEqual(conflict_copies(self.laptop.folder), [])
        self.assertTrue(any(name.startswith("Data.sync-conflict-")
                            for name in os.listdir(os.path.join(self.laptop.state, "lendlist"))))
        self.sync_until(lambda: self.same_file_on_both(merged)
                        and not conflict_copies(self.desktop.folder),
                        "the merged list and no conflict copy on the desktop")
        self.desktop.run()
        self.sync_until(lambda: self.same_file_on_both(merged), "the same list on both")
        self.assertEqual(conflict_copies(self.laptop.folder), [])
        self.assertEqual(conflict_copies(self.desktop.folder), [])

    def test_an_idle_open_and_close_keeps_the_other_computers_edits(self):
        start = entry("Anvil", "Bo") + entry("Drill", "Anna")
        self.start_with(start)
        self.go_offline()
        self.desktop.run(lambda window: self.desktop.add(window, "Vase", "Eve"))
        time.sleep(1.1)
        self.laptop.run()  # open and close, nothing changed
        self.go_online()
        expected = start + entry("Vase", "Eve")
        self.sync_until(lambda: self.same_file_on_both(expected)
                        and not conflict_copies(self.laptop.folder)
                        and not conflict_copies(self.desktop.folder),
                        "the desktop's edit on both, and no conflict copy", steady=10)
        self.assertEqual(conflict_copies(self.laptop.folder), [])
        self.assertEqual(conflict_copies(self.desktop.folder), [])


if __name__ == "__main__":
    unittest.main()
