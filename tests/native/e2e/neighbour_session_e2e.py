"""The station restarted while another program on this machine runs a desktop session of its own
on the walk's display number, end to end.

The other program is the same user with DISPLAY naming the walk's display and a D-Bus session of
its own, as a second walk or another program's station under test would be: its accessibility bus
starts, and it opens the display. The walk's display and accessibility bus stay the walk's: the
other program cannot open the display, and the stations started beside it and after it ended show
their windows on the walk's bus, as the one before it did.
"""

import os
import pwd
import signal
import subprocess

from printer_truth_e2e import stop
from station_session import DEADLINE, WORK, fail, find_label, start_station, wait_for

RAIL = "Весовая станция"


# What the other program runs inside its own D-Bus session: it opens the display, then asks its
# session for the accessibility bus, which starts it as a desktop session's first screen reader
# or accessible program does; it writes what it found into its folder and stays until its input
# closes.
NEIGHBOUR = r"""
import os, subprocess, sys
import dbus

folder = sys.argv[1]


def write(name, value):
    with open(os.path.join(folder, name + ".part"), "w") as f:
        f.write(value)
    os.rename(os.path.join(folder, name + ".part"), os.path.join(folder, name))


opened = subprocess.run(["xdotool", "getdisplaygeometry"], stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL, timeout=30).returncode == 0
write("display", "opened" if opened else "refused")
bus = dbus.SessionBus().get_object("org.a11y.Bus", "/org/a11y/bus")
write("a11y-bus", str(bus.GetAddress(dbus_interface="org.a11y.Bus")))
sys.stdin.read()
"""


class NeighbourSession:
    """Another program of this machine's user while the walk runs: a D-Bus session of its own
    with its accessibility bus, and DISPLAY naming the walk's display, as a second walk on the same
    display number or another program's station under test has. Nothing of the walk's session
    but the display's name is passed on."""

    def __init__(self):
        self.folder = os.path.join(WORK, "neighbour")
        self.process = None

    def __enter__(self):
        os.makedirs(self.folder, exist_ok=True)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
               "HOME": pwd.getpwuid(os.getuid()).pw_dir,
               "DISPLAY": os.environ["DISPLAY"]}
        with open(os.path.join(self.folder, "output"), "w") as out:
            self.process = subprocess.Popen(
                ["dbus-run-session", "--", "/usr/bin/python3", "-c", NEIGHBOUR, self.folder],
                env=env, stdin=subprocess.PIPE, stdout=out, stderr=subprocess.STDOUT,
                start_new_session=True)
        return self

    def _read(self, name):
        if self.process.poll() is not None:
            fail("the other program's session ended with %d:\n%s"
                 % (self.process.returncode, self._read_file("output")))
        return self._read_file(name)

    def _read_file(self, name):
        try:
            with open(os.path.join(self.folder, name), encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def bus_address(self):
        """Its accessibility bus's address, once it has one."""
        return self._read("a11y-bus")

    def opened_display(self):
        """Whether it could open the walk's display."""
        return self._read_file("display") == "opened"

    def __exit__(self, *exc):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        return False


def main():
    pid, _ = start_station()
    try:
        wait_for("the first start's window", lambda: find_label(RAIL))
        with NeighbourSession() as neighbour:
            wait_for("the other program's accessibility bus", neighbour.bus_address)
            stop(pid)
            pid, _ = start_station()
            wait_for("the restarted station's window", lambda: find_label(RAIL))
            if neighbour.opened_display():
                fail("another program on this machine opened the walk's display %s"
                     % os.environ["DISPLAY"])
        # The other session has ended, its bus with it, as a session before the walk's on the
        # same display number may end only once the walk's has begun.
        stop(pid)
        pid, _ = start_station()
        wait_for("the window after the other session ended", lambda: find_label(RAIL))
    finally:
        stop(pid)
    print("station restarted beside another program's session: ok", flush=True)


if __name__ == "__main__":
    main()
