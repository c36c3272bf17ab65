"""No pack without someone to own it, in the real station: with the operator login up, a stable
weight from a loopback TCP scale records no pack and sends nothing to the loopback printer; once
the operator goes on without one through the login's bypass, that same load prints once. The
printer settings file is cut off mid-way: the station says so, naming the file and the reader's
error, until the operator dismisses it, tells it nowhere else, and leaves the file as it was.
"""

import os
import time

from production_e2e import DATA, Scale, query, seed_data_folder, tap_label
from loopback_peers import LoopbackPrinter
from station_session import (accessible_items, fail, find_label, start_station, station_app,
                             stop_station, wait_for)

DAMAGED = b'{"palletPrinter": {"id": "pallet", "connection": "tcp", "ip": "127.0'


class CountingScale(Scale):
    """The loopback scale, counting the readings it has sent to the station."""

    sent = 0

    def serve(self, conn):
        try:
            while True:
                conn.sendall(("%s kg\r\n" % self.weight).encode())
                self.sent += 1
                time.sleep(0.1)
        except OSError:
            conn.close()


def label_starting(prefix):
    app = station_app()
    if app is None:
        return None
    return next((name for _, name, _, _ in accessible_items(app, [], ("label",))
                 if name and name.startswith(prefix)), None)


def main():
    scale, printer = CountingScale(), LoopbackPrinter()
    seed_data_folder(printer)
    config_path = os.path.join(DATA, "printer-config.json")
    with open(config_path, "wb") as f:
        f.write(DAMAGED)
    pid, _ = start_station(MORVENKAST_SCALE_HOST="127.0.0.1",
                           MORVENKAST_SCALE_PORT=str(scale.port),
                           MORVENKAST_SCALE_PROTOCOL="generic",
                           MORVENKAST_PRINTER_HOST="127.0.0.1",
                           MORVENKAST_PRINTER_PORT=str(printer.port),
                           MORVENKAST_NATIVE_SKIP_OPERATOR_PROMPT=None)
    try:
        # The file and what it means in the station's language; the reader's words, which name
        # the file's place, on the line beneath.
        told = "Файл настроек printer-config.json повреждён. Станция работает с настройками"
        notice = wait_for("the damaged printer settings told", lambda: label_starting(told))
        cause = notice.split("\n", 1)[1] if "\n" in notice else ""
        if not cause.startswith("failed to parse ") or config_path not in cause:
            fail("the notice does not give the reader's cause beneath: %s" % notice)
        tap_label("ПОНЯТНО")
        wait_for("the notice dismissed", lambda: not label_starting(told))
        with open(config_path, "rb") as f:
            if f.read() != DAMAGED:
                fail("the damaged printer settings file was changed")

        wait_for("the operator login", lambda: find_label("Выберите оператора"))
        # What the login covers (the status line among it) is not read beneath it: the station
        # is seen taking the scale's readings instead.
        wait_for("the scale read", lambda: scale.sent >= 20)
        # By now every worker has read the printer settings: the notice was the one telling.
        told_again = label_starting("persisted: printer-config.json")
        if told_again:
            fail("the damaged printer settings were told again: %s" % told_again)
        scale.weight = "0.777"
        # Readings of the load for some seconds: a stable weight the gate let through would have
        # been recorded meanwhile.
        sent = scale.sent
        wait_for("the load read while the login is up", lambda: scale.sent >= sent + 40)
        if not find_label("Выберите оператора"):
            fail("the login went away with a load on the scale")
        # The printer chip's status queries go on meanwhile; they are no print data.
        if query("SELECT count(*) FROM pack") != 0 or printer.print_data():
            fail("a load nobody owns recorded %d packs and sent %r to the printer" %
                 (query("SELECT count(*) FROM pack"), printer.print_data()[:200]))

        tap_label("ПРОДОЛЖИТЬ БЕЗ ОПЕРАТОРА")
        wait_for("the login closed", lambda: not find_label("Выберите оператора"))
        wait_for("the load recorded", lambda: query("SELECT count(*) FROM pack") == 1)
        wait_for("its label at the printer", lambda: printer.labels() == 1)
        wait_for("the print finished", lambda: find_label("СНИМИТЕ ТОВАР"))
        if query("SELECT count(*) FROM pack") != 1 or printer.labels() != 1:
            fail("the load printed %d labels and recorded %d packs" %
                 (printer.labels(), query("SELECT count(*) FROM pack")))
    finally:
        stop_station(pid)
    print("login gate end to end: ok", flush=True)


if __name__ == "__main__":
    main()
