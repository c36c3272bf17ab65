"""The native station's labels where a finger, a refusal or a stop comes between the operator and
the printer, end to end on the real station.

A loopback TCP scale and two loopback ZPL printers, one for the packs and one for the boxes;
every product has a box label, and only the print button prints.

ПОВТОР tapped twice 0.1, 0.3 and 0.6 s apart and three times 0.05 s apart makes one copy of the
pack's label, at the pack printer, beside a printer that answers its status and beside one that
never does (as the README's stand-in printer); a box's label tapped twice makes one copy at the
box printer and none at the pack printer; a tap well after the copy came back makes one more.

A sausage's box is left open and the station comes back on the cheese, the sausage then
withdrawn from the catalogue by a synchronisation: the cheese on the pan is refused, naming the
box and the sausage; ОТМЕНА records nothing and leaves the box open, and the line speaks of no
print error; ЗАКРЫТЬ КОРОБ closes that box with its label at the box printer, and the next press
packs the cheese.

The station is killed (SIGKILL) while a pack's label, and then a box's, is at its printer with
the answer behind it not yet in: after each start the screen names that label and asks, again
after a kill and after a clean stop (SIGTERM) that came before the answer, and nothing prints by
itself; ОТМЕНА sends nothing and is kept, "print another" one copy more; no start after the
answer asks again.
"""

import json
import os
import signal
import sqlite3
import time

from hostile_template_e2e import set_printer_config
from loopback_peers import StationServer
from printer_truth_e2e import TruthPrinter, in_any_language, text, wait_gone
from production_e2e import DATA, Scale, all_jobs_ended, query, rows, seed_data_folder
from station_session import (fail, find_label, start_station, stop_station, tap, try_wait,
                             wait_for)

CHEESE, SAUSAGE = 1, 2


def write_db(*statements):
    db = sqlite3.connect(os.path.join(DATA, "client_data.db"))
    with db:
        for sql in statements:
            db.execute(sql)
    db.close()


def printer_role(role, printer):
    return {"id": role, "active": True, "name": role, "connection": "tcp", "protocol": "zpl",
            "ip": "127.0.0.1", "port": printer.port, "dpi": 203}


def choose_on_start(product):
    with open(os.path.join(DATA, "screen-products.json"), "w", encoding="utf-8") as f:
        json.dump({"weighing": product, "fixed_weight": None}, f)


def start(scale, server_port, screen=True):
    """The station started; with `screen`, once its weighing screen shows with the scale (a
    question asked at the start covers it)."""
    pid, _ = start_station(MORVENKAST_SCALE_HOST="127.0.0.1",
                           MORVENKAST_SCALE_PORT=str(scale.port),
                           MORVENKAST_SCALE_PROTOCOL="generic",
                           MORVENKAST_INGRESS_PORT=str(server_port),
                           MORVENKAST_PRINTER_FAIL_FAST_MS="0")
    if screen:
        wait_for("the weighing screen", lambda: find_label("Всего упаковок"))
        wait_for("the scale", lambda: find_label(text("scale_connected_text")))
    return pid


def stop(pid):
    stop_station(pid)
    wait_gone(pid)


def kill(pid):
    os.kill(pid, signal.SIGKILL)
    wait_gone(pid)


def repeats():
    return query("SELECT count(*) FROM printer_delivery_jobs WHERE idempotency_key LIKE "
                 "'native-repeat:%'")


def dismiss():
    while in_any_language("alert_ok_caption"):
        tap(*in_any_language("alert_ok_caption"))
        wait_for("the message closed", lambda: not in_any_language("alert_ok_caption"))


def item(scale, kg):
    """The pan emptied, then an item of `kg` on it, shown on screen."""
    scale.weight = "0.000"
    wait_for("the empty pan", lambda: find_label("0.000"))
    scale.weight = kg
    wait_for("the item of %s kg" % kg, lambda: find_label(kg))


