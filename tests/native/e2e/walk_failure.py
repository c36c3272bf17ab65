"""What a failed walk leaves behind for whoever reads its failure: the station's output and every
file of its folders (databases as a consistent copy), what the screen shows (an xwd picture and
the same as PNG), every program on the walk's accessibility bus with its tree of items, and the
state and threads of each station process the walk started.

The walk's own folder goes with the walk, so the record is written beside the build
(MORVENKAST_E2E_FAILURES_DIR names another place), one folder a failure, and the walk prints
where it is and the few facts that tell most failures apart.
"""

import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import time

# Files larger than this are named in the record but not copied.
COPY_LIMIT = 16 * 1024 * 1024
# The tree of items is read within this many seconds and this many items: a station that does
# not answer costs the record a bounded time.
TREE_SECONDS = 60
TREE_ITEMS = 20000


def record_folder(build, script):
    base = os.environ.get("MORVENKAST_E2E_FAILURES_DIR") or os.path.join(build, "e2e-failures")
    name = "%s-%s-%d" % (os.path.splitext(os.path.basename(script))[0],
                         time.strftime("%Y%m%d-%H%M%S"), os.getpid())
    folder = os.path.join(base, name)
    os.makedirs(folder, exist_ok=True)
    return folder


# The display's cookie files: a secret of the walk's display, never copied.
NOT_COPIED = ("Xauthority", "server.auth")


def copy_work(work, folder):
    """Every regular file of the walk's folder but the display's cookie, databases through
    SQLite's backup."""
    skipped = []
    for root, dirs, files in os.walk(work):
        dirs[:] = [d for d in dirs if not os.path.islink(os.path.join(root, d))]
        for name in files:
            source = os.path.join(root, name)
            target = os.path.join(folder, "work", os.path.relpath(source, work))
            try:
                if (os.path.islink(source) or not os.path.isfile(source)
                        or (root == work and name in NOT_COPIED)):
                    continue
                if name.endswith(("-wal", "-shm", "-journal")):
                    continue  # the backup of the database holds them
                size = os.path.getsize(source)
                if size > COPY_LIMIT:
                    skipped.append("%s (%d bytes)" % (source, size))
                    continue
                os.makedirs(os.path.dirname(target), exist_ok=True)
                if name.endswith(".db"):
                    backup_database(source, target)
                else:
                    shutil.copyfile(source, target)
            except (OSError, sqlite3.Error) as error:
                skipped.append("%s (%s)" % (source, error))
    if skipped:
        with open(os.path.join(folder, "not-copied.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(skipped) + "\n")


def backup_database(source, target):
    """A copy of the database as its last commit left it, the journal's pages included."""
    try:
        with sqlite3.connect("file:%s?mode=ro" % source, uri=True, timeout=10) as db, \
                sqlite3.connect(target) as copy:
            db.backup(copy)
    except sqlite3.Error:
        shutil.copyfile(source, target)
        for suffix in ("-wal", "-shm"):
            if os.path.exists(source + suffix):
                shutil.copyfile(source + suffix, target + suffix)


def save_screen(folder, xwd_to_png):
    dump = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, timeout=30,
                          check=True).stdout
    with open(os.path.join(folder, "screen.xwd"), "wb") as f:
        f.write(dump)
    xwd_to_png(dump, os.path.join(folder, "screen.png"))


def process_of(session, bus_name):
    """The pid of a program on the accessibility bus, or None."""
    try:
        return int(session.a11y_bus().call_blocking(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "GetConnectionUnixProcessID", "s", (bus_name,), timeout=session.READ_LIMIT))
    except Exception:  # gone, or the bus does not answer
        return None


def save_tree(session, folder):
    """Each program on the walk's accessibility bus with its items; answers (name, pid) of
    each program."""
    root = ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    end = time.monotonic() + TREE_SECONDS
    lines, programs, count = [], [], [0]

    def walk(item, depth):
        if count[0] >= TREE_ITEMS or time.monotonic() > end:
            return
        count[0] += 1
        try:
            state = session.state_of(item)
            box = session.extents(item)
            line = "%s%s %r%s%s%s" % (
                "  " * depth, session.role_name(item), session.name_of(item),
                " showing" if state & session.SHOWING else "",
                " enabled" if state & session.ENABLED else "",
                " at %d,%d %dx%d" % box if box else "")
            below = session.children(item)
        except Exception as error:  # gone, or the station does not answer
            lines.append("%s%s: %s" % ("  " * depth, item, error))
            return
        lines.append(line)
        for child in below:
            walk(child, depth + 1)

    try:
        apps = session.children(root)
    except Exception as error:
        apps = []
        lines.append("the accessibility bus's registry does not answer: %s" % error)
    for app in apps:
        try:
            name = session.name_of(app)
        except Exception:
            name = "?"
        pid = process_of(session, app[0])
        programs.append((name, pid))
        lines.append("== %s (pid %s, %s)" % (name, pid, app[0]))
        walk(app, 1)
    if count[0] >= TREE_ITEMS or time.monotonic() > end:
        lines.append("(the tree is cut here: %d items read)" % count[0])
    with open(os.path.join(folder, "accessibility.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return programs


def process_state(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            state = f.read().split(") ")[-1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return "ended"
    return "a zombie" if state == "Z" else "running (state %s)" % state


def save_processes(folder, pids):
    """Each station process's state and, where it runs, its threads' stacks."""
    with open(os.path.join(folder, "stations.txt"), "w", encoding="utf-8") as out:
        for pid in pids:
            state = process_state(pid)
            out.write("== station pid %d: %s\n" % (pid, state))
            if not state.startswith("running"):
                continue
            for task in sorted(os.listdir("/proc/%d/task" % pid), key=int):
                try:
                    with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                        comm = f.read().strip()
                    with open("/proc/%d/task/%s/wchan" % (pid, task)) as f:
                        wchan = f.read().strip()
                except OSError:
                    continue
                out.write("thread %s %s waits in %s\n" % (task, comm, wchan or "-"))
            out.flush()
            if shutil.which("gdb"):
                stacks = subprocess.run(
                    ["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "thread apply all bt"],
                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                    errors="replace", timeout=120, stdin=subprocess.DEVNULL)
                out.write(stacks.stdout)
                # A process gdb left is never held stopped by it.
                os.kill(pid, signal.SIGCONT)


def save(session, message):
    """Writes the record of the failure `message`; answers the lines the walk prints."""
    folder = record_folder(session.BUILD, sys.argv[0])
    told = ["what the station printed and the screen showed is saved in " + folder]
    with open(os.path.join(folder, "failure.txt"), "w", encoding="utf-8") as f:
        f.write("%s\nafter %.1f s of the walk %s on display %s\n" % (
            message, time.monotonic() - session.STARTED, sys.argv[0],
            os.environ.get("DISPLAY")))
    pids = sorted({int(pid) for pid in session.started_stations()})
    steps = (
        ("the walk's folders", lambda: copy_work(session.WORK, folder)),
        ("the screen", lambda: save_screen(folder, session.xwd_to_png)),
        ("the accessibility tree", lambda: told.append(
            "programs on the walk's accessibility bus: " + (", ".join(
                "%s (pid %s)" % program for program in save_tree(session, folder)) or "none"))),
        ("the stations", lambda: save_processes(folder, pids)),
    )
    for what, step in steps:
        try:
            step()
        except Exception as error:  # the record keeps what it could read
            told.append("%s could not be saved: %s" % (what, error))
    told.append("stations started: " + (", ".join(
        "pid %d %s" % (pid, process_state(pid)) for pid in pids) or "none"))
    return told
