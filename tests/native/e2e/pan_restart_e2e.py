"""An item whose pack was recorded and labelled stays on the pan while the real station is killed
(SIGKILL, as by a power cut) and then stopped cleanly (SIGTERM, as at a shift's end), end to end.

Printing on a stable weight is on. After each start the load on the pan is not printed by itself:
the line says it was there before the start, and neither the item touched (its reading moving by
2 g) nor the printer settings read again (a save of them) make a second pack or label. ПЕЧАТЬ
ЭТИКЕТКИ on that item asks first, naming its pack; its cancel records nothing. The emptied pan arms the next item, which
prints by itself once.
"""

import json
import os
import signal
import time

from hostile_template_e2e import set_printer_config
from printer_truth_e2e import (TruthPrinter, alert_with, start, stop, text, text_before_name,
                               wait_gone)
from production_e2e import DATA, Scale, query, seed_data_folder
from station_session import fail, find_label, tap, wait_for


def printer_config():
    with open(os.path.join(DATA, "printer-config.json"), encoding="utf-8") as f:
        return json.load(f)


def one_pack_one_label(printer, what):
    if query("SELECT count(*) FROM pack") != 1 or printer.labels() != 1:
        fail("%s: %d packs, %d labels" % (what, query("SELECT count(*) FROM pack"),
                                         printer.labels()))


def main():
    scale, printer = Scale(), TruthPrinter()
    seed_data_folder(printer)
    set_printer_config(autoPrintOnStable=True)
    scale.weight = "0.000"
    pid = start(printer, scale)
    try:
        scale.weight = "0.512"
        wait_for("the automatic pack", lambda: query("SELECT count(*) FROM pack") == 1)
        wait_for("its label", lambda: printer.labels() == 1)
        # The printer holds the label before the station has its answer: killed in between, the
        # station rightly asks at the start whether the label printed. This item is labelled
        # once the station has the label accepted.
        wait_for("its label accepted", lambda: query(
            "SELECT count(*) FROM printer_delivery_jobs WHERE state = 'accepted'") == 1)
        number = query("SELECT number FROM pack")
        # The pan keeps the load's pack: the line names it.
        before_start = text("auto_print_before_start_pack_text").replace("%1", number)
        for end in ("killed", "stopped"):
            if end == "killed":
                os.kill(pid, signal.SIGKILL)
                wait_gone(pid)
            else:
                stop(pid)
            pid = start(printer, scale)
            wait_for("%s: the load said to be there before the start" % end,
                     lambda: find_label(before_start))
            # The item touched, then the printer settings saved and read again.
            scale.weight = "0.514" if scale.weight == "0.512" else "0.512"
            wait_for("%s: the touched load on screen" % end, lambda: find_label(scale.weight))
            pallet = dict(printer_config()["palletPrinter"], name="Pallet line %s" % end)
            set_printer_config(palletPrinter=pallet)
            deadline = time.monotonic() + 8
            while time.monotonic() < deadline:
                one_pack_one_label(printer, end)
                time.sleep(0.5)
            if not find_label(before_start):
                fail("%s: the line no longer says the load was there before the start" % end)
            # A press on it asks first, naming its pack and saying where the load was found (the
            # station did not see the pan since); its cancel records nothing.
            tap(*wait_for("the print button", lambda: find_label("ПЕЧАТЬ ЭТИКЕТКИ")))
            asked = wait_for("%s: the press asks first" % end,
                             lambda: alert_with(text_before_name("pan_pack_ask_start_text", "ru")))
            if text_before_name("pan_pack_ask_text", "ru") in asked:
                fail("%s: the question says the pan did not empty: %s" % (end, asked))
            if "№" + number not in asked:
                fail("%s: the question does not name pack №%s: %s" % (end, number, asked))
            if not find_label(text("pan_ask_record_caption")):
                fail("%s: the question has no button that records another" % end)
            tap(*wait_for("its cancel", lambda: find_label(text("pan_ask_cancel_caption"))))
            wait_for("%s: the question closed" % end,
                     lambda: not find_label(text("pan_ask_cancel_caption")))
            one_pack_one_label(printer, end + ", asked")

        # The emptied pan arms the next item.
        scale.weight = "0.000"
        wait_for("the emptied pan", lambda: find_label(text("auto_print_ready_text")))
        scale.weight = "0.700"
        wait_for("the next item's pack", lambda: query("SELECT count(*) FROM pack") == 2)
        wait_for("its label", lambda: printer.labels() == 2)
    finally:
        stop(pid)
    print("pan across restarts end to end: ok", flush=True)


if __name__ == "__main__":
    main()
