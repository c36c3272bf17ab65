"""What a label printer answers behind a label decides what the real station says of it, end to
end.

The pack printer is a loopback ZPL printer that answers its host-status query ("~HS") as it is
told for each label: ready, paused, out of paper, open (a real printer's three status lines
with those flags), garbage, one byte, an endless stream, a ready status sent as the connection
opened and then nothing, or its answer only after the station's wait. The station asks it before
its first label whether it answers, and from then on behind every label. Only the ready answer
makes the label accepted; a stopped printer holds the label and the station says so; any other
answer leaves it unconfirmed. ПОВТОР prints an accepted label again at once and asks first for
every other one, then prints no second copy on that press. Printing on a stable weight is off,
so only the print button prints.

Two more starts check the first label of a run: to a printer paused from the start (held, so it
was asked behind that first label) and to one that takes the connection and never reads nor
answers (unconfirmed).
"""

import os
import re
import threading
import time

from hostile_template_e2e import alert_starting, print_by_button_only
from loopback_peers import LoopbackPeer
from production_e2e import Scale, query, seed_data_folder
from station_session import fail, find_label, start_station, stop_station, tap, wait_for

LABEL_FORMAT = re.compile(rb"\^XA.*?\^XZ", re.S)


def host_status(paper_out=0, paused=0, head_open=0):
    """The three "~HS" lines of a ZPL printer with those flags."""
    return (b"\x02030,%d,%d,0245,000,0,0,0,000,0,0,0\x03\r\n" % (paper_out, paused) +
            b"\x02000,0,%d,0,0,2,4,0,00000000,1,000\x03\r\n" % head_open +
            b"\x021234,0\x03\r\n")


READY = host_status()


class TruthPrinter(LoopbackPeer):
    """A ZPL printer that reads everything and answers each "~HS" as `mode` says, or (with
    `never_read`) takes connections into a small window and never reads them."""

    def __init__(self, never_read=False):
        self.mode = "ready"
        self.never_read = never_read
        self.streams = []
        self.held = []
        self.lock = threading.Lock()
        # The smallest window the kernel allows: the station's TCP sees a label taken only as
        # the printer reads it, so a status sent on connect is there before the label is.
        super().__init__(receive_buffer=1)

    def answer(self, conn):
        mode = self.mode
        if mode == "ready":
            conn.sendall(READY)
        elif mode == "paused":
            conn.sendall(host_status(paused=1))
        elif mode == "paper out":
            conn.sendall(host_status(paper_out=1))
        elif mode == "head open":
            conn.sendall(host_status(head_open=1))
        elif mode == "garbage":
            conn.sendall(b"garbage\r\n")
        elif mode == "one byte":
            conn.sendall(b"0")
        elif mode == "endless":
            # Bounded: the station stops reading long before.
            for _ in range(256):
                conn.sendall(b"0" * 4096)
        elif mode == "late":
            def late():
                try:
                    conn.sendall(READY)
                except OSError:
                    pass
            timer = threading.Timer(4.5, late)
            timer.daemon = True
            timer.start()

    def serve(self, conn):
        if self.never_read:
            with self.lock:
                self.held.append(conn)  # open and unread
            return
        received = bytearray()
        with self.lock:
            self.streams.append(received)
        answered = 0
        try:
            if self.mode == "early":
                conn.sendall(READY)
            while True:
                chunk = conn.recv(65536)
                if not chunk:
                    return
                with self.lock:
                    received += chunk
                    queries = received.count(b"~HS")
                for _ in range(queries - answered):
                    self.answer(conn)
                answered = queries
        except OSError:
            return
        finally:
            time.sleep(0.2)  # a late answer may still be owed
            conn.close()

    def labels(self):
        with self.lock:
            return sum(len(LABEL_FORMAT.findall(bytes(s))) for s in self.streams)


def stop(pid):
    """Stops the station and waits until its process is gone: a later start's clean stop is
    already in the shared log, so the log alone does not tell this one ended."""
    stop_station(pid)

    def gone():
        try:
            with open("/proc/%d/stat" % pid) as f:
                return f.read().split(") ")[-1].startswith("Z")
        except FileNotFoundError:
            return True
    wait_for("the station's process to end", gone)


def latest_job_state():
    return query("SELECT state FROM printer_delivery_jobs ORDER BY rowid DESC LIMIT 1")


def dismiss():
    while find_label("ПОНЯТНО"):
        tap(*find_label("ПОНЯТНО"))
        wait_for("the message closed", lambda: not find_label("ПОНЯТНО"))


