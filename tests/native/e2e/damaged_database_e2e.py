"""A station whose database file is damaged: garbage where client_data.db should be, and no
restore point. The full-screen station has no console, so its window must say what is wrong:
the attention dialog names the file and what to do. The file's bytes stay as they were.
"""

import hashlib
import os
import signal

from station_session import (WORK, accessible_items, fail, selector_log, start_station,
                             station_app, wait_for)

DATA = os.path.join(WORK, "data")
DATABASE = os.path.join(DATA, "client_data.db")


def digest():
    with open(DATABASE, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def label_containing(text):
    app = station_app()
    if app is None:
        return None
    for role, name, _, _ in accessible_items(app, []):
        if role == "label" and text in name:
            return name
    return None


def main():
    os.makedirs(DATA, exist_ok=True)
    with open(DATABASE, "wb") as f:
        f.write(b"this is no database at all\n" * 300)
    before = digest()
    pid, _ = start_station()
    try:
        shown = wait_for("the error naming the file", lambda: label_containing("Файл: " + DATABASE))
        for part in ("Рабочая база данных не открылась", "Точки восстановления нет"):
            if part not in shown:
                fail("the error does not say %r: %s" % (part, shown))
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
    print("damaged database end to end: ok", flush=True)


if __name__ == "__main__":
    main()
