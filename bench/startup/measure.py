"""Times the start and close of lendlist against yardsticks, in a private Xvfb; run.sh runs it.

Start is measured from just before the program is started (fork and exec) to its first painted
frame: the driver polls the X server until a window of the process with the main window's size
is viewable and shows a non-black pixel at a point the skin always paints (the same test the
end-to-end suite uses). The bare window is measured by exactly the same poll. Peak memory is the
process's maximum resident set size as wait4() reports it once the process has ended. Both are
closed the polite way a window manager asks (WM_DELETE_WINDOW). Both run with a private session
bus, as on every desktop (--no-bus: with none, as on a bare test machine).

The poll asks its questions on an X connection of its own, written on the standard library for
speed; everything else goes through the end-to-end harness (python3-xlib). See FastPoll.

    /usr/bin/python3 measure.py --program build/lendlist --bare build/bench/startup/bare_window \
        --sample-data-file build/bench/sample_data_file

With --compare, it compares the empty starts of builds of the program instead (an A/B test):

    python3 measure.py --compare A=build/lendlist B=build/lendlist_qt_gif --runs 21
"""

import argparse
import os
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
from harness import SessionBus, XServer, wait_for  # noqa: E402
from layout import EMBLEM, MAIN_WINDOW_SIZE  # noqa: E402

LOCALE = "en_US.UTF-8"
POLL = 0.001  # seconds between two looks at the screen


