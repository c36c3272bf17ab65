"""A station whose database file is damaged: garbage where client_data.db should be. The
full-screen station has no console, so its window must say what is wrong: the attention dialog
names the file and what to do. Without a restore point it says there is none; with one the
station opens in recovery, the restore of the previous version offered. The file's bytes stay
as they were throughout.
"""

import hashlib
import os
import signal

from station_session import (TEXT_ROLES, WORK, accessible_items, fail, find_label, selector_log,
                             start_station, station_app, stop_station, tap, wait_for)

DATA = os.path.join(WORK, "data")
DATABASE = os.path.join(DATA, "client_data.db")


def digest():
    with open(DATABASE, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def label_containing(text, roles=TEXT_ROLES):
    app = station_app()
    if app is None:
        return None
    for _, name, _, _ in accessible_items(app, [], roles):
        if text in name:
            return name
    return None


def shows_error(advice):
    """The attention dialog's text, once it names the file and gives `advice`."""
    shown = label_containing("Файл: " + DATABASE)
    if shown and "Рабочая база данных не открылась" in shown and advice in shown:
        return shown
    return None


def main():
    os.makedirs(DATA, exist_ok=True)
    with open(DATABASE, "wb") as f:
        f.write(b"this is no database at all\n" * 300)
    before = digest()
    pid, _ = start_station()
    try:
        wait_for("the error naming the file without a restore point",
                 lambda: shows_error("Точки восстановления нет"))
        if digest() != before:
            fail("the damaged database file was changed")
    finally:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    # The run still counts as failed once the window closes.
    wait_for("the station's end", lambda: "standalone native runtime failed: initialize native "
             "Native runtime" in selector_log())
    if digest() != before:
        fail("the damaged database file was changed")

    # A restore point: the same error, with the way back offered on the update screen.
    os.makedirs(os.path.join(DATA, "updates"), exist_ok=True)
    with open(os.path.join(DATA, "updates", "last-transaction.json"), "w") as f:
        f.write("{}")
    pid, _ = start_station()
    try:
        wait_for("the error naming the file with a restore point",
                 lambda: shows_error("Восстановите предыдущую версию и базу"))
        # The attention dialog covers the screen that offers the way back: it is closed first.
        tap(*wait_for("the dialog's button", lambda: find_label("ПОНЯТНО")))
        wait_for("the restore offered",
                 lambda: label_containing("ВОССТАНОВИТЬ ПРЕДЫДУЩУЮ ВЕРСИЮ"))
    finally:
        stop_station(pid)
    if digest() != before:
        fail("the damaged database file was changed")
    print("damaged database end to end: ok", flush=True)


if __name__ == "__main__":
    main()
