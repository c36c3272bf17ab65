"""The operator's logout in the real station, with the README's sample and a pallet printer.

The sample names no pallet sheet template, so the pallet a pack opens can never get its sheet.
After a pack and its box the logout asks for the pallet to be closed and says how; ПАЛЛЕТНЫЙ
ЛИСТ is refused for want of a template and offers to close the pallet without a sheet, which
closes it; then the operator logs out. Logged in again, the operator presses the operator row
four times while a repeated label waits at a printer that holds it: one logout waits, the
screen says so and offers to call it off; called off, nothing logs the operator out once the
label is done. Pressed four times again and left to wait, the operator is logged out once the
printer lets the label go.
"""

import json
import os
import threading
import time

from loopback_peers import LoopbackPeer, StationServer
from production_e2e import DATA, Scale, query, tap_label
from login_gate_e2e import label_starting
from station_session import (fail, find_label, start_station, stop_station, tap, try_wait,
                             wait_for)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
SAMPLE = os.path.join(ROOT, "docs", "sample-sync.json")
OPERATOR = "Пробный оператор"
LOGIN = "Выберите оператора"


class HoldingPrinter(LoopbackPeer):
    """A raw TCP label printer that answers no status query, so a label is taken once its TCP
    has acknowledged every byte, with the smallest receive window. While it holds, it reads a
    few hundred bytes a second: a printer busy with a long label, which the station waits for
    (each read lets the label go on, so the wait never runs out) until it is let go."""

    def __init__(self):
        self.streams = []
        self.lock = threading.Lock()
        self.holding = threading.Event()
        super().__init__(receive_buffer=1)

    def serve(self, conn):
        received = bytearray()
        with self.lock:
            self.streams.append(received)
        try:
            while True:
                if self.holding.is_set():
                    time.sleep(0.4)
                chunk = conn.recv(256 if self.holding.is_set() else 65536)
                if not chunk:
                    return
                with self.lock:
                    received += chunk
        except OSError:
            return
        finally:
            conn.close()

    def received(self):
        with self.lock:
            return b"".join(bytes(stream) for stream in self.streams)

    def labels(self):
        """The number of label formats begun so far."""
        return self.received().count(b"^XA")

    def hold(self):
        self.holding.set()

    def release(self):
        self.holding.clear()


def seed_pallet_printer(printer):
    os.makedirs(DATA, exist_ok=True)
    with open(os.path.join(DATA, "printer-config.json"), "w", encoding="utf-8") as f:
        # A label at 600 dpi is some 12 KB: long enough to hold at a few hundred bytes a second.
        json.dump({"packPrinter": {"id": "pack", "active": True, "name": "Pack line 1",
                                   "connection": "tcp", "protocol": "zpl",
                                   "ip": "127.0.0.1", "port": printer.port, "dpi": 600},
                   "palletPrinter": {"id": "pallet", "active": True, "name": "Pallet line 1",
                                     "connection": "tcp", "protocol": "zpl",
                                     "ip": "127.0.0.1", "port": printer.port, "dpi": 203}}, f)


def log_in():
    wait_for("the operator login", lambda: find_label(LOGIN) and find_label(OPERATOR))
    tap_label(OPERATOR)
    wait_for("the login closed", lambda: not find_label(LOGIN))
    return wait_for("the operator on the rail", lambda: find_label(OPERATOR))


def dismiss(text_start):
    """Closes the attention dialog and answers its text, which must start with `text_start`."""
    said = wait_for("the message " + text_start, lambda: label_starting(text_start))
    tap_label("ПОНЯТНО")
    wait_for("the message closed", lambda: not find_label("ПОНЯТНО"))
    return said


def open_pallets():
    return query("SELECT count(*) FROM pallet p WHERE p.status = 'Open' AND EXISTS "
                 "(SELECT 1 FROM boxes b WHERE b.pallete_id = p.id)")


def choose_product(name):
    """The operator chooses `name` through "Поиск товара": the sample's products arrived after the
    start, so no screen had one."""
    x, y = wait_for("the caption Поиск товара", lambda: find_label("Поиск товара"))
    tap(x, y + 45)
    wait_for("the product picker", lambda: find_label("Выбор товара"))
    tap_label("СКРЫТЬ")
    wait_for("the keyboard hidden", lambda: find_label("КЛАВИАТУРА"))
    tap_label(name)
    wait_for("the product chosen", lambda: not find_label("Выбор товара") and find_label(name))