class FastPoll:
    """The few questions of the first-paint poll, on a connection of its own.

    Through python3-xlib a look took about twice as long (bench/README.md has the numbers): at a
    look every millisecond, the driver would keep nearly half a core busy on the machine that
    starts the program. So the few requests the poll needs are written here directly.
    """

    _GET_WINDOW_ATTRIBUTES, _GET_GEOMETRY, _QUERY_TREE, _INTERN_ATOM = 3, 14, 15, 16
    _GET_PROPERTY, _TRANSLATE_COORDINATES, _GET_IMAGE = 20, 40, 73

    class Error(Exception):
        """An X error: mostly a window that went while the poll looked at it."""

    def __init__(self, display):
        self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._socket.connect("/tmp/.X11-unix/X" + display.lstrip(":").split(".")[0])
        self._sequence = 0
        self._socket.sendall(struct.pack("<BxHHHHxx", ord("l"), 11, 0, 0, 0))
        head = self._read(8)
        setup = self._read(struct.unpack_from("<H", head, 6)[0] * 4)
        if head[0] != 1:
            raise ConnectionError("the X server refused the connection")
        vendor_length, = struct.unpack_from("<H", setup, 16)
        formats_at = 32 + (vendor_length + 3) // 4 * 4  # depth, bits per pixel, 6 bytes more
        formats = dict(struct.unpack_from("<BB", setup, formats_at + 8 * i)
                       for i in range(setup[21]))
        screen = formats_at + 8 * setup[21]
        self.root, = struct.unpack_from("<I", setup, screen)
        if setup[22] != 0 or formats.get(setup[screen + 38]) != 32:
            raise RuntimeError("only 24-bit colour screens in LSB-first byte order are read")
        name = b"_NET_WM_PID"
        reply = self._request(self._INTERN_ATOM, struct.pack("<HH", len(name), 0) + name)
        self._pid_atom, = struct.unpack_from("<I", reply, 8)

    def close(self):
        self._socket.close()

    def client_windows(self, pid):
        """Every window that carries the process's id, whether framed or not."""
        found, pending = [], [self.root]
        while pending:
            try:
                reply = self._request(self._QUERY_TREE, struct.pack("<I", pending.pop()))
                count, = struct.unpack_from("<H", reply, 16)
                for child in struct.unpack_from(f"<{count}I", reply, 32):
                    (found if self._pid(child) == pid else pending).append(child)
            except self.Error:
                pass  # destroyed while we looked
        return found

    def is_viewable(self, window):
        return self._request(self._GET_WINDOW_ATTRIBUTES, struct.pack("<I", window))[26] == 2

    def geometry(self, window):
        """The window's (x, y, width, height) on the screen."""
        width, height = struct.unpack_from(
            "<HH", self._request(self._GET_GEOMETRY, struct.pack("<I", window)), 16)
        x, y = struct.unpack_from("<hh", self._request(
            self._TRANSLATE_COORDINATES, struct.pack("<IIhh", window, self.root, 0, 0)), 12)
        return x, y, width, height

    def is_black(self, x, y):
        reply = self._request(self._GET_IMAGE,
                              struct.pack("<IhhHHI", self.root, x, y, 1, 1, 0xFFFFFFFF), detail=2)
        return struct.unpack_from("<I", reply, 32)[0] & 0xFFFFFF == 0

    def _pid(self, window):
        reply = self._request(self._GET_PROPERTY,
                              struct.pack("<IIIII", window, self._pid_atom, 0, 0, 1))
        count, = struct.unpack_from("<I", reply, 16)
        return struct.unpack_from("<I", reply, 32)[0] if reply[1] == 32 and count else None

    def _request(self, opcode, body, detail=0):
        body += b"\0" * (-len(body) % 4)
        self._socket.sendall(struct.pack("<BBH", opcode, detail, 1 + len(body) // 4) + body)
        self._sequence = (self._sequence + 1) & 0xFFFF
        while True:
            message = self._read(32)
            if message[0] == 0:
                raise self.Error(f"X error {message[1]}")
            if message[0] == 1:
                message += self._read(struct.unpack_from("<I", message, 4)[0] * 4)
                if struct.unpack_from("<H", message, 2)[0] == self._sequence:
                    return message
            # No events are selected on this connection; anything else is not ours.

    def _read(self, size):
        data = bytearray()
        while len(data) < size:
            chunk = self._socket.recv(size - len(data))
            if not chunk:
                raise ConnectionError("the X server closed the connection")
            data += chunk
        return data


class Run:
    """One process of a windowed program in a fresh working directory, timed from its start."""

    def __init__(self, x, poll, program, data_file=None, cpus=None):
        self.x = x
        self.poll = poll
        self.folder = tempfile.mkdtemp(prefix="lendlist-bench-")
        self.runtime = tempfile.mkdtemp(prefix="lendlist-bench-runtime-")
        os.chmod(self.runtime, 0o700)
        if data_file:
            shutil.copyfile(data_file, os.path.join(self.folder, "Data.bvk"))
        # What the program keeps for later merges goes to the run's own state folder.
        env = x.environment(XDG_RUNTIME_DIR=self.runtime, QT_QPA_PLATFORM="xcb", LC_ALL=LOCALE,
                            XDG_STATE_HOME=os.path.join(self.runtime, "state"))
        self.window = None
        self.started = time.monotonic()
        self.process = subprocess.Popen(pinned([program], cpus), cwd=self.folder, env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def first_paint(self):
        """Seconds from the start until the window is on the screen and painted."""
        connection = self.poll

        def painted():
            if self.process.poll() is not None:
                raise RuntimeError(f"the program ended with code {self.process.returncode}")
            try:
                if self.window is None:
                    for window in connection.client_windows(self.process.pid):
                        if (connection.is_viewable(window)
                                and tuple(connection.geometry(window)[2:]) == MAIN_WINDOW_SIZE):
                            self.window = window
                if self.window is None:
                    return None
                left, top = connection.geometry(self.window)[:2]
                return None if connection.is_black(left + EMBLEM[0], top + EMBLEM[1]) \
                    else time.monotonic()
            except FastPoll.Error:
                return None  # a window went while we looked

        return wait_for(painted, "the first painted frame", timeout=120, interval=POLL) - self.started

    def close(self, told=False):
        """Asks the window to close; returns the seconds until the process has ended and its
        peak resident memory in bytes. told: the save ends in a box that tells what it merged;
        the seconds then run until the box shows, and the box is confirmed after."""
        asked = time.monotonic()
        self.x.connection.request_close(self.window)
        if told:
            def box():
                for window in self.poll.client_windows(self.process.pid):
                    try:
                        if (window != self.window and self.poll.is_viewable(window)
                                and tuple(self.poll.geometry(window)[2:]) != MAIN_WINDOW_SIZE):
                            return time.monotonic()
                    except FastPoll.Error:
                        pass
                return None
            shown = wait_for(box, "the box of what the save merged", timeout=120, interval=POLL)
            self.x.key("Return")

        def ended():
            pid, status, usage = os.wait4(self.process.pid, os.WNOHANG)
            return (time.monotonic(), status, usage) if pid else None

        ended, status, usage = wait_for(ended, "the program to end", timeout=120, interval=POLL)
        self.process.returncode = os.waitstatus_to_exitcode(status)
        if self.process.returncode != 0:
            raise RuntimeError(f"the program ended with code {self.process.returncode}")
        self.cpu = usage.ru_utime + usage.ru_stime
        return (shown if told else ended) - asked, usage.ru_maxrss * 1024

    def saved_file(self):
        return os.path.join(self.folder, "Data.bvk")

    def remove(self):
        if self.process.returncode is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.rmtree(self.runtime, ignore_errors=True)


def pinned(command, cpus):
    """The command on these processors only (taskset), or as it is without any."""
    return ["taskset", "-c", cpus, *command] if cpus else command


def timed(command, **options):
    started = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **options)
    return time.monotonic() - started


def start_and_close(x, poll, program, data_file=None, conflict_copy=None, cpus=None):
    """conflict_copy: a file put beside Data.bvk once the window shows, as a sync tool's
    conflict copy, so that the close has it to merge."""
    run = Run(x, poll, program, data_file, cpus)
    try:
        start = run.first_paint()
        if conflict_copy:
            shutil.copyfile(conflict_copy, os.path.join(
                run.folder, "Data.sync-conflict-20261218-013000-BENCHID.bvk"))
        close, memory = run.close(told=conflict_copy is not None)
        return start, close, memory
    finally:
        run.remove()


def ratio_line(what, ratios, target, ours, theirs, unit, scale, against):
    """One row of the table: the median of the pair ratios, their range, the target, and the
    medians of both sides for reference."""
    ratio = statistics.median(ratios)
    verdict = "met" if ratio <= target else "MISSED"
    return (f"{what:<44} {ratio:5.2f} ({min(ratios):.2f}-{max(ratios):.2f})  target {target:4.2f}"
            f" {verdict:<6}  {statistics.median(ours) * scale:8.1f} {unit} vs"
            f" {statistics.median(theirs) * scale:8.1f} {unit} {against}")


def compare(x, poll, programs, runs, data_file=None):
    """Takes turns over the programs, one empty start each to a round, and pairs every start
    with the first program's start of the same round. Each round begins with the next program
    in line, so that none always follows the same one. Naming a program twice (A=..., A2=...)
    shows how far the program differs from itself."""
    names = list(programs)
    starts = {name: [] for name in names}
    memory = {name: [] for name in names}
    cpu = {name: [] for name in names}
    for run in range(runs + 1):  # the first round only warms the page cache
        turn = run % len(names)
        for name in names[turn:] + names[:turn]:
            program = Run(x, poll, programs[name], data_file)
            try:
                start = program.first_paint()
                _, peak = program.close()
            finally:
                program.remove()
            if run:
                starts[name].append(start)
                memory[name].append(peak)
                cpu[name].append(program.cpu)

    median = statistics.median
    first = names[0]
    what = f"starts with {os.path.basename(data_file)}" if data_file else "empty starts"
    print(f"{runs} {what} each, taking turns; ratio: a start against {first}'s start "
          f"of the same round (median, lowest to highest, and the middle half); CPU: user and "
          f"system time of the whole process, start to end")
    print(f"{'program':<10} {'start ms':>9} {'ratio':>6} {'range':>13} {'middle half':>13}"
          f" {'peak MB':>8} {'CPU ms':>7}")
    for name in names:
        ratios = sorted(a / b for a, b in zip(starts[name], starts[first]))
        quartiles = statistics.quantiles(ratios, n=4)
        print(f"{name:<10} {median(starts[name]) * 1000:9.1f} {median(ratios):6.3f}"
              f" {ratios[0]:6.3f}-{ratios[-1]:<6.3f} {quartiles[0]:6.3f}-{quartiles[2]:<6.3f}"
              f" {median(memory[name]) / 1e6:8.2f} {median(cpu[name]) * 1000:7.1f}")


def default_cpus():
    """Two of the processors this driver may use: GNU sort spreads over every processor it
    finds, the program sorts on two threads, so both sides of a large case get the same two."""
    return ",".join(str(cpu) for cpu in sorted(os.sched_getaffinity(0))[:2])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program")
    parser.add_argument("--bare")
    parser.add_argument("--sample-data-file")
    parser.add_argument("--compare", nargs="+", metavar="NAME=PROGRAM",
                        help="compare the empty starts of these programs, the first the base")
    parser.add_argument("--data", help="with --compare: the data file each start gets")
    parser.add_argument("--runs", type=int, default=11, help="runs of each small start")
    parser.add_argument("--big-runs", type=int, default=5, help="runs of each large case")
    parser.add_argument("--lines", type=int, default=1_000_000)
    parser.add_argument("--cpus", default=default_cpus(),
                        help="the processors (taskset -c) of the large cases, both sides")
    parser.add_argument("--no-bus", action="store_true",
                        help="run the programs without a session bus")
    arguments = parser.parse_args()
    if arguments.no_bus:
        os.environ.pop("DBUS_SESSION_BUS_ADDRESS", None)
        measure(parser, arguments)
        return
    with SessionBus() as bus:
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        measure(parser, arguments)


def measure(parser, arguments):
    print("with a session bus" if "DBUS_SESSION_BUS_ADDRESS" in os.environ
          else "without a session bus")
    if arguments.compare:
        programs = dict(item.split("=", 1) for item in arguments.compare)
        with XServer() as x:
            compare(x, FastPoll(x.display),
                    {name: os.path.abspath(path) for name, path in programs.items()},
                    arguments.runs, arguments.data and os.path.abspath(arguments.data))
        return
    if not (arguments.program and arguments.bare and arguments.sample_data_file):
        parser.error("--program, --bare and --sample-data-file are needed without --compare")
    for option in ("program", "bare", "sample_data_file"):
        setattr(arguments, option, os.path.abspath(getattr(arguments, option)))

    work = tempfile.mkdtemp(prefix="lendlist-bench-data-")
    rows = []
    try:
        def sample(name, lines, *kind):
            path = os.path.join(work, name)
            subprocess.run([arguments.sample_data_file, str(lines), path, *kind], check=True)
            return path

        syllables = sample("syllables.bvk", arguments.lines)
        plain = sample("plain.bvk", arguments.lines, "plain")
        # Another computer's version: the same file with every hundredth line changed.
        copy = os.path.join(work, "conflict-copy.bvk")
        with open(syllables, "rb") as theirs, open(copy, "wb") as out:
            for number, line in enumerate(theirs):
                out.write(line if number % 100 else b"changed " + line)
        arguments.conflict_copy = copy
        small = sample("small.bvk", 1000)
        with XServer() as x:
            poll = FastPoll(x.display)
            rows += small_starts(x, poll, arguments, small)
            rows += large_runs(x, poll, arguments, syllables, plain, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"median of the pair ratios (lowest-highest) of {arguments.runs} small starts and "
          f"{arguments.big_runs} runs of {arguments.lines:,} entries (on processors "
          f"{arguments.cpus}); each run paired with its yardstick's run just before it")
    for row in rows:
        print(row)


def small_starts(x, poll, arguments, small):
    """Start to first frame without a data file and with 1,000 entries, each run paired with a
    bare window started just before it; the first round only warms the page cache."""
    bare, empty, thousand, bare_memory, empty_memory = [], [], [], [], []
    for run in range(arguments.runs + 1):
        yardstick, _, yardstick_memory = start_and_close(x, poll, arguments.bare)
        start, _, memory = start_and_close(x, poll, arguments.program)
        yardstick_2, _, _ = start_and_close(x, poll, arguments.bare)
        start_small, _, _ = start_and_close(x, poll, arguments.program, small)
        if run:
            bare.append((yardstick, yardstick_2))
            empty.append(start)
            thousand.append(start_small)
            bare_memory.append(yardstick_memory)
            empty_memory.append(memory)
    first = [pair[0] for pair in bare]
    second = [pair[1] for pair in bare]
    return [
        ratio_line("start to first frame, no data file", [a / b for a, b in zip(empty, first)],
                   1.10, empty, first, "ms", 1000, "[bare window]"),
        ratio_line("start to first frame, 1,000 entries",
                   [a / b for a, b in zip(thousand, second)], 1.15, thousand, second, "ms", 1000,
                   "[bare window]"),
        ratio_line("peak memory, no data file", [a / b for a, b in zip(empty_memory, bare_memory)],
                   1.20, empty_memory, bare_memory, "MB", 1 / 1e6, "[bare window]"),
    ]


def large_runs(x, poll, arguments, syllables, plain, work):
    """The large data files: each start paired with sort -f of the same file just before it,
    each close with cp + sync of the file before that, all on the same processors."""
    cpus = arguments.cpus
    sort_env = dict(os.environ, LC_ALL=LOCALE)
    copy = os.path.join(work, "copy.bvk")
    rows = []
    for what, data in (("syllables with accents", syllables), ("plain ASCII", plain)):
        starts, sorts, closes, copies, memory = [], [], [], [], []
        merging, merge_copies = [], []
        for _ in range(arguments.big_runs):
            copies.append(timed(pinned(["sh", "-c", 'cp "$0" "$1" && sync', data, copy], cpus)))
            os.remove(copy)
            sorts.append(timed(pinned(["sort", "-f", data], cpus), env=sort_env))
            start, close, peak = start_and_close(x, poll, arguments.program, data, cpus=cpus)
            starts.append(start)
            closes.append(close)
            memory.append(peak)
            if data is syllables:
                merge_copies.append(
                    timed(pinned(["sh", "-c", 'cp "$0" "$1" && sync', data, copy], cpus)))
                os.remove(copy)
                merging.append(start_and_close(x, poll, arguments.program, data,
                                               arguments.conflict_copy, cpus)[1])
        size = os.path.getsize(data)
        rows.append(ratio_line(f"start, {arguments.lines:,} entries, {what}",
                               [a / b for a, b in zip(starts, sorts)], 0.5, starts, sorts,
                               "ms", 1000, "[sort -f]"))
        if data is syllables:
            rows.append(ratio_line(f"peak memory, {arguments.lines:,} entries",
                                   [m / size for m in memory], 3.0, memory, [size] * len(memory),
                                   "MB", 1 / 1e6, "[the file's size]"))
            rows.append(ratio_line(f"close (save), {arguments.lines:,} entries",
                                   [a / b for a, b in zip(closes, copies)], 1.5, closes, copies,
                                   "ms", 1000, "[cp + sync]"))
            rows.append(ratio_line("close, one conflict copy to merge",
                                   [a / b for a, b in zip(merging, merge_copies)], 3.0, merging,
                                   merge_copies, "ms", 1000, "[cp + sync]"))
    return rows


if __name__ == "__main__":
    main()
