"""The native station's update round trip with the real programs.

A copy of the station and the maintenance helper as the tests build them, trusting the test key,
in a private install folder, and a loopback release feed over https whose certificate only this
station trusts (SSL_CERT_FILE); the insecure switch is off. The operator opens the update
screen through the rail (AT-SPI positions, xdotool taps).

The feed first offers the older 2.0.3, which the station takes as no offer; a copy of that
release on a USB stick is refused as not newer, and one whose package name holds a path is
refused too. Then the feed offers 2.0.5 in three forms the station refuses, each with its text
on screen and nothing staged: a digest that does not match the package, a package signed with
another key, and a package address that redirects down to plain http (never asked).

Then it offers 2.0.6, whose station program ends at start without confirming its health: the
helper puts the previous program files and data back and starts the old station again. That
station downloads 2.0.5 with progress and installs it; the helper replaces the install folder's
files with the release (the station program and a release note), starts it, and the new
station confirms its health. From the restarted station the operator restores the previous
version: the release note is gone and the station runs again from the install folder.
"""

import base64
import hashlib
import json
import os
import shutil
import subprocess
import zipfile

from loopback_peers import LoopbackPeer, ReleaseFeed
from station_session import (BUILD, WORK, fail, find_label, selector_log, station_app, station_env,
                             tap, wait_for)
from update_session import (download, find_item, open_update_screen, read, shown_labels,
                            station_running_from, stop_stations, tap_label, transaction_of,
                            wait_for_status)

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
SECRET_KEY = os.path.join(SOURCE, "tests", "maintenance", "fixtures", "test-update-key.sec")
INSTALL = os.path.join(WORK, "install")
DATA = os.path.join(WORK, "data")
STATION = os.path.join(INSTALL, "morvenkast-native")
RELEASE_NOTE = os.path.join(INSTALL, "release.txt")
RESTORE_POINT = os.path.join(DATA, "updates", "last-transaction.json")
# What the station of the broken release leaves behind: its command line, once it was started.
BROKEN_STARTED = os.path.join(WORK, "broken-release-started")
BROKEN_STATION = ("#!/bin/sh\n# A release that ends before its window comes up.\n"
                  "echo \"$@\" > '%s'\nexit 70\n" % BROKEN_STARTED).encode()


class PlainHttpPeer(LoopbackPeer):
    """A plain http address on this machine that the station must never ask."""

    def serve(self, conn):
        conn.close()


