"""What the update walks share: the README's commands as written, the stations running from a
walk's own folders, the update screen's labels and taps, and the helper's status files in an
update transaction."""

import json
import os
import subprocess
import signal

from station_session import (DEADLINE, TEXT_ROLES, WORK, accessible_items, fail, find_label,
                             station_app, tap, try_wait, wait_for)

SOURCE = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                       ".."))


def readme_commands(title):
    """The indented commands of the README's section `title`, in order, continued lines
    joined."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    start = text.find("\n## " + title)
    if start < 0:
        fail("the README has no section %r" % title)
    end = text.find("\n## ", start + 1)
    commands, pending = [], ""
    for line in text[start:end if end > 0 else len(text)].splitlines():
        if not line.startswith("    ") and not pending:
            continue
        pending += line.strip()
        if pending.endswith("\\"):
            pending = pending[:-1] + " "
            continue
        commands.append(pending)
        pending = ""
    return commands


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def running(pid):
    """The process exists and has not ended (a zombie has ended)."""
    stat = read("/proc/%d/stat" % pid)
    return stat is not None and stat.rsplit(b")", 1)[1].split()[0] != b"Z"


def station_pids():
    """Processes running a program file of this test's own folders."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            exe = os.readlink("/proc/%s/exe" % entry)
        except OSError:
            continue
        if exe.startswith(WORK):
            pids.append(int(entry))
    return pids


def station_running_from(program, excluded):
    """The pid of a running station started from the program file `program` as it is now,
    other than the `excluded` ones."""
    for pid in station_pids():
        try:
            exe = os.readlink("/proc/%d/exe" % pid)
        except OSError:
            continue
        if exe == program and pid not in excluded and running(pid):
            return pid
    return None


def in_sight(text):
    """The label's place once the screen shows it whole: a control that a scrolling view cuts is
    not reported, so the view is turned down towards it (a wheel step over the window's middle)."""
    found = find_label(text)
    if not found:
        size = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True)
        if size.returncode == 0 and len(size.stdout.split()) == 2:
            width, height = (int(v) for v in size.stdout.split())
            subprocess.run(["xdotool", "mousemove", str(width // 2), str(height // 2), "click",
                            "5"], check=False)
    return found


def tap_label(text):
    found = try_wait(lambda: find_label(text), 5) or try_wait(lambda: in_sight(text), DEADLINE)
    if not found:
        fail("timed out waiting for label %s; station output:\n%s" % (text, (read(os.path.join(
            WORK, "station.out")) or b"").decode(errors="replace")[-3000:]))
    tap(*found)


def open_update_screen():
    """Opening the screen checks the feed."""
    tap_label("Обновление")


def find_item(name):
    app = station_app()
    for _, found, x, y in accessible_items(app, []) if app else []:
        if found == name:
            return (x, y)
    return None


def shown_labels():
    app = station_app()
    items = accessible_items(app, []) if app else []
    return [name for role, name, _, _ in items if role in TEXT_ROLES]


def download(version):
    open_update_screen()
    wait_for("the offer of " + version, lambda: find_label("ДОСТУПНО: " + version))
    tap_label("СКАЧАТЬ")


def status_state(transaction, name):
    text = read(os.path.join(transaction, name))
    return json.loads(text)["state"] if text else None


def report(transaction):
    """What the helper and the stations left, for a failure message."""
    lines = ["transaction: " + ", ".join(sorted(os.listdir(transaction)))]
    for name in ("status.json", "manual-rollback-status.json"):
        lines.append("%s: %s" % (name, read(os.path.join(transaction, name))))
    lines.append("station output:\n" + (read(os.path.join(WORK, "station.out")) or b"").decode(
        errors="replace")[-3000:])
    return "\n".join(lines)


def wait_for_status(transaction, name, state):
    try:
        wait_for("%s %s" % (name, state), lambda: status_state(transaction, name) == state)
    except SystemExit:
        print(report(transaction), flush=True)
        raise


def transaction_of(data, version):
    """The update transaction of `version` in the data folder `data`, once it is there."""
    transactions = os.path.join(data, "updates", "transactions")
    return wait_for("the transaction of " + version, lambda: [
        os.path.join(transactions, n) for n in os.listdir(transactions)
        if n.startswith(version + "-")] if os.path.isdir(transactions) else None)[0]


def stop_stations():
    """Ends every process running a program file of this test's own folders, and waits until
    they have: one still ending writes its log into the work folder while it is removed."""
    for pid in station_pids():
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    if try_wait(lambda: not any(running(pid) for pid in station_pids()), DEADLINE):
        return
    for pid in station_pids():
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
