"""What every end-to-end check of the native station shares: the private station folders, the
AT-SPI view of the window, xdotool taps and the web view that starts the station.

Each check is its own script run by run_station_e2e.sh as `script <build dir> <work dir>`.
"""

import json
import os
import re
import signal
import sqlite3
import struct
import subprocess
import sys
import time
import urllib.request
import zlib

import dbus
import pyatspi
from gi.repository import Atspi

import walk_failure

BUILD = sys.argv[1]
WORK = sys.argv[2]
WEBVIEW = os.path.join(BUILD, "webview", "morvenkast_webview")
DEADLINE = 90  # seconds for any one state to appear; CI machines are slow, states are awaited


RECORDED = []


def fail(message):
    """Ends the walk with `message`; the first failure of a walk also leaves its record (see
    walk_failure.py) and prints where."""
    print("FAILED: " + message, flush=True)
    record_failure(message)
    sys.exit(1)


def record_failure(message):
    if RECORDED:
        return
    RECORDED.append(message)
    for line in walk_failure.save(sys.modules[__name__], message):
        print(line, flush=True)


def record_uncaught(kind, value, trace):
    """A walk ended by an exception leaves its record as a failed one does."""
    sys.__excepthook__(kind, value, trace)
    if not issubclass(kind, KeyboardInterrupt):
        record_failure("%s: %s" % (kind.__name__, value))


sys.excepthook = record_uncaught


def try_wait(probe, timeout):
    """The probe's first true value within the timeout, or None.

    A probe mostly walks the window through AT-SPI, a round trip through the bus and the station
    for every item: the pause between probes grows while the state is awaited, and is at least
    twice the last probe's own time, so a long wait on a busy machine spends at most a third of
    its time walking and takes no processor from the station it waits for."""
    end = time.monotonic() + timeout
    pause = 0.1
    while True:
        began = time.monotonic()
        value = probe()
        if value:
            return value
        now = time.monotonic()
        if now >= end:
            return None
        time.sleep(min(max(pause, 2 * (now - began)), end - now))
        pause = min(pause * 1.5, 0.6)


STARTED = time.monotonic()


def wait_for(what, probe, timeout=DEADLINE):
    begun = time.monotonic()
    value = try_wait(probe, timeout)
    if not value:
        fail("timed out waiting for %s; the window shows: %s" % (what, shown_labels()))
    # Where the walk is and how long each state took: a walk the test runner stops at its time
    # limit says no more than this.
    print("%7.1f s  %s (%.1f s)" % (time.monotonic() - STARTED, what, time.monotonic() - begun),
          flush=True)
    return value


def steady(probe):
    """A probe that answers what `probe` found only once two probes in a row found the same: a
    place read while the page is still being laid out is where the control was then, and a tap
    there can land beside it."""
    last = [None]

    def twice():
        now = probe()
        same = now is not None and now == last[0]
        last[0] = now
        return now if same else None
    return twice


def shown_labels():
    """The texts on screen, for a failure message."""
    app = station_app()
    if app is None:
        return "(no station window)"
    return " | ".join(name for role, name, _, _ in accessible_items(app, [], ("label",))
                      if name)[:4000]


# The window's text table: one row a text, its name then its Russian, English, German and
# Ukrainian forms.
UI_TEXTS = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..", "native",
                                        "weighing", "ui_texts.tsv"))


def ui_text_rows(min_columns):
    """The rows of the text table with at least `min_columns` columns, comments left out."""
    with open(UI_TEXTS, encoding="utf-8") as f:
        for line in f:
            columns = line.rstrip("\n").split("\t")
            if not line.startswith("#") and len(columns) >= min_columns:
                yield columns


def station_env(**extra):
    """The station's environment. Checks of a screen other than the login skip the operator
    prompt; a check passes NAME=None to leave a variable out."""
    env = dict(os.environ)
    env.update({
        "HOME": WORK,
        "XDG_DATA_HOME": os.path.join(WORK, "share"),
        "MORVENKAST_DATA_DIR": os.path.join(WORK, "data"),
        "MORVENKAST_INGRESS_PORT": "0",
        "MORVENKAST_DISCOVERY_PORT": "0",
        "MORVENKAST_DISCOVERY_TARGETS": "none",
        "QT_QPA_PLATFORM": "xcb",
        "QT_QUICK_BACKEND": "software",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "MORVENKAST_NATIVE_WINDOWED": "1",
        "MORVENKAST_NATIVE_WINDOW_WIDTH": "1366",
        "MORVENKAST_NATIVE_WINDOW_HEIGHT": "768",
        "MORVENKAST_NATIVE_SKIP_OPERATOR_PROMPT": "1",
    })
    for name in ("MORVENKAST_UI_RUNTIME", "MORVENKAST_NATIVE_EXECUTABLE"):
        env.pop(name, None)
    env.update(extra)
    return {name: value for name, value in env.items() if value is not None}


