"""The weighing station's main road end to end, as an operator's finger and a screen reader see
it, in one run of the real station.

A loopback TCP scale speaks the generic text protocol and a loopback TCP printer records every
byte; it is also the pallet printer. The data folder holds the demo catalogue, made with the web
view's own command, and a station number, but no operator yet. Then: with no operator to choose,
the operator works on without one through the login screen's bypass; the station server's
synchronisation, pushed to the ingress listener, brings two operators, one with a PIN, and a
pallet sheet template assigned to the products; an operator without PIN logs in and out; the
login refuses a wrong PIN with its text and accepts the right one; a stable weight prints one
label; reprint, close box, pallet sheet (at the printer, its pallet closed) and delete last pack
(with its confirmation) each do their part; and the counters on screen agree with the database.
"""

import json
import os
import sqlite3
import time

from loopback_peers import LoopbackPeer, LoopbackPrinter, StationServer
from station_session import (TEXT_ROLES, WORK, accessible_items, fail, find_label,
                             seed_demo_data, start_station, station_app, stop_station, tap,
                             wait_for)

DATA = os.path.join(WORK, "data")
# PIN "1234" as the station server stores it.
PIN_HASH = "pbkdf2_sha256$1000$mksalt$mBZ3nNPXudYJ/+bDVVc5zzb+7MRnO9NTLphZ4bimzkg="


class Scale(LoopbackPeer):
    """A TCP scale that sends its current weight as a text line every 100 ms."""

    weight = "0.000"

    def serve(self, conn):
        try:
            while True:
                conn.sendall(("%s kg\r\n" % self.weight).encode())
                time.sleep(0.1)
        except OSError:
            conn.close()


def seed_data_folder(printer):
    """The demo catalogue through the web view's own command and a station number, as a first
    synchronisation without operators would leave them; the loopback printer as the pallet
    printer."""
    answer = seed_demo_data("seed.out")
    if not answer.get("ok"):
        fail("seeding the demo data failed: %s" % answer)
    db = sqlite3.connect(os.path.join(DATA, "client_data.db"))
    with db:
        db.execute("UPDATE station SET number = 7")
        db.execute("DELETE FROM operators")
        # The operator chose the first product of each screen on a shift before.
        weighed, fixed = (db.execute("SELECT id FROM nomenclature %s ORDER BY name COLLATE NOCASE "
                                     "LIMIT 1" % where).fetchone()
                          for where in ("", "WHERE is_fixed_weight = 1"))
    db.close()
    with open(os.path.join(DATA, "screen-products.json"), "w", encoding="utf-8") as f:
        json.dump({"weighing": weighed and weighed[0], "fixed_weight": fixed and fixed[0]}, f)
    config_path = os.path.join(DATA, "printer-config.json")
    try:
        with open(config_path, encoding="utf-8") as f:
            config = json.load(f)
    except FileNotFoundError:
        config = {}
    config["palletPrinter"] = {"id": "pallet", "active": True, "name": "Pallet line 1",
                               "connection": "tcp", "protocol": "zpl", "ip": "127.0.0.1",
                               "port": printer.port, "dpi": 203}
    with open(config_path, "w", encoding="utf-8") as f:
        json.dump(config, f)


def rows(sql):
    db = sqlite3.connect("file:%s?mode=ro" % os.path.join(DATA, "client_data.db"), uri=True)
    db.row_factory = sqlite3.Row
    try:
        return [dict(row) for row in db.execute(sql)]
    finally:
        db.close()


def server_sync_document():
    """What the station server sends once it knows the station's operators and pallet sheet:
    the station's catalogue as it stands, two operators, and a pallet sheet template that every
    product names."""
    station = rows("SELECT uuid, number, name, server_url FROM station")[0]
    labels = rows("SELECT id, name, structure, created_at, updated_at FROM labels")
    sheet_id = max(label["id"] for label in labels) + 1
    sheet = {"version": 1,
             "canvas": {"width": 58, "height": 40, "widthCm": 5.8, "heightCm": 4.0,
                        "labelType": "pallet"},
             "elements": [{"id": "sheet", "type": "text", "x": 2, "y": 2, "w": 54, "h": 6,
                           "text": "PALLET {{pallet_number}} BOXES {{total_boxes}} "
                                   "PACKS {{total_count}}",
                           "fontSize": 3}]}
    for label in labels:
        label["structure"] = json.loads(label["structure"])
    labels.append({"id": sheet_id, "name": "Паллетный лист", "structure": sheet})
    products = rows("SELECT * FROM nomenclature")
    for product in products:
        product["extra_data"] = json.loads(product["extra_data"] or "{}")
        product["templates_pallet_label"] = sheet_id
    barcodes = rows("SELECT id, name, structure FROM barcodes")
    for barcode in barcodes:
        barcode["structure"] = json.loads(barcode["structure"])
    return {
        "meta": {"type": "full_sync", "generated_at": "2026-01-05T06:00:00Z"},
        "station": station,
        "payload": {
            "nomenclature": products,
            "containers": rows("SELECT id, name, weight FROM container"),
            "barcodes": barcodes,
            "labels": labels,
            "operators": [
                {"uuid": "op-ivan", "full_name": "Иван Петров", "short_code": "11",
                 "pin_hash": None, "is_active": True},
                {"uuid": "op-anna", "full_name": "Анна Смирнова", "short_code": "07",
                 "pin_hash": PIN_HASH, "is_active": True},
            ],
        },
    }