UNCONFIRMED = "Этикетка упаковки могла быть напечатана: посмотрите на принтер"
ASKED = "Последняя этикетка ("
CASES = [
    # (the printer's answer behind the label, the job's state, the message that starts with)
    ("ready", "accepted", None),
    ("paused", "uncertain", "Принтер на паузе: этикетка напечатается, когда принтер будет готов"),
    ("paper out", "uncertain",
     "В принтере нет бумаги: этикетка напечатается, когда принтер будет готов"),
    ("head open", "uncertain",
     "Крышка принтера открыта: этикетка напечатается, когда принтер будет готов"),
    ("garbage", "uncertain", UNCONFIRMED),
    ("one byte", "uncertain", UNCONFIRMED),
    ("endless", "uncertain", UNCONFIRMED),
    ("early", "uncertain", UNCONFIRMED),
    ("late", "uncertain", UNCONFIRMED),
]


def start(printer, scale):
    pid, _ = start_station(MORVENKAST_SCALE_HOST="127.0.0.1",
                           MORVENKAST_SCALE_PORT=str(scale.port),
                           MORVENKAST_SCALE_PROTOCOL="generic",
                           MORVENKAST_PRINTER_HOST="127.0.0.1",
                           MORVENKAST_PRINTER_PORT=str(printer.port),
                           MORVENKAST_PRINTER_FAIL_FAST_MS="0")
    wait_for("the weighing screen", lambda: find_label("Всего упаковок"))
    wait_for("the scale", lambda: find_label("Весы: подключены"))
    return pid


def print_pack(packs):
    tap(*wait_for("the print button", lambda: find_label("ПЕЧАТЬ ЭТИКЕТКИ")))
    wait_for("pack %d" % packs, lambda: query("SELECT count(*) FROM pack") == packs)
    wait_for("its job ended",
             lambda: latest_job_state() in ("accepted", "uncertain", "failed"))


def main():
    scale, printer = Scale(), TruthPrinter()
    seed_data_folder(printer)
    print_by_button_only()
    scale.weight = "0.512"
    pid = start(printer, scale)
    try:
        wait_for("the load on screen", lambda: find_label("0.512"))
        packs = 0
        for mode, state, told in CASES:
            printer.mode = mode
            packs += 1
            labels = printer.labels()
            print_pack(packs)
            if latest_job_state() != state:
                fail("%s: the label is %s, expected %s" % (mode, latest_job_state(), state))
            if told is None:
                if find_label("Внимание"):
                    fail("%s: an accepted label brought a message" % mode)
            else:
                wait_for("%s: the message %s" % (mode, told), lambda: alert_starting(told))
                dismiss()
            wait_for("%s: the label at the printer" % mode,
                     lambda: printer.labels() == labels + 1)

            # ПОВТОР: an accepted label prints again at once; any other asks first and prints
            # nothing on that press.
            printer.mode = "ready"
            labels = printer.labels()
            tap(*wait_for("ПОВТОР", lambda: find_label("ПОВТОР")))
            if state == "accepted":
                wait_for("%s: the repeat at the printer" % mode,
                         lambda: printer.labels() == labels + 1)
                if alert_starting(ASKED):
                    fail("%s: ПОВТОР of an accepted label asked" % mode)
            else:
                wait_for("%s: ПОВТОР asks first" % mode, lambda: alert_starting(ASKED))
                time.sleep(1)
                if printer.labels() != labels:
                    fail("%s: ПОВТОР printed before the operator confirmed" % mode)
                dismiss()
            wait_for("the print button free", lambda: find_label("ПЕЧАТЬ ЭТИКЕТКИ"))
    finally:
        stop(pid)

    # The first label of a run to a printer paused from the start: it was asked behind it.
    paused = TruthPrinter()
    paused.mode = "paused"
    pid = start(paused, scale)
    try:
        packs = query("SELECT count(*) FROM pack") + 1
        print_pack(packs)
        wait_for("the first label held", lambda: alert_starting(CASES[1][2]))
        if latest_job_state() != "uncertain":
            fail("the first label to a paused printer is %s" % latest_job_state())
    finally:
        stop(pid)

    # The first label of a run to a printer that never reads nor answers: unconfirmed.
    silent = TruthPrinter(never_read=True)
    pid = start(silent, scale)
    try:
        packs = query("SELECT count(*) FROM pack") + 1
        print_pack(packs)
        if latest_job_state() != "uncertain":
            fail("the first label to a printer that never reads is %s" % latest_job_state())
        wait_for("the unconfirmed label told", lambda: alert_starting(UNCONFIRMED))
    finally:
        stop(pid)
    print("printer truth end to end: ok", flush=True)


if __name__ == "__main__":
    main()
