"""Each screen comes back after a start with the product its operator chose on it, end to end.

The weighing screen works on "Колбаса Докторская" (printing on a stable weight), whose packs fill
and close their box; the fixed-weight screen's "Молоко 3,2%" has a pack in a box left open. The
real station is then killed (SIGKILL, as by a power cut) and stopped cleanly (SIGTERM): after each
start the weighing screen still shows its own product, never the open box's. One open box at a
time: while the milk's box stays open, an item on the weighing screen is recorded for neither
product, and the question names that box and the screen that shows it; once it is closed, the next
item is recorded and labelled as the sausage. A weighing screen on which nothing was chosen comes back with none:
its line asks for a product and an item put on is neither recorded nor labelled.
"""

import json
import os
import signal
import sqlite3
import time

from hostile_template_e2e import set_printer_config
from printer_truth_e2e import TruthPrinter, start, stop, text, wait_gone
from production_e2e import DATA, Scale, all_jobs_ended, query, seed_data_folder
from station_session import fail, find_label, tap, wait_for

SAUSAGE, MILK = 2, 3


def write_db(*statements):
    db = sqlite3.connect(os.path.join(DATA, "client_data.db"))
    with db:
        for sql in statements:
            db.execute(sql)
    db.close()


def next_item(printer, scale, kg):
    """The pan emptied, then an item put on: its pack and label, as the weighing screen's product."""
    packs, labels = query("SELECT count(*) FROM pack"), printer.labels()
    scale.weight = "0.000"
    wait_for("the emptied pan", lambda: find_label(text("auto_print_ready_text")))
    scale.weight = kg
    wait_for("the pack of %s kg" % kg, lambda: query("SELECT count(*) FROM pack") == packs + 1)
    wait_for("its label", lambda: printer.labels() == labels + 1)
    product = query("SELECT nomenclature_id FROM pack ORDER BY id DESC LIMIT 1")
    if product != SAUSAGE:
        fail("the item of %s kg was recorded as product %s" % (kg, product))


def item_refused_beside_open_box(printer, scale, kg):
    """The pan emptied, then an item put on beside the milk's open box: no pack, no label, and
    the question names the box and the fixed-weight screen, and, the milk having no box label
    template, that the box closes without a label; its ОТМЕНА closes it."""
    packs, labels = query("SELECT count(*) FROM pack"), printer.labels()
    scale.weight = "0.000"
    wait_for("the emptied pan", lambda: find_label(text("auto_print_ready_text")))
    scale.weight = kg
    asked = text("box_elsewhere_question_no_label_text").replace("%1", "FW-BOX-1").replace(
        "%2", "Молоко 3,2%").replace("%3", "1").replace("%4", "Фиксированный вес")
    wait_for("the question naming the open box", lambda: find_label(asked))
    time.sleep(1)
    if query("SELECT count(*) FROM pack") != packs or printer.labels() != labels:
        fail("an item was recorded beside another product's open box")
    tap(*wait_for("the question's cancel", lambda: find_label(text("box_elsewhere_cancel_caption"))))
    wait_for("the question closed", lambda: not find_label(asked))


def main():
    scale, printer = Scale(), TruthPrinter()
    # The seed chose the sausage on the weighing screen and the milk on the fixed-weight one.
    seed_data_folder(printer)
    set_printer_config(autoPrintOnStable=True)
    write_db("UPDATE nomenclature SET close_box_counter = 2 WHERE id = %d" % SAUSAGE)
    scale.weight = "0.000"
    pid = start(printer, scale)
    try:
        wait_for("the weighing screen's product", lambda: find_label("Колбаса Докторская"))
        next_item(printer, scale, "0.512")
        next_item(printer, scale, "0.534")
        wait_for("the sausage's box closed", lambda: query(
            "SELECT count(*) FROM boxes WHERE nomenclature_id = ? AND status = 'Open'", SAUSAGE) == 0)
        # A label killed on its way is one the station rightly asks about at its start: the kill
        # comes once every label has its printer's answer.
        wait_for("every label answered", all_jobs_ended)
        items = iter(("0.611", "0.622", "0.633"))
        for end in ("killed", "stopped"):
            if end == "killed":
                os.kill(pid, signal.SIGKILL)
                wait_gone(pid)
                # The fixed-weight screen's pack, its box left open, as that screen records it.
                pallet = query("SELECT id FROM pallet ORDER BY id DESC LIMIT 1")
                write_db("INSERT INTO boxes (pallete_id, number, status, nomenclature_id) "
                         "VALUES (%d, 'FW-BOX-1', 'Open', %d)" % (pallet, MILK),
                         "INSERT INTO pack (number, box_id, nomenclature_id, weight_netto, "
                         "weight_brutto, status) SELECT 'FW-0001', id, %d, 0.5, 0.5, 'Printed' "
                         "FROM boxes WHERE number = 'FW-BOX-1'" % MILK)
            else:
                stop(pid)
            pid = start(printer, scale)
            wait_for("%s: the weighing screen's own product" % end,
                     lambda: find_label("Колбаса Докторская"))
            if find_label("Молоко 3,2%"):
                fail("%s: the weighing screen shows the open box's product" % end)
            if end == "killed":
                item_refused_beside_open_box(printer, scale, next(items))
                stop(pid)
                # The milk's box closed on its own screen, as the question asked.
                write_db("UPDATE boxes SET status = 'Closed' WHERE number = 'FW-BOX-1'")
                pid = start(printer, scale)
                wait_for("the weighing screen's own product again",
                         lambda: find_label("Колбаса Докторская"))
            next_item(printer, scale, next(items))

        # Nothing chosen on the weighing screen: none after the start, and nothing by itself.
        stop(pid)
        with open(os.path.join(DATA, "screen-products.json"), "w", encoding="utf-8") as f:
            json.dump({"fixed_weight": MILK, "weighing": None}, f)
        scale.weight = "0.000"
        pid = start(printer, scale)
        packs, labels = query("SELECT count(*) FROM pack"), printer.labels()
        scale.weight = "0.700"
        wait_for("the line asking for a product",
                 lambda: find_label(text("auto_print_choose_product_text")))
        if find_label("Колбаса Докторская") or find_label("Молоко 3,2%"):
            fail("a screen without a choice shows a product")
        deadline = time.monotonic() + 6
        while time.monotonic() < deadline:
            if query("SELECT count(*) FROM pack") != packs or printer.labels() != labels:
                fail("an item was recorded or labelled without a chosen product")
            time.sleep(0.5)
    finally:
        stop(pid)
    print("screen products across restarts end to end: ok", flush=True)


if __name__ == "__main__":
    main()