def query(sql, *args):
    db = sqlite3.connect("file:%s?mode=ro" % os.path.join(DATA, "client_data.db"), uri=True)
    try:
        return db.execute(sql, args).fetchone()[0]
    finally:
        db.close()


def all_jobs_ended():
    """Whether every label job has its printer's answer (or has failed): none waits or is sent."""
    return query("SELECT count(*) FROM printer_delivery_jobs WHERE state IN ('queued', "
                 "'sending')") == 0


def labels_named(text):
    app = station_app()
    if app is None:
        return []
    return [(x, y) for _, name, x, y in accessible_items(app, [], TEXT_ROLES) if name == text]


def value_right_of(caption):
    """The text shown on the caption's row, right of it (a counter's value)."""
    spot = find_label(caption)
    if not spot:
        return None
    row = [(x, name) for _, name, x, y in accessible_items(station_app(), [], ("label",))
           if abs(y - spot[1]) <= 4 and x > spot[0] and name != caption]
    return max(row)[1] if row else None


def tap_label(text, near=None):
    """Taps the label; with several, the one closest to `near` (a label's position)."""
    spots = wait_for("label " + text, lambda: labels_named(text))
    if near:
        spots.sort(key=lambda s: abs(s[1] - near[1]) + abs(s[0] - near[0]))
    tap(*spots[0])


def type_pin(digits):
    clear = wait_for("the PIN keypad", lambda: find_label("ОЧИСТИТЬ"))
    tap(*clear)
    for digit in digits:
        tap_label(digit, near=clear)