def the_pallet_closes_without_its_sheet(scale, printer):
    rail = log_in()
    choose_product("Колбаса Докторская")
    wait_for("the scale", lambda: find_label("Весы: подключены"))
    scale.weight = "0.512"
    wait_for("the pack", lambda: query("SELECT count(*) FROM pack") == 1)
    wait_for("its label", lambda: printer.labels() == 1)
    wait_for("the print finished", lambda: find_label("СНИМИТЕ ТОВАР"))
    scale.weight = "0.000"
    tap_label("КОРОБ")
    wait_for("the box closed", lambda: query(
        "SELECT count(*) FROM boxes WHERE status = 'Closed'") == 1)

    tap(*rail)
    said = dismiss("Смена оператора: ")
    if "«ПАЛЛЕТНЫЙ ЛИСТ»" not in said or "без листа" not in said:
        fail("the logout's refusal does not say what to do: %s" % said)
    if find_label(LOGIN):
        fail("the operator left an open pallet")

    tap_label("ПАЛЛЕТНЫЙ ЛИСТ")
    wait_for("the offer to close the pallet without its sheet",
             lambda: find_label("Паллетный лист не сформирован")
             and find_label("ЗАКРЫТЬ БЕЗ ЛИСТА"))
    tap_label("ЗАКРЫТЬ БЕЗ ЛИСТА")
    wait_for("the pallet closed", lambda: open_pallets() == 0)
    wait_for("the offer closed", lambda: not find_label("ЗАКРЫТЬ БЕЗ ЛИСТА"))
    if printer.labels() != 1:
        fail("closing the pallet without its sheet printed %d labels" % (printer.labels() - 1))

    tap(*rail)
    wait_for("the operator logged out", lambda: find_label(LOGIN))


def accepted_repeats():
    return query("SELECT count(*) FROM printer_delivery_jobs WHERE state = 'accepted' "
                 "AND idempotency_key LIKE 'native-repeat:%'")


def presses_during_a_long_print(printer, cancel):
    rail = log_in()
    labels = printer.labels()
    repeats = accepted_repeats()
    printer.hold()
    tap_label("ПОВТОР")
    wait_for("the repeated label at the printer", lambda: printer.labels() == labels + 1)
    for _ in range(4):
        tap(*rail)
    wait_for("the logout's wait on screen",
             lambda: find_label("Смена оператора") and find_label("ОТМЕНИТЬ СМЕНУ"))
    if find_label(LOGIN):
        fail("the logout did not wait for the print")
    if cancel:
        tap_label("ОТМЕНИТЬ СМЕНУ")
        wait_for("the wait called off", lambda: not find_label("ОТМЕНИТЬ СМЕНУ"))
        printer.release()
        # The station's record of the repeat, not its toast: the toast stands 1.8 s, which a
        # look through the window's accessible tree on a busy machine can miss.
        wait_for("the repeat done", lambda: accepted_repeats() == repeats + 1)
        # An earlier press must not come back now that nothing holds the operator.
        if try_wait(lambda: find_label(LOGIN), 5):
            fail("a logout called off logged the operator out later")
        if not find_label(OPERATOR):
            fail("the operator is no longer on the rail")
        return
    printer.release()
    wait_for("the operator logged out once the label is done", lambda: find_label(LOGIN))
    if find_label("ПОНЯТНО"):
        fail("a second logout answered beside the first")


def main():
    scale, printer, server = Scale(), HoldingPrinter(), StationServer()
    seed_pallet_printer(printer)
    pid, _ = start_station(MORVENKAST_SCALE_HOST="127.0.0.1",
                           MORVENKAST_SCALE_PORT=str(scale.port),
                           MORVENKAST_SCALE_PROTOCOL="generic",
                           MORVENKAST_INGRESS_PORT=str(server.port),
                           MORVENKAST_NATIVE_SKIP_OPERATOR_PROMPT=None)
    try:
        with open(SAMPLE, encoding="utf-8") as f:
            sample = json.load(f)
        answer = wait_for("the listener to take the sample",
                          lambda: server.post("/api/full_sync", sample))
        if answer != (200, {"message": "Sync completed", "success": True}):
            fail("the listener answered the sample with %s" % (answer,))
        the_pallet_closes_without_its_sheet(scale, printer)
        presses_during_a_long_print(printer, cancel=True)
        # Still logged in from the called-off round: out once, then the next round.
        tap(*wait_for("the operator row", lambda: find_label(OPERATOR)))
        wait_for("the operator logged out", lambda: find_label(LOGIN))
        presses_during_a_long_print(printer, cancel=False)
    finally:
        printer.release()
        stop_station(pid)
    print("logout end to end: ok", flush=True)


if __name__ == "__main__":
    main()
