"""What the real station says of the load on the pan, read through AT-SPI, with printing on a
stable weight on.

An item labelled by itself stays on the pan while its operator presses ПЕЧАТЬ ЭТИКЕТКИ and
leaves the question unanswered; meanwhile that item is lifted, another one laid on and lifted
too: once the question is cancelled a notice names the other item's weight ("Товар 0,347 кг снят
с весов без этикетки") and stays until it is closed; nothing was recorded for it.

Then, on the weighing screen and on the fixed-weight screen, a labelled item is lifted by hand
(the scale reads about half of it, never under 10 g) and another one within a gram of it laid
on: no text on screen says to take it off, the line (and the fixed-weight panel) says that, if it
is the same item, it has its pack, and ПЕЧАТЬ ЭТИКЕТКИ asks in the same words; its cancel records
nothing.
"""

import os
import sqlite3
import threading
import time

from hostile_template_e2e import set_printer_config
from printer_truth_e2e import TruthPrinter, alert_with, start, stop, text
from production_e2e import DATA, Scale, query, seed_data_folder
from station_session import (TEXT_ROLES, accessible_items, fail, find_label, station_app, tap,
                             wait_for)

BUTTON = "ПЕЧАТЬ ЭТИКЕТКИ"
FIXED_BUTTON = "НАПЕЧАТАТЬ ЭТИКЕТКУ"


class CountingScale(Scale):
    """The TCP scale, counting the lines it sent since its weight last changed."""

    def __init__(self):
        self.sent = 0
        self.lock = threading.Lock()
        super().__init__()

    def serve(self, conn):
        try:
            while True:
                with self.lock:
                    weight = self.weight
                conn.sendall(("%s kg\r\n" % weight).encode())
                with self.lock:
                    if weight == self.weight:
                        self.sent += 1
                time.sleep(0.1)
        except OSError:
            conn.close()

    def reads(self, weight, lines=4):
        """Sets `weight` and waits until the station was sent it `lines` times over."""
        with self.lock:
            self.weight = weight
            self.sent = 0
        wait_for("%s kg sent to the station" % weight, lambda: self.sent >= lines)


def packs():
    return query("SELECT count(*) FROM pack")


def last_number():
    return query("SELECT number FROM pack ORDER BY id DESC LIMIT 1")


def no_take_off(where):
    """No text on screen tells the operator to take a labelled item off."""
    app = station_app()
    told = [name for _, name, _, _ in (accessible_items(app, [], TEXT_ROLES) if app else [])
            if "СНИМИТЕ ТОВАР" in (name or "").upper()]
    if told:
        fail("%s: the screen says %r" % (where, told))


def swap_by_hand(scale, kg):
    """A hand lifts the item on the pan, the reading swinging at about half of it, and lays
    another of nearly its weight on."""
    for share in (0.8, 0.5, 0.45, 0.6):
        scale.reads("%.3f" % (kg * share), lines=2)
    scale.reads("%.3f" % (kg + 0.001))


def ask_and_cancel(button, number, where):
    tap(*wait_for("%s: the print button" % where, lambda: find_label(button)))
    unsure = text("pan_likely_unknown_text").replace("%1", number)
    wait_for("%s: the question says only what the station knows" % where,
             lambda: alert_with(unsure))
    if not find_label(text("pan_ask_title_text")):
        fail("%s: the question is not headed %r" % (where, text("pan_ask_title_text")))
    if alert_with(text("pan_likely_same_text")):
        fail("%s: the question calls the swapped item the same one" % where)
    tap(*wait_for("%s: its cancel" % where, lambda: find_label(text("pan_ask_cancel_caption"))))
    wait_for("%s: the question closed" % where,
             lambda: not find_label(text("pan_ask_cancel_caption")))


def main():
    scale, printer = CountingScale(), TruthPrinter()
    seed_data_folder(printer)
    db = sqlite3.connect(os.path.join(DATA, "client_data.db"))
    with db:
        db.execute("UPDATE nomenclature SET fixed_weight_grams = 500, min_weight_grams = 450, "
                   "max_weight_grams = 560 WHERE is_fixed_weight = 1")
    db.close()
    set_printer_config(autoPrintOnStable=True)
    scale.weight = "0.000"
    pid = start(printer, scale)
    try:
        wait_for("the automatic print ready", lambda: find_label(text("auto_print_ready_text")))
        scale.reads("0.512")
        wait_for("the automatic pack", lambda: packs() == 1 and printer.labels() == 1)

        # The question left unanswered while the item goes and another comes and goes.
        tap(*wait_for("the print button", lambda: find_label(BUTTON)))
        wait_for("the question", lambda: find_label(text("pan_ask_cancel_caption")))
        scale.reads("0.000")
        scale.reads("0.347")
        scale.reads("0.000")
        tap(*find_label(text("pan_ask_cancel_caption")))
        lifted = "Товар 0,347 кг снят с весов без этикетки"
        wait_for("the notice of the item lifted unlabelled", lambda: find_label(lifted))
        if packs() != 1 or printer.labels() != 1:
            fail("the lifted item was recorded or labelled: %d packs" % packs())
        wait_for("the automatic print ready again",
                 lambda: find_label(text("auto_print_ready_text")))
        if not find_label(lifted):
            fail("the notice went by itself")
        tap(*wait_for("the notice's close", lambda: find_label(text("dialog_close_caption"))))
        wait_for("the notice closed", lambda: not find_label(lifted))

        # A near-equal item swapped in by hand on the weighing screen.
        scale.reads("0.512")
        wait_for("the second automatic pack", lambda: packs() == 2 and printer.labels() == 2)
        number = last_number()
        swap_by_hand(scale, 0.512)
        line = text("auto_print_pack_unknown_text").replace("%1", number).replace("%2", BUTTON)
        wait_for("the weighing screen's line on the swapped item", lambda: find_label(line))
        no_take_off("the weighing screen")
        ask_and_cancel(BUTTON, number, "the weighing screen")
        if packs() != 2:
            fail("the weighing screen recorded the swapped item: %d packs" % packs())

        # The same on the fixed-weight screen, once the weighing screen's box is closed (one
        # open box at a time; the demo's products have no box label).
        scale.reads("0.000")
        tap(*wait_for("the box button", lambda: find_label("КОРОБ")))
        wait_for("the closed box",
                 lambda: query("SELECT count(*) FROM boxes WHERE status = 'Closed'") == 1)
        labels = printer.labels()
        tap(*wait_for("the fixed-weight screen's entry", lambda: find_label("Фиксированный вес")))
        wait_for("the fixed-weight screen", lambda: find_label("ТОВАР И КОНТРОЛЬ ВЕСА"))
        wait_for("its automatic print ready", lambda: find_label(text("auto_print_ready_text")))
        scale.reads("0.505")
        wait_for("the fixed-weight pack",
                 lambda: packs() == 3 and printer.labels() == labels + 1)
        number = last_number()
        swap_by_hand(scale, 0.505)
        panel = text("fixed_pack_unsure_text").replace("%1", number).replace("%2", FIXED_BUTTON)
        wait_for("the fixed-weight panel on the swapped item", lambda: find_label(panel))
        no_take_off("the fixed-weight screen")
        ask_and_cancel(FIXED_BUTTON, number, "the fixed-weight screen")
        if packs() != 3 or printer.labels() != labels + 1:
            fail("the fixed-weight screen recorded the swapped item: %d packs" % packs())
    finally:
        stop(pid)
    print("pan words end to end: ok", flush=True)


if __name__ == "__main__":
    main()