def main():
    scale, printer, server = Scale(), LoopbackPrinter(), StationServer()
    seed_data_folder(printer)
    pid, _ = start_station(MORVENKAST_SCALE_HOST="127.0.0.1",
                           MORVENKAST_SCALE_PORT=str(scale.port),
                           MORVENKAST_SCALE_PROTOCOL="generic",
                           MORVENKAST_PRINTER_HOST="127.0.0.1",
                           MORVENKAST_PRINTER_PORT=str(printer.port),
                           MORVENKAST_INGRESS_PORT=str(server.port),
                           MORVENKAST_NATIVE_SKIP_OPERATOR_PROMPT=None)

    try:
        # No operator to choose: the operator goes on without one, to the weighing screen.
        wait_for("the empty operator login", lambda: find_label("Выберите оператора")
                 and find_label("Операторы ещё не загружены"))
        tap_label("ПРОДОЛЖИТЬ БЕЗ ОПЕРАТОРА")
        wait_for("the login closed", lambda: not find_label("Выберите оператора"))
        wait_for("the weighing screen without an operator",
                 lambda: find_label("Без оператора") and find_label("Всего упаковок"))

        # The station server's synchronisation brings the operators and the pallet sheet
        # template; ending the work without operator from the rail offers them.
        answer = wait_for("the ingress listener to take the synchronisation",
                          lambda: server.post("/api/full_sync", server_sync_document()))
        if answer != (200, {"message": "Sync completed", "success": True}):
            fail("the listener answered the synchronisation with %s" % (answer,))
        tap_label("Без оператора")  # the operator row of the rail
        wait_for("the operator login with the synchronised operators",
                 lambda: find_label("Выберите оператора") and find_label("Иван Петров")
                 and find_label("Анна Смирнова"))

        # An operator without PIN logs in at a touch, and out again from the rail.
        tap_label("Иван Петров")
        wait_for("the login closed", lambda: not find_label("Выберите оператора"))
        tap_label("Иван Петров")  # the operator row of the rail
        wait_for("the operator login again", lambda: find_label("Выберите оператора"))

        # A wrong PIN is refused with its text, the right one lets the operator in.
        tap_label("Анна Смирнова")
        wait_for("the PIN dialog", lambda: find_label("Введите PIN"))
        type_pin("9999")
        tap_label("ВОЙТИ")
        wait_for("the wrong PIN refused", lambda: find_label("Неверный PIN"))
        type_pin("1234")
        tap_label("ВОЙТИ")
        wait_for("the login closed", lambda: not find_label("Выберите оператора"))
        wait_for("the operator on the rail", lambda: find_label("Анна Смирнова"))
        if find_label("Введите PIN"):
            fail("the PIN dialog stayed open")

        # A stable weight prints one label; the same load stays on the scale and prints no more.
        wait_for("the scale", lambda: find_label("Весы: подключены"))
        scale.weight = "0.512"
        wait_for("the weight on screen", lambda: find_label("0.512"))
        wait_for("the automatic print", lambda: query("SELECT count(*) FROM pack") == 1)
        wait_for("the label at the printer", lambda: printer.labels() >= 1)
        wait_for("the print finished", lambda: find_label("СНИМИТЕ ТОВАР"))
        wait_for("the counter", lambda: value_right_of("Всего упаковок") == "1")
        if printer.labels() != 1 or query("SELECT count(*) FROM pack") != 1:
            fail("one stable load printed %d labels, %d packs" %
                 (printer.labels(), query("SELECT count(*) FROM pack")))

        # Reprint: the same label again, no new pack.
        tap_label("ПОВТОР")
        wait_for("the reprint", lambda: printer.labels() == 2)
        if query("SELECT count(*) FROM pack") != 1:
            fail("a reprint recorded a pack")

        # Close the box: the box is closed in the database and on screen.
        tap_label("КОРОБ")
        wait_for("the closed box", lambda: query(
            "SELECT count(*) FROM boxes WHERE status = 'Closed'") == 1)
        wait_for("the boxes counter", lambda: value_right_of("Коробов на паллете") == "1")

        # The pallet sheet of the open pallet, on the template the server assigned: at the
        # printer with the pallet's number and contents, and the pallet closed.
        pallet = query("SELECT number FROM pallet WHERE status = 'Open' ORDER BY id DESC")
        sheet = ("PALLET %s BOXES 1 PACKS 1" % pallet).encode()
        tap_label("ПАЛЛЕТНЫЙ ЛИСТ")
        wait_for("the pallet sheet at the printer", lambda: sheet in printer.received())
        wait_for("the pallet closed", lambda: query(
            "SELECT status FROM pallet WHERE number = ?", pallet) == "Closed")
        if printer.received().count(b"PALLET ") != 1:
            fail("the pallet sheet was printed %d times" % printer.received().count(b"PALLET "))
        wait_for("no box on an open pallet", lambda: value_right_of("Коробов на паллете") == "0")

        # A second load prints the next pack once the scale was emptied; then it is deleted.
        scale.weight = "0.000"
        wait_for("the automatic print ready again", lambda: find_label("АВТОПЕЧАТЬ: ГОТОВА"))
        scale.weight = "0.730"
        wait_for("the second pack", lambda: query("SELECT count(*) FROM pack") == 2)
        wait_for("the second counter", lambda: value_right_of("Всего упаковок") == "2")
        scale.weight = "0.000"
        delete_button = wait_for("the delete button", lambda: find_label("УДАЛИТЬ"))
        tap(*delete_button)
        question = wait_for("the delete question",
                            lambda: find_label("Удалить последнюю упаковку?"))
        tap_label("УДАЛИТЬ", near=(question[0], question[1] + 150))
        wait_for("the deleted pack", lambda: query(
            "SELECT count(*) FROM pack WHERE deleted_at IS NULL") == 1)

        # The counters on screen agree with the database.
        live = query("SELECT count(*) FROM pack WHERE deleted_at IS NULL")
        wait_for("the counters after the delete",
                 lambda: value_right_of("Всего упаковок") == str(live))
        boxes = query("SELECT count(*) FROM boxes WHERE pallete_id = (SELECT max(id) FROM pallet)")
        if value_right_of("Коробов на паллете") != str(boxes):
            fail("boxes on the pallet show %s, the database holds %d" %
                 (value_right_of("Коробов на паллете"), boxes))
    finally:
        stop_station(pid)
    print("production end to end: ok", flush=True)


if __name__ == "__main__":
    main()
