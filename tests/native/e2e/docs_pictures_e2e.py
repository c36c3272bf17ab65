"""The README's pictures of the native station, taken from the program as it is.

The station starts on a 1024x576 screen with a ZPL printer on this machine that answers its
status as a ready printer, the README's sample synchronisation is pushed to its listener, and
the walk takes a picture of the operator login, of the weighing screen after the first label
and of the pack label's printer settings. Before each picture it checks that the screen shows
what the README says of it. The pictures go to MORVENKAST_DOCS_PICTURES_DIR (scripts/docs-pictures
sets it to docs/), else to the walk's own folder, which is thrown away: as a test the walk only
shows that the pictures can still be taken as described.
"""

import json
import os
import re
import sqlite3
import subprocess

from loopback_peers import LoopbackPrinter, reserved_port
from station_session import (WORK, accessible_items, fail, find_label, start_station,
                             station_app, stop_station, tap, try_wait, wait_for, xwd_to_png)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
SAMPLE = os.path.join(ROOT, "docs", "sample-sync.json")
OUT = os.environ.get("MORVENKAST_DOCS_PICTURES_DIR") or os.path.join(WORK, "pictures")
SAMPLE_TARE_KG = 0.015


def picture(name):
    os.makedirs(OUT, exist_ok=True)
    dump = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout
    path = os.path.join(OUT, name)
    try:
        xwd_to_png(dump, path)
    except ValueError as error:
        fail(str(error))
    print("picture %s" % path, flush=True)


def tap_label(text):
    tap(*wait_for("label " + text, lambda: find_label(text)))


def push_sample(port):
    done = subprocess.run(["curl", "-sS", "--data-binary", "@" + SAMPLE,
                           "-H", "Content-Type: application/json",
                           "http://127.0.0.1:%d/api/full_sync" % port],
                          capture_output=True, text=True, timeout=60)
    return json.loads(done.stdout) if done.returncode == 0 else None


def packs_recorded():
    db = sqlite3.connect("file:%s?mode=ro" % os.path.join(WORK, "data", "client_data.db"),
                         uri=True, timeout=10)
    try:
        return db.execute("SELECT weight_brutto, weight_netto FROM pack ORDER BY id").fetchall()
    finally:
        db.close()


def shown_kilograms():
    """The gross and net weights the weighing screen shows (three decimals each), in its
    order, when it shows two."""
    app = station_app()
    if app is None:
        return None
    numbers = [name for _, name, _, _ in accessible_items(app, [], ("label",))
               if re.fullmatch(r"\d+\.\d{3}", name)]
    return numbers if len(numbers) >= 2 else None


def main():
    printer = LoopbackPrinter()
    listener, _held = reserved_port()
    # The pack label's printer as the README's step 6 sets it up: a network printer.
    os.makedirs(os.path.join(WORK, "data"), exist_ok=True)
    with open(os.path.join(WORK, "data", "printer-config.json"), "w", encoding="utf-8") as f:
        json.dump({"packPrinter": {"id": "pack", "name": "Zebra line 1", "active": True,
                                   "connection": "tcp", "protocol": "zpl", "ip": "127.0.0.1",
                                   "port": printer.port, "dpi": 203}}, f)
    pid, _ = start_station(MORVENKAST_INGRESS_PORT=str(listener),
                           MORVENKAST_NATIVE_WINDOW_WIDTH="1024",
                           MORVENKAST_NATIVE_WINDOW_HEIGHT="576",
                           MORVENKAST_NATIVE_SKIP_OPERATOR_PROMPT=None)
    try:
        wait_for("the empty weighing screen",
                 lambda: find_label("Нет товаров — выполните синхронизацию"))
        answer = wait_for("the listener to take the sample", lambda: push_sample(listener))
        if answer != {"message": "Sync completed", "success": True}:
            fail("the listener answered the sample with %s" % (answer,))
        wait_for("the operator login", lambda: find_label("Выберите оператора")
                 and find_label("Пробный оператор"))
        picture("native-login.png")

        tap_label("Пробный оператор")
        wait_for("the login closed", lambda: not find_label("Выберите оператора"))
        # No product is chosen yet: the newcomer chooses one through "Поиск товара".
        x, y = wait_for("the caption Поиск товара", lambda: find_label("Поиск товара"))
        tap(x, y + 45)
        wait_for("the product picker", lambda: find_label("Выбор товара"))
        tap_label("СКРЫТЬ")
        wait_for("the keyboard hidden", lambda: find_label("КЛАВИАТУРА"))
        tap_label("Колбаса Докторская")
        wait_for("the first product", lambda: not find_label("Выбор товара")
                 and find_label("Колбаса Докторская"))
        # The printer answers its status as a ready ZPL printer does.
        wait_for("the chip of a ready printer", lambda: find_label("Принтер: готов"))

        def press_print():
            if find_label("ПОНЯТНО"):
                tap_label("ПОНЯТНО")
                try_wait(lambda: not find_label("ПОНЯТНО"), 5)
            before = printer.labels()
            tap_label("ПЕЧАТЬ ЭТИКЕТКИ")
            return try_wait(lambda: printer.labels() > before and packs_recorded(), 10)

        wait_for("a first label at the printer", press_print)
        gross, net = packs_recorded()[0]
        if abs(gross - net - SAMPLE_TARE_KG) > 1e-6:
            fail("the first pack weighs %.3f kg gross and %.3f kg net" % (gross, net))
        # The simulator's load comes and goes: the picture waits for one on the pan, which the
        # screen shows net of the sample's tray as it was weighed.
        def net_of_the_tray():
            shown = shown_kilograms()
            if not shown:
                return False
            shown_gross, shown_net = (float(v) for v in shown[:2])
            return shown_gross > 0.1 and abs(shown_gross - shown_net - SAMPLE_TARE_KG) < 5e-4
        wait_for("the weighing screen with a load net of its tray", net_of_the_tray)
        picture("native-weighing.png")

        # On a low window the rail scrolls and its last entry stands below its foot, where it is
        # not reported: the rail is turned down to it first.
        def settings_entry():
            found = find_label("Настройки")
            if not found:
                top = find_label("Весовая станция")
                if top:
                    subprocess.run(["xdotool", "mousemove", str(top[0]), str(top[1]), "click",
                                    "5"], check=True)
            return found
        wait_for("the rail's settings entry", settings_entry)
        tap_label("Настройки")
        wait_for("the printer settings page", lambda: find_label("Настройка печати")
                 and find_label("Сетевой принтер"))
        for word in ("Принтер Windows", "Windows"):
            if find_label(word):
                fail("the printer settings still say %r" % word)
        picture("native-printer-settings.png")
    finally:
        stop_station(pid)
    print("docs pictures: ok", flush=True)


if __name__ == "__main__":
    main()