def selector_log():
    path = os.path.join(WORK, "share", "morvenkast-desktop", "logs", "runtime-selector.log")
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def catalogue_table_ready(database):
    """Whether the station has made its database with the catalogue's table, so a check may
    write products into it as a synchronisation would."""
    if not os.path.exists(database):
        return False
    try:
        with sqlite3.connect(database, timeout=10) as db:
            return db.execute("SELECT count(*) FROM sqlite_master WHERE name = "
                              "'nomenclature'").fetchone()[0] == 1
    except sqlite3.Error:
        return False


def station_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "morvenkast-native":
            return app
    return None


def accessible_items(node, out, roles=None, enabled=False):
    """(role name, name, centre x, centre y) of every item that shows on screen, of those
    `roles` only where they are given, and only those that read enabled where `enabled` is."""
    out.extend((role, name, x + width // 2, y + height // 2)
               for role, name, x, y, width, height in item_boxes(node, [], roles, enabled))
    return out


# The walks below read the station's items straight from the accessibility bus, an item a
# (bus name, object path) pair: the bus gives all of an item's children in one read, where
# pyatspi asks for each child by itself and makes an object of each.
ACCESSIBLE = "org.a11y.atspi.Accessible"
# A read the station has not answered within this many seconds fails the walk it is part of.
READ_LIMIT = 5.0
SHOWING = 1 << int(Atspi.StateType.SHOWING)  # in the first word of an item's state set
ENABLED = 1 << int(Atspi.StateType.ENABLED)
A11Y_BUS = []
ROLE_NAMES = {}


def a11y_bus():
    """The session's accessibility bus, connected at the first read."""
    if not A11Y_BUS:
        address = dbus.SessionBus().get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(
            dbus_interface="org.a11y.Bus")
        A11Y_BUS.append(dbus.bus.BusConnection(str(address)))
    return A11Y_BUS[0]


def read(item, interface, method, signature="", args=()):
    """One read of an item; a dbus.DBusException where the item is gone or the station does not
    answer."""
    return a11y_bus().call_blocking(item[0], item[1], interface, method, signature, args,
                                    timeout=READ_LIMIT)


def item_of(node):
    """The bus name and path of a pyatspi item."""
    return (node.app.bus_name, node.path)


def state_of(item):
    """The first word of the item's state set."""
    return int(read(item, ACCESSIBLE, "GetState")[0])


def shows(item):
    return bool(state_of(item) & SHOWING)


def role_name(item):
    role = int(read(item, ACCESSIBLE, "GetRole"))
    if role not in ROLE_NAMES:
        ROLE_NAMES[role] = Atspi.role_get_name(Atspi.Role(role))
    return ROLE_NAMES[role]


def name_of(item):
    return str(read(item, "org.freedesktop.DBus.Properties", "Get", "ss", (ACCESSIBLE, "Name")))


def children(item):
    return [(str(name), str(path)) for name, path in read(item, ACCESSIBLE, "GetChildren")]


def extents(item):
    """(x, y, width, height) of an item on the screen, or None for one without a place (no
    Component interface)."""
    try:
        x, y, width, height = read(item, "org.a11y.atspi.Component", "GetExtents", "u",
                                   (int(Atspi.CoordType.SCREEN),))
    except dbus.DBusException as error:
        if error.get_dbus_name() in ("org.freedesktop.DBus.Error.UnknownMethod",
                                     "org.freedesktop.DBus.Error.UnknownInterface"):
            return None
        raise
    return (int(x), int(y), int(width), int(height))


def item_boxes(node, out, roles=None, enabled=False):
    """(role name, name, x, y, width, height) of every item that shows on screen, the window
    itself included; of those `roles` only where they are given, and of those that read enabled
    only where `enabled` is. Every read is a round trip through the bus and the station, so each
    is made once, and the items below one that does not show (which cannot show either) are not
    read. Whether an item shows is read first: most items that do not show take no other read;
    and its role next, so the items of other roles than those asked for take no more."""
    def walk(item, top):
        try:
            if not top:
                state = state_of(item)
                if not state & SHOWING:
                    return
                role = role_name(item)
                # A control the station draws disabled while it works ignores a tap.
                box = extents(item) if (roles is None or role in roles) and (
                    not enabled or state & ENABLED) else None
                if box is not None:
                    out.append((role, name_of(item)) + box)
            for child in children(item):
                walk(child, False)
        except Exception:  # the tree changes while it is walked; the next poll sees it settled
            pass

    try:
        walk(item_of(node), node.getRoleName() == "application")
    except Exception:  # gone before the walk began
        pass
    return out


def screen_size():
    """The X screen's width and height in pixels."""
    out = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True,
                         check=True).stdout.split()
    return int(out[0]), int(out[1])


# The roles a text on screen has: a label, or a push button, which names its caption itself (the
# caption inside it is not read a second time).
TEXT_ROLES = ("label", "push button")


