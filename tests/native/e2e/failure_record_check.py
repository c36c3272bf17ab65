"""A walk that times out leaves a record that names its cause: runs timed_out_walk.py as any walk
runs (run_station_e2e.sh) and reads the record the failure printed it left: the station's output
and logs, its database, the screen's picture, the accessibility tree with the station's window,
and the station's state and threads, and no cookie of the walk's display.

Usage: failure_record_check.py <build dir>
"""

import os
import re
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = sys.argv[1]


def fail(message):
    print("FAILED: " + message, flush=True)
    sys.exit(1)


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        fail("the record has no %s" % path)


def main():
    records = tempfile.mkdtemp()
    try:
        walk = subprocess.run([os.path.join(HERE, "run_station_e2e.sh"), BUILD,
                               "timed_out_walk.py"],
                              env=dict(os.environ, MORVENKAST_E2E_FAILURES_DIR=records),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              errors="replace", timeout=600)
        print(walk.stdout, flush=True)
        if walk.returncode == 77:
            sys.exit(77)
        if walk.returncode != 1 or "FAILED: timed out waiting for a text the station never " \
                                    "shows" not in walk.stdout:
            fail("the walk did not time out as it should (exit %d)" % walk.returncode)
        pid = re.search(r"^station pid (\d+)$", walk.stdout, re.M)
        saved = re.search(r"^.* is saved in (\S+)$", walk.stdout, re.M)
        if not pid or not saved:
            fail("the failed walk did not say where its record is")
        pid, folder = int(pid.group(1)), saved.group(1)
        if not folder.startswith(records + os.sep) or not os.path.isdir(folder):
            fail("the record %s is not in the folder the walk was given" % folder)

        if "timed out waiting for a text the station never shows" not in read(
                os.path.join(folder, "failure.txt")):
            fail("the record does not say what failed")
        work = os.path.join(folder, "work")
        if "native sidecar started pid=%d" % pid not in read(
                os.path.join(work, "share", "morvenkast-desktop", "logs",
                             "runtime-selector.log")):
            fail("the record's selector log does not name the station's start")
        read(os.path.join(work, "webview.out"))
        with sqlite3.connect("file:%s?mode=ro" % os.path.join(work, "data", "client_data.db"),
                             uri=True) as db:
            db.execute("SELECT count(*) FROM pack").fetchone()
        for secret in ("Xauthority", "server.auth"):
            if os.path.exists(os.path.join(work, secret)):
                fail("the record keeps the display's cookie file %s" % secret)

        with open(os.path.join(folder, "screen.xwd"), "rb") as f:
            header = struct.unpack(">8I", f.read(32))
        if header[4:6] != (1366, 768):
            fail("the screen's picture is %dx%d" % header[4:6])
        with open(os.path.join(folder, "screen.png"), "rb") as f:
            png = f.read(24)
        if png[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", png[16:24]) != (1366, 768):
            fail("the record has no PNG of the screen")

        tree = read(os.path.join(folder, "accessibility.txt"))
        if "== morvenkast-native (pid %d" % pid not in tree or "'Весовая станция' showing" \
                not in tree:
            fail("the record's accessibility tree has no station window:\n" + tree[:2000])
        stations = read(os.path.join(folder, "stations.txt"))
        if "== station pid %d: running" % pid not in stations or \
                not re.search(r"^thread %d \S+ waits in " % pid, stations, re.M):
            fail("the record does not give the running station's threads:\n" + stations[:2000])
        if shutil.which("gdb") and not re.search(r"^Thread 1 .*LWP %d" % pid, stations, re.M):
            fail("the record has no stacks of the station's threads:\n" + stations[:2000])
        if "programs on the walk's accessibility bus: morvenkast-native (pid %d)" % pid \
                not in walk.stdout or "stations started: pid %d running" % pid not in walk.stdout:
            fail("the failed walk did not say what ran on its bus and which stations ran")
    finally:
        shutil.rmtree(records, ignore_errors=True)
    print("a timed-out walk's record: ok", flush=True)


if __name__ == "__main__":
    main()
