"""The native station's update round trip with the real programs.

A copy of the station and the maintenance helper in a private install folder; a loopback
release feed (plain http with the insecure switch) offers 2.0.5, first with a digest that
does not match its package: the operator opens the update screen through the rail (AT-SPI
positions, xdotool taps), sees the refusal, downloads the good package with progress and
installs it. The helper replaces the install folder's files with the release (the station
program and a release note file), starts it, and the new station confirms its health. From
the restarted station the operator restores the previous version: the release note is gone
and the station runs again from the install folder.
"""

import base64
import hashlib
import http.server
import json
import os
import shutil
import signal
import subprocess
import threading
import zipfile

from station_session import (BUILD, DEADLINE, WORK, fail, find_label, station_app, station_env,
                             tap, try_wait, wait_for)

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
SECRET_KEY = os.path.join(SOURCE, "tests", "maintenance", "fixtures", "test-update-key.sec")
INSTALL = os.path.join(WORK, "install")
DATA = os.path.join(WORK, "data")
STATION = os.path.join(INSTALL, "morvenkast-native")
RELEASE_NOTE = os.path.join(INSTALL, "release.txt")


class Feed:
    """Serves a path → bytes table on 127.0.0.1; the table may change while it runs."""

    def __init__(self):
        self.files = {}
        feed = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = feed.files.get(self.path)
                if body is None:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.server.server_address[1], path)


def make_package(path, version, station):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        z.writestr(".morvenkast-update.json", json.dumps(
            {"schema": 1, "version": version, "platform": "windows-x86_64"}))
        z.writestr("release.txt", version)
        entry = zipfile.ZipInfo("morvenkast-native")
        entry.create_system = 3
        entry.external_attr = 0o100755 << 16
        z.writestr(entry, station)
    signature = path + ".minisig"
    subprocess.run(["minisign", "-S", "-s", SECRET_KEY, "-m", path, "-x", signature,
                    "-t", "morvenkast e2e package"], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(path, "rb") as f:
        data = f.read()
    with open(signature, "rb") as f:
        sig = base64.b64encode(f.read()).decode()
    return data, sig


def manifest(version, url, data, sig, sha=None):
    return json.dumps({
        "schema": 1, "version": version, "notes": "Новая версия весовой станции",
        "publishedAt": "2026-12-17T06:00:00Z",
        "platforms": {"windows-x86_64": {
            "url": url, "signature": sig, "sha256": sha or hashlib.sha256(data).hexdigest(),
            "size": len(data), "format": "portable-zip"}}}).encode()


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def station_pids():
    """Processes running a station file of this test's own folders."""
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


def tap_label(text):
    found = try_wait(lambda: find_label(text), DEADLINE)
    if not found:
        fail("timed out waiting for label %s; station output:\n%s" % (text, (read(os.path.join(
            WORK, "station.out")) or b"").decode(errors="replace")[-3000:]))
    tap(*found)


def open_update_screen():
    tap_label("Обновление")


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


def main():
    os.makedirs(INSTALL)
    shutil.copy2(os.path.join(BUILD, "webview", "morvenkast-native"), STATION)
    shutil.copy2(os.path.join(BUILD, "maintenance", "morvenkast-maintenance"), INSTALL)
    original = read(STATION)
    data, sig = make_package(os.path.join(WORK, "package-2.0.5.zip"), "2.0.5", original)
    feed = Feed()
    package_url = feed.url("/packages/2.0.5.mkupdate")
    feed.files["/packages/2.0.5.mkupdate"] = data
    feed.files["/native-latest.json"] = manifest("2.0.5", package_url, data, sig, sha="0" * 64)

    env = station_env(MORVENKAST_DATA_DIR=DATA,
                      MORVENKAST_NATIVE_UPDATE_ENDPOINT=feed.url("/native-latest.json"),
                      MORVENKAST_UPDATE_ALLOW_INSECURE="1")
    out = open(os.path.join(WORK, "station.out"), "a")
    first = subprocess.Popen([STATION], env=env, stdout=out, stderr=subprocess.STDOUT)
    try:
        # Opening the screen checks the feed: 2.0.5 is offered.
        open_update_screen()
        wait_for("the offer", lambda: find_label("ДОСТУПНО: 2.0.5"))
        tap_label("СКАЧАТЬ")
        wait_for("the refusal", lambda: find_label("update package size or SHA-256 mismatch"))
        tap_label("ПОНЯТНО")
        if os.path.exists(os.path.join(DATA, "updates", "staged", "2.0.5", "package.mkupdate")):
            fail("a refused package was staged")

        # The feed is mended; opening the screen again checks again and the download passes.
        feed.files["/native-latest.json"] = manifest("2.0.5", package_url, data, sig)
        open_update_screen()
        wait_for("the offer", lambda: find_label("ДОСТУПНО: 2.0.5"))
        tap_label("СКАЧАТЬ")
        wait_for("the verified package", lambda: find_label("100%"))
        tap_label("УСТАНОВИТЬ И ПЕРЕЗАПУСТИТЬ")

        # The station ends by itself and the helper takes over.
        try:
            first.wait(timeout=60)
        except subprocess.TimeoutExpired:
            fail("the station did not end after the install hand-over")
        transactions = os.path.join(DATA, "updates", "transactions")
        transaction = wait_for("the transaction", lambda: [
            os.path.join(transactions, n) for n in os.listdir(transactions)
            if n.startswith("2.0.5-")] if os.path.isdir(transactions) else None)[0]
        wait_for("the confirmed update",
                 lambda: status_state(transaction, "status.json") == "confirmed")
        if read(RELEASE_NOTE) != b"2.0.5" or read(STATION) != original:
            fail("the install folder does not hold the new release")

        # From the new release, the previous version is restored.
        wait_for("the restarted station", station_app)
        open_update_screen()
        tap_label("ВОССТАНОВИТЬ ПРЕДЫДУЩУЮ ВЕРСИЮ")
        wait_for("the confirmation", lambda: find_label("Восстановить предыдущую версию?"))
        tap_label("ВОССТАНОВИТЬ")
        try:
            wait_for("the restore", lambda: status_state(
                transaction, "manual-rollback-status.json") == "manually-rolled-back")
        except SystemExit:
            print(report(transaction), flush=True)
            raise
        if read(RELEASE_NOTE) is not None or read(STATION) != original:
            fail("the install folder does not hold the previous version again")
        if os.path.exists(os.path.join(DATA, "updates", "last-transaction.json")):
            fail("the restore point is still offered after the restore")
        wait_for("the previous station", lambda: any(
            os.readlink("/proc/%d/exe" % pid) == STATION for pid in station_pids()
            if os.path.exists("/proc/%d/exe" % pid)))
        wait_for("its window", station_app)
    finally:
        for pid in station_pids():
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        feed.server.shutdown()
    print("native update end to end: ok", flush=True)


if __name__ == "__main__":
    main()