def press_item(scale, kg):
    """An item pressed: its pack and its label."""
    item(scale, kg)
    packs = query("SELECT count(*) FROM pack")
    tap(*wait_for("the print button", lambda: find_label("ПЕЧАТЬ ЭТИКЕТКИ")))
    wait_for("the pack of %s kg" % kg, lambda: query("SELECT count(*) FROM pack") == packs + 1)
    wait_for("its label's job ended", all_jobs_ended)


def taps_on_repeat(gaps):
    """ПОВТОР tapped, and again after each of `gaps` seconds."""
    spot = wait_for("ПОВТОР", lambda: find_label("ПОВТОР"))
    tap(*spot)
    for gap in gaps:
        time.sleep(gap)  # the finger's rhythm, not a wait for the station
        tap(*spot)


def copies_of_one_tap(own, other, gaps, what):
    """Taps on ПОВТОР `gaps` apart make one copy of the last label at `own`, none at `other`."""
    own_before, other_before, repeated = own.labels(), other.labels(), repeats()
    taps_on_repeat(gaps)
    wait_for("%s: the copy" % what, lambda: repeats() == repeated + 1 and all_jobs_ended()
             and own.labels() == own_before + 1)
    if try_wait(lambda: repeats() > repeated + 1 or own.labels() > own_before + 1, 2):
        fail("%s: taps %s s apart made %d copies" % (what, gaps, own.labels() - own_before))
    if other.labels() != other_before:
        fail("%s: a repeat went to the other printer" % what)
    dismiss()
    # A tap well after the copy came back (the check above took two seconds) is a copy of its
    # own.
    taps_on_repeat([])
    wait_for("%s: the deliberate copy" % what, lambda: repeats() == repeated + 2
             and all_jobs_ended() and own.labels() == own_before + 2)


def use_printers(pack_printer, box_printer):
    set_printer_config(packPrinter=printer_role("pack", pack_printer),
                       boxPrinter=printer_role("box", box_printer))


def tap_walk(scale, server, pack_printer, box_printer, answers):
    # The station remembers of a printer whether it answers: one that never does is another.
    use_printers(pack_printer, box_printer)
    pack_printer.mode = box_printer.mode = "ready" if answers else "silent"
    what = "a printer that %s its status" % ("answers" if answers else "never answers")
    pid = start(scale, server.port)
    try:
        kg = 0.411
        for gaps in ([0.1], [0.3], [0.6], [0.05, 0.05]):
            kg += 0.01
            press_item(scale, "%.3f" % kg)
            copies_of_one_tap(pack_printer, box_printer, gaps, "%s, a pack, taps %s s apart" %
                              (what, gaps))
        tap(*wait_for("КОРОБ", lambda: find_label("КОРОБ")))
        wait_for("the box closed with its label",
                 lambda: query("SELECT count(*) FROM boxes WHERE status = 'Open'") == 0
                 and all_jobs_ended() and box_printer.labels() > 0)
        copies_of_one_tap(box_printer, pack_printer, [0.3], "%s, a box" % what)
    finally:
        stop(pid)


def sync_without(product):
    """The station server's full synchronisation: the catalogue as the station has it, less
    `product`."""
    station = rows("SELECT uuid, number, name, server_url FROM station")[0]
    labels = rows("SELECT id, name, structure, created_at, updated_at FROM labels")
    for label in labels:
        label["structure"] = json.loads(label["structure"])
    products = [p for p in rows("SELECT * FROM nomenclature") if p["id"] != product]
    for p in products:
        p["extra_data"] = json.loads(p["extra_data"] or "{}")
    barcodes = rows("SELECT id, name, structure FROM barcodes")
    for barcode in barcodes:
        barcode["structure"] = json.loads(barcode["structure"])
    return {"meta": {"type": "full_sync", "generated_at": "2026-01-05T06:00:00Z"},
            "station": station,
            "payload": {"nomenclature": products,
                        "containers": rows("SELECT id, name, weight FROM container"),
                        "barcodes": barcodes, "labels": labels, "operators": []}}