def find_label(text):
    """The centre of a text on screen: a label so named, or a push button whose caption it is."""
    app = station_app()
    if app is None:
        return None
    for _, name, x, y in accessible_items(app, [], TEXT_ROLES):
        if name == text:
            return (x, y)
    return None


def run_webview(**extra):
    """Runs the web view to its end; its output goes to a file, since the station it starts
    inherits the output and would keep a pipe open."""
    with open(os.path.join(WORK, "webview.out"), "a") as out:
        done = subprocess.run([WEBVIEW], env=station_env(**extra), timeout=DEADLINE,
                              stdout=out, stderr=subprocess.STDOUT)
    return done.returncode


# The headless web view's ready line, with the port it bound for its page and IPC.
SHELL_READY = re.compile(r"webview shell listening on http://127\.0\.0\.1:(\d+)/")


def seed_demo_data(out_name):
    """The demo data (with its operators) through the headless web view's own command; the
    command's answer. The shell binds a free port of its own and names it on its ready line: a
    port found free and let go could be another station's before the shell binds it, and the
    shell would end at once on "failed to listen"."""
    token = "e2e-seed-token"
    out_path = os.path.join(WORK, out_name)
    with open(out_path, "w") as out:
        shell = subprocess.Popen([WEBVIEW], stdout=out, stderr=subprocess.STDOUT,
                                 env=station_env(MORVENKAST_UI_RUNTIME="webview",
                                                 MORVENKAST_WEBVIEW_HEADLESS="1",
                                                 MORVENKAST_IPC_PORT=None,
                                                 MORVENKAST_IPC_TOKEN=token))
    try:
        def listening():
            with open(out_path, encoding="utf-8", errors="replace") as f:
                output = f.read()
            if shell.poll() is not None:
                fail("the web view shell ended with %d:\n%s" % (shell.returncode, output))
            found = SHELL_READY.search(output)
            return found and int(found.group(1))
        port = wait_for("the web view shell", listening)
        request = urllib.request.Request(
            "http://127.0.0.1:%d/ipc/desktop_seed_demo_data" % port, data=b"{}",
            headers={"Content-Type": "application/json", "X-Morvenkast-Token": token})
        with urllib.request.urlopen(request, timeout=DEADLINE) as reply:
            return json.loads(reply.read())
    finally:
        if shell.poll() is None:
            shell.send_signal(signal.SIGTERM)
        shell.wait(timeout=DEADLINE)


def start_station(**extra):
    """Starts the station through the web view; the native program's pid and path."""
    started = run_webview(**extra)
    if started != 0:
        fail("morvenkast_webview ended with %d: %s" % (started, webview_output()))
    # The last start: a check may start the station more than once in one data folder.
    matches = re.findall(r"native sidecar started pid=(\d+) path=(\S+)", selector_log())
    if not matches:
        fail("the web view did not start the native station:\n" + selector_log())
    return int(matches[-1][0]), matches[-1][1]


def stop_station(pid):
    """SIGTERM, then waits for the station's own report of a clean stop."""
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    wait_for("a clean stop", lambda: "standalone native runtime stopped cleanly" in selector_log())


def started_stations():
    """The pids of the stations the web view started in this walk, in their order."""
    return [int(pid) for pid in re.findall(r"native sidecar started pid=(\d+)", selector_log())]


def webview_output():
    with open(os.path.join(WORK, "webview.out"), encoding="utf-8", errors="replace") as f:
        return f.read()


def png_size_and_colours(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("snapshot is no PNG")
    width, height = struct.unpack(">II", data[16:24])
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    pixels = zlib.decompress(idat)
    return width, height, len(set(pixels))


def xwd_to_png(xwd, path):
    """Writes the 32-bit TrueColor screen dump `xwd` (as `xwd -root` writes it) as an RGB PNG; a
    ValueError for another kind of dump."""
    fields = struct.unpack(">25I", xwd[:100])
    header_size, version, _, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask, ncolors = fields[14], fields[15], fields[16], fields[19]
    if version != 7 or bits_per_pixel != 32 or depth < 24:
        raise ValueError("the screen dump is not a 32-bit xwd image (version %d, %d bits)" %
                         (version, bits_per_pixel))
    pixels = xwd[header_size + 12 * ncolors:]
    shift = {mask: (mask & -mask).bit_length() - 1 for mask in (red_mask, green_mask, blue_mask)}
    order = "<" if byte_order == 0 else ">"
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        line = pixels[y * bytes_per_line:y * bytes_per_line + 4 * width]
        for (value,) in struct.iter_unpack(order + "I", line):
            rows += bytes(((value & m) >> shift[m]) & 0xFF for m in (red_mask, green_mask, blue_mask))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def tap(x, y):
    """An operator's tap at a screen position (the centre AT-SPI reports for an item)."""
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)