def other_key():
    """A minisign key pair of this run, which the station does not trust; its secret key."""
    folder = os.path.join(WORK, "other-key")
    os.makedirs(folder)
    secret = os.path.join(folder, "other.sec")
    subprocess.run(["minisign", "-G", "-W", "-p", os.path.join(folder, "other.pub"),
                    "-s", secret], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return secret


def make_package(name, version, station, secret_key=SECRET_KEY):
    """A signed package holding the station program and a release note: (bytes, signature)."""
    path = os.path.join(WORK, name)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        z.writestr(".morvenkast-update.json", json.dumps(
            {"schema": 1, "version": version, "platform": "windows-x86_64"}))
        z.writestr("release.txt", version)
        entry = zipfile.ZipInfo("morvenkast-native")
        entry.create_system = 3
        entry.external_attr = 0o100755 << 16
        z.writestr(entry, station)
    signature = path + ".minisig"
    subprocess.run(["minisign", "-S", "-s", secret_key, "-m", path, "-x", signature,
                    "-t", "morvenkast e2e package"], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(path, "rb") as f:
        data = f.read()
    with open(signature, "rb") as f:
        sig = base64.b64encode(f.read()).decode()
    return data, sig


def manifest(version, url, package, sha=None):
    data, sig = package
    return json.dumps({
        "schema": 1, "version": version, "notes": "Новая версия весовой станции",
        "publishedAt": "2026-12-17T06:00:00Z",
        "platforms": {"windows-x86_64": {
            "url": url, "signature": sig, "sha256": sha or hashlib.sha256(data).hexdigest(),
            "size": len(data), "format": "portable-zip"}}}).encode()


def told_once(text):
    """A refusal on the update screen is told there once, by the card's banner: no attention
    dialog and no status line repeats it."""
    told = [name for name in shown_labels() if name.endswith(text)]
    if len(told) != 1 or "ПОНЯТНО" in shown_labels():
        fail("the refusal %r is told as %s" % (text, " | ".join(shown_labels())))


def told_failure(text, cause=None):
    """The attention dialog a start opens with `text` (and the cause beneath), closed."""
    wait_for("the notice %r" % text, lambda: find_label(text))
    if cause is not None:
        wait_for("its cause %r" % cause, lambda: find_label(cause))
    tap_label("ПОНЯТНО")
    wait_for("the notice closed", lambda: not find_label(text))


def offline_refusals(feed, package):
    """The feed offers the older 2.0.3, which is no offer; then an update file on a USB stick
    is refused for an older version, for a package name with a path in it, for a file that is
    no manifest, for an edited manifest above a signed package and for a mistyped path."""
    feed.files["/native-latest.json"] = manifest(
        "2.0.3", feed.url("/packages/2.0.3.mkupdate"), package)
    open_update_screen()
    # The screen sets the check going as it opens; the check button's caption is back once
    # it has ended.
    wait_for("the ended check", lambda: find_label("ПРОВЕРИТЬ ОБНОВЛЕНИЯ"))
    shown = shown_labels()
    if any(name.startswith("ДОСТУПНО") for name in shown) or "ПОНЯТНО" in shown:
        fail("the feed's older release was not taken as current: %s" % " | ".join(shown))
    if "АКТУАЛЬНО" not in shown:
        fail("the station is not shown as up to date: %s" % " | ".join(shown))

    usb = os.path.join(WORK, "usb")
    os.makedirs(usb)
    usb_manifest = os.path.join(usb, "native-latest.json")
    tap_label("ОБНОВИТЬ С USB")
    tap(*wait_for("the path field", lambda: find_item("Путь к файлу обновления")))
    subprocess.run(["xdotool", "type", "--delay", "20", usb_manifest], check=True)
    for version, name, text in (
            ("2.0.3", "package-2.0.3.zip", "offline package is not newer than this client"),
            ("2.0.7", "..\\package-2.0.7.zip", "expected a single file name")):
        with open(usb_manifest, "wb") as f:
            f.write(manifest(version, name, package))
        tap_label("ПРОВЕРИТЬ ФАЙЛ")
        wait_for("the refusal of the USB file of " + version, lambda: find_label(text))
        told_once(text)
        if os.path.exists(os.path.join(DATA, "updates", "staged", version)):
            fail("the USB file of %s was staged" % version)

    # The USB road's own refusals, in the station's language with the client's words beneath:
    # a file that is no manifest, a signed package under an edited manifest, a mistyped path.
    with open(os.path.join(usb, "package-2.0.5.zip"), "wb") as f:
        f.write(package[0])
    for what, content, text, cause in (
            ("no manifest", b"{", "Манифест обновления отклонён: он повреждён или составлен не "
             "для этой станции.", "parse manifest: "),
            ("an edited manifest", manifest("2.0.8", "package-2.0.5.zip", package),
             "Пакет отклонён: манифест не совпадает с подписанным пакетом — манифест изменён или "
             "относится к другому пакету.",
             "signed package metadata does not match the update manifest"),
            ("a mistyped path", None, "Файл манифеста обновления на USB-носителе не найден или "
             "не читается. Проверьте путь к файлу.", "read offline manifest " + usb_manifest)):
        if content is None:
            os.remove(usb_manifest)
        else:
            with open(usb_manifest, "wb") as f:
                f.write(content)
        tap_label("ПРОВЕРИТЬ ФАЙЛ")
        wait_for("the refusal of " + what, lambda: find_label(text))
        if not any(name.startswith(cause) for name in shown_labels()):
            fail("the refusal of %s has not its cause %r beneath: %s"
                 % (what, cause, " | ".join(shown_labels())))
        told_once(text)




def install_folder_is_previous(original, what):
    if read(RELEASE_NOTE) is not None or read(STATION) != original:
        fail("the install folder does not hold the previous version " + what)


def main():
    os.makedirs(INSTALL)
    # The tests' own builds of the station and the helper, which trust the test key; the
    # programs a user gets trust the release key alone and refuse every package signed here.
    shutil.copy2(os.path.join(BUILD, "tests", "update_key", "morvenkast-native-test-key"), STATION)
    shutil.copy2(os.path.join(BUILD, "tests", "update_key", "morvenkast-maintenance-test-key"),
                 os.path.join(INSTALL, "morvenkast-maintenance"))
    original = read(STATION)
    good = make_package("package-2.0.5.zip", "2.0.5", original)
    foreign = make_package("package-2.0.5-other-key.zip", "2.0.5", original, other_key())
    broken = make_package("package-2.0.6.zip", "2.0.6", BROKEN_STATION)
    feed = ReleaseFeed(WORK)
    plain = PlainHttpPeer()
    feed.files["/packages/2.0.5.mkupdate"] = good[0]
    feed.files["/packages/2.0.5-other-key.mkupdate"] = foreign[0]
    feed.files["/packages/2.0.6.mkupdate"] = broken[0]
    feed.redirects["/packages/2.0.5-plain.mkupdate"] = (
        "http://127.0.0.1:%d/packages/2.0.5.mkupdate" % plain.port)

    env = station_env(MORVENKAST_DATA_DIR=DATA,
                      MORVENKAST_NATIVE_UPDATE_ENDPOINT=feed.url("/native-latest.json"),
                      MORVENKAST_UPDATE_ALLOW_INSECURE=None, SSL_CERT_FILE=feed.certificate)
    out = open(os.path.join(WORK, "station.out"), "a")
    first = subprocess.Popen([STATION], env=env, stdout=out, stderr=subprocess.STDOUT)
    try:
        offline_refusals(feed, good)

        # Refusals of 2.0.5: (what, package address, package, digest in the manifest, text).
        refusals = (
            ("a digest that does not match", "/packages/2.0.5.mkupdate", good, "0" * 64,
             "update package size or SHA-256 mismatch"),
            ("a package signed with another key", "/packages/2.0.5-other-key.mkupdate",
             foreign, None,
             "signature verification failed: signature key id does not match the public key"),
            ("a redirect down to plain http", "/packages/2.0.5-plain.mkupdate", good, None,
             "Не удалось загрузить пакет обновления. Проверьте подключение и повторите попытку."),
        )
        refused = selector_log().count("native updater action=download failed: ")
        for what, path, package, sha, text in refusals:
            feed.files["/native-latest.json"] = manifest("2.0.5", feed.url(path), package, sha)
            download("2.0.5")
            wait_for("the refusal of " + what, lambda: find_label(text))
            told_once(text)
            # Each refusal stays traceable after a restart, in the selector log.
            wait_for("the log line of " + what, lambda n=refused + 1: selector_log().count(
                "native updater action=download failed: ") == n)
            refused += 1
            if os.path.exists(os.path.join(DATA, "updates", "staged", "2.0.5",
                                           "package.mkupdate")):
                fail("%s was staged" % what)
        if plain.connections:
            fail("the station followed the redirect down to plain http")

        # 2.0.6 never confirms its start: the helper rolls it back and starts the old station.
        feed.files["/native-latest.json"] = manifest(
            "2.0.6", feed.url("/packages/2.0.6.mkupdate"), broken)
        download("2.0.6")
        wait_for("the verified package", lambda: find_label("100%"))
        tap_label("УСТАНОВИТЬ И ПЕРЕЗАПУСТИТЬ")
        try:
            first.wait(timeout=60)
        except subprocess.TimeoutExpired:
            fail("the station did not end after the install hand-over")
        broken_transaction = transaction_of(DATA, "2.0.6")
        wait_for_status(broken_transaction, "status.json", "rolled-back")
        if not (read(BROKEN_STARTED) or b"").startswith(b"--update-health-token="):
            fail("the helper never started the station of 2.0.6")
        install_folder_is_previous(original, "after the automatic rollback")
        if os.path.exists(RESTORE_POINT):
            fail("the rolled-back update is still offered for a restore")
        restarted = wait_for("the old station started again",
                             lambda: station_running_from(STATION, set()))
        if b"--update-rollback-restart" not in read("/proc/%d/cmdline" % restarted):
            fail("the running station is not the helper's restart of the old one")
        wait_for("its window", station_app)
        # The old station says the update did not install, and why, once.
        told_failure("Обновление до версии 2.0.6 не установлено, работает прежняя версия.",
                     "the new version ended or did not confirm its start within 30 s")

        # From the old station, 2.0.5 is installed and confirms its health.
        feed.files["/native-latest.json"] = manifest(
            "2.0.5", feed.url("/packages/2.0.5.mkupdate"), good)
        download("2.0.5")
        wait_for("the verified package", lambda: find_label("100%"))
        tap_label("УСТАНОВИТЬ И ПЕРЕЗАПУСТИТЬ")
        transaction = transaction_of(DATA, "2.0.5")
        wait_for_status(transaction, "status.json", "confirmed")
        if read(RELEASE_NOTE) != b"2.0.5" or read(STATION) != original:
            fail("the install folder does not hold the new release")

        # From the new release, the previous version is restored.
        updated = wait_for("the new station",
                           lambda: station_running_from(STATION, {restarted}))
        wait_for("its window", station_app)
        # Its programs are this build's, not the 2.0.5 the package was named: it says so.
        told_failure("Обновление подтверждено, но запущена версия 2.0.4, а пакет был выпущен "
                     "как 2.0.5.")
        open_update_screen()
        tap_label("ВОССТАНОВИТЬ ПРЕДЫДУЩУЮ ВЕРСИЮ")
        wait_for("the confirmation", lambda: find_label("Восстановить предыдущую версию?"))
        tap_label("ВОССТАНОВИТЬ")
        wait_for_status(transaction, "manual-rollback-status.json", "manually-rolled-back")
        install_folder_is_previous(original, "after the restore")
        if os.path.exists(RESTORE_POINT):
            fail("the restore point is still offered after the restore")
        wait_for("the previous station",
                 lambda: station_running_from(STATION, {restarted, updated}))
        wait_for("its window", station_app)
    finally:
        stop_stations()
        feed.close()
    print("native update end to end: ok", flush=True)


if __name__ == "__main__":
    main()