def refusal_walk(scale, server, pack_printer, box_printer):
    pack_printer.mode = box_printer.mode = "ready"
    choose_on_start(SAUSAGE)
    pid = start(scale, server.port)
    try:
        wait_for("the sausage on the weighing screen", lambda: find_label("Колбаса Докторская"))
        press_item(scale, "0.611")
        box = rows("SELECT id, number FROM boxes WHERE status = 'Open'")
        if len(box) != 1:
            fail("the sausage's pack left %d open boxes" % len(box))
        box = box[0]
    finally:
        stop(pid)
    choose_on_start(CHEESE)
    pid = start(scale, server.port)
    try:
        wait_for("the cheese on the weighing screen", lambda: find_label("Сыр Российский 45%"))
        answer = wait_for("the synchronisation",
                          lambda: server.post("/api/full_sync", sync_without(SAUSAGE)))
        if answer != (200, {"message": "Sync completed", "success": True}):
            fail("the listener answered the synchronisation with %s" % (answer,))
        wait_for("the sausage withdrawn",
                 lambda: query("SELECT count(*) FROM nomenclature WHERE id = ?", SAUSAGE) == 0)
        packs, pack_labels, box_labels = (query("SELECT count(*) FROM pack"),
                                          pack_printer.labels(), box_printer.labels())
        asked = text("box_elsewhere_question_text").replace("%1", box["number"]).replace(
            "%2", "Колбаса Докторская").replace("%3", "1").replace("%4", "Весовая станция")

        def refused():
            tap(*wait_for("the print button", lambda: find_label("ПЕЧАТЬ ЭТИКЕТКИ")))
            wait_for("the refusal naming the box", lambda: find_label(asked))
            if query("SELECT count(*) FROM pack") != packs or pack_printer.labels() != pack_labels:
                fail("an item was recorded beside another product's open box")
            if find_label(text("auto_print_print_error_text")):
                fail("a refused item is told as a print error")

        item(scale, "0.522")
        refused()
        tap(*wait_for("ОТМЕНА", lambda: find_label(text("box_elsewhere_cancel_caption"))))
        wait_for("the refusal closed", lambda: not find_label(asked))
        if query("SELECT status FROM boxes WHERE id = ?", box["id"]) != "Open":
            fail("ОТМЕНА closed the box")
        refused()
        tap(*wait_for("ЗАКРЫТЬ КОРОБ", lambda: find_label(text("box_elsewhere_close_caption"))))
        wait_for("the sausage's box closed with its label",
                 lambda: query("SELECT status FROM boxes WHERE id = ?", box["id"]) == "Closed"
                 and query("SELECT state FROM printer_delivery_jobs WHERE idempotency_key = ?",
                           "native-box:%d" % box["id"]) == "accepted"
                 and box_printer.labels() == box_labels + 1)
        tap(*wait_for("the print button", lambda: find_label("ПЕЧАТЬ ЭТИКЕТКИ")))
        wait_for("the cheese packed and labelled",
                 lambda: query("SELECT count(*) FROM pack WHERE nomenclature_id = ?", CHEESE) >= 1
                 and query("SELECT count(*) FROM pack") == packs + 1 and all_jobs_ended()
                 and pack_printer.labels() == pack_labels + 1)
        tap(*wait_for("КОРОБ", lambda: find_label("КОРОБ")))
        wait_for("the cheese's box closed",
                 lambda: query("SELECT count(*) FROM boxes WHERE status = 'Open'") == 0
                 and all_jobs_ended())
    finally:
        stop(pid)


