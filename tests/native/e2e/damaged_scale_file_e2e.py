"""A station whose scale settings file cannot be used: cut short (a power cut while it was
saved), empty, unreadable (a folder where the file belongs), or naming no type of scale.
Outside the demonstration no simulator stands in for the scale: the start card names the file and
what to do, in the station's language, with the reader's own words beneath; the station opens on
the scale's settings page, which shows the file's damage and chooses no connection for the
operator, so a save of the page as it opened is refused; the weighing screen's chip says the scale
is not set up, beside it nothing says the automatic print is ready, no weight is shown and no
notice speaks of connecting again; a press of the print button is refused in words that say why,
recording nothing. The file stays as it was.
"""

import os
import shutil
import sqlite3

from station_session import (TEXT_ROLES, WORK, accessible_items, fail, find_label, start_station,
                             station_app, stop_station, tap, ui_text_rows, wait_for)

DATA = os.path.join(WORK, "data")
SCALE_FILE = os.path.join(DATA, "scale-config.json")
TEXTS = {columns[0]: columns[1] for columns in ui_text_rows(2)}
# What the file holds (None: a folder stands there), and whether the reader failed on it (its
# words then name the file) or it read but lacks what it must say.
CASES = [
    ("cut short", b'{"type": "tcp", "protocolId": "generic", "host": "10.0.0.5", "po', True),
    ("empty", b"", True),
    ("unreadable", None, True),
    ("no type", b'{"host": "10.0.0.7", "port": 4001}', False),
]


def label_starting(prefix):
    app = station_app()
    if app is None:
        return None
    for _, name, _, _ in accessible_items(app, [], TEXT_ROLES):
        if name.startswith(prefix):
            return name
    return None


def packs():
    path = os.path.join(DATA, "client_data.db")
    if not os.path.exists(path):
        return 0
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    try:
        return db.execute("SELECT count(*) FROM pack").fetchone()[0]
    finally:
        db.close()


def main():
    os.makedirs(DATA, exist_ok=True)
    told = TEXTS["scale_file_damaged_text"].replace("%1", "scale-config.json")
    for what, content, read_failure in CASES:
        if os.path.isdir(SCALE_FILE):
            shutil.rmtree(SCALE_FILE)
        elif os.path.exists(SCALE_FILE):
            os.remove(SCALE_FILE)
        if content is None:
            os.makedirs(SCALE_FILE)
        else:
            with open(SCALE_FILE, "wb") as f:
                f.write(content)
        pid, _ = start_station()
        try:
            card = wait_for("%s: the start card naming the file" % what,
                            lambda: label_starting(told))
            # The reader's words (which name the data folder), or what the file lacks, stand
            # beneath the sentence.
            cause = card.split("\n", 1)[1] if "\n" in card else ""
            if not cause or (read_failure and "scale-config.json" not in cause):
                fail("%s: the card has no cause beneath it: %r" % (what, card))
            tap(*wait_for("the card's button", lambda: find_label(TEXTS["alert_ok_caption"])))
            wait_for("%s: the scale's settings page" % what,
                     lambda: find_label(TEXTS["scale_settings_title"]))
            wait_for("%s: the page shows the file's damage" % what,
                     lambda: label_starting(TEXTS["scale_file_damage_note_text"]))
            if find_label(TEXTS["scale_simulator_hint"]):
                fail("%s: the page chose the simulator for the operator" % what)
            # Saving the page as it opened chooses nothing: refused, and still no scale.
            tap(*wait_for("the save button", lambda: find_label("СОХРАНИТЬ")))
            wait_for("%s: the save refused" % what,
                     lambda: label_starting("Настройки весов: выберите Serial, TCP или симулятор"))
            tap(*wait_for("the alert's button", lambda: find_label(TEXTS["alert_ok_caption"])))
            tap(*wait_for("the weighing screen's rail entry",
                          lambda: find_label("Весовая станция")))
            wait_for("%s: the chip says the scale is not set up" % what,
                     lambda: find_label(TEXTS["scale_chip_unconfigured_text"]))
            if find_label(TEXTS["scale_connected_text"]):
                fail("%s: a scale reads connected" % what)
            for word in (TEXTS["auto_print_ready_text"], "0.000"):
                if find_label(word):
                    fail("%s: %r shown beside a scale that is not set up" % (what, word))
            if label_starting(TEXTS["notice_scale_text"]):
                fail("%s: a notice speaks of connecting to the scale again" % what)
            before = packs()
            tap(*wait_for("the print button", lambda: find_label("ПЕЧАТЬ ЭТИКЕТКИ")))
            wait_for("%s: the press refused and why" % what,
                     lambda: label_starting(TEXTS["scale_unconfigured_refusal_text"]))
            if packs() != before:
                fail("%s: a press recorded a pack without a scale" % what)
        finally:
            stop_station(pid)
        if content is not None:
            with open(SCALE_FILE, "rb") as f:
                if f.read() != content:
                    fail("%s: the scale file was changed" % what)
    print("damaged scale file end to end: ok", flush=True)


if __name__ == "__main__":
    main()