def kill_walk(scale, server, pack_printer, box_printer):
    """A pack's label, then a box's, cut by a kill on its way; named at the next start."""
    kg = 0.531
    for kind, cut, again in (("pack", pack_printer, False), ("box", box_printer, True)):
        write_db("UPDATE nomenclature SET close_box_counter = %d WHERE id = %d" %
                 (1 if kind == "box" else 0, CHEESE))
        pack_printer.mode = box_printer.mode = "ready"
        pid = start(scale, server.port)
        try:
            # A first label, for the station to learn that its printer answers behind each.
            kg += 0.01
            press_item(scale, "%.3f" % kg)
            labels = cut.labels()
            cut.mode = "late"  # it takes the label and answers behind it only seconds later
            kg += 0.01
            item(scale, "%.3f" % kg)
            tap(*wait_for("the print button", lambda: find_label("ПЕЧАТЬ ЭТИКЕТКИ")))
            wait_for("the %s's label on its way" % kind,
                     lambda: query("SELECT count(*) FROM printer_delivery_jobs WHERE state = "
                                   "'sending' AND idempotency_key LIKE ?",
                                   "native-%s:%%" % kind) == 1 and cut.labels() == labels + 1)
        finally:
            kill(pid)
        cut.mode = "ready"
        number = query("SELECT number FROM %s ORDER BY id DESC LIMIT 1" %
                       ("pack" if kind == "pack" else "boxes"))
        pid = start(scale, server.port, screen=False)
        try:
            named = text("label_name_%s_text" % kind).replace("%1", number) + \
                " · Сыр Российский 45%"
            asked = text("owed_label_cut_text").replace("%1", named).replace(
                "%2", text("owed_label_look_%s_text" % kind))
            wait_for("the %s's label named at the start" % kind, lambda: find_label(asked))
            # A stop before the answer changes nothing: killed, then the window closed, the
            # label is named at each start again and never printed by itself.
            for stopped, stop_by in (("SIGKILL", kill), ("SIGTERM", stop)):
                stop_by(pid)
                pid = start(scale, server.port, screen=False)
                wait_for("the %s's label named again after %s" % (kind, stopped),
                         lambda: find_label(asked))
            if cut.labels() != labels + 1:
                fail("the %s's label was printed again before the answer" % kind)
            caption = text("reprint_ask_print_caption" if again else "reprint_ask_cancel_caption")
            tap(*wait_for(caption, lambda: find_label(caption)))
            wait_for("the question answered", lambda: not find_label(asked))
            if again:
                wait_for("one more copy of the %s's label" % kind,
                         lambda: cut.labels() == labels + 2 and all_jobs_ended())
            else:
                wait_for("the answer kept", lambda: query(
                    "SELECT count(*) FROM due_labels WHERE answer = 'no-copy' AND kind = ?",
                    kind) == 1)
            if try_wait(lambda: cut.labels() > labels + (2 if again else 1), 2):
                fail("the %s's label printed more than asked" % kind)
            dismiss()
            # Answered, it is asked no more, after a kill as after a clean stop.
            for stopped, stop_by in (("SIGKILL", kill), ("SIGTERM", stop)):
                stop_by(pid)
                pid = start(scale, server.port)
                if try_wait(lambda: find_label(asked), 3):
                    fail("the %s's label asked again after its answer and a %s" % (kind, stopped))
            if cut.labels() != labels + (2 if again else 1):
                fail("the %s's label printed by itself after its answer" % kind)
        finally:
            stop(pid)
    write_db("UPDATE nomenclature SET close_box_counter = 0 WHERE id = %d" % CHEESE)


def main():
    scale, pack_printer, box_printer = Scale(), TruthPrinter(), TruthPrinter()
    server = StationServer()
    seed_data_folder(pack_printer)
    set_printer_config(autoPrintOnStable=False)
    write_db("UPDATE nomenclature SET templates_box_label = templates_pack_label, "
             "close_box_counter = 0")
    choose_on_start(CHEESE)
    tap_walk(scale, server, TruthPrinter(), TruthPrinter(), False)
    tap_walk(scale, server, pack_printer, box_printer, True)
    refusal_walk(scale, server, pack_printer, box_printer)
    choose_on_start(CHEESE)
    kill_walk(scale, server, pack_printer, box_printer)
    print("native labels end to end: ok", flush=True)


if __name__ == "__main__":
    main()
