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

Then, in Russian, English and German, a paused printer's label as the operator meets it: ПОВТОР
says the printer holds the label and that a repeat is a second copy, and prints nothing on that
press; its answer "print another" sends one copy, whose message names the label and says both come out once
the printer is ready. After a restart on the print queue the held cards say held, their retry
asks about a second copy and their cancel says the printer keeps the label; the copies are
counted at the printer. In Russian also a deleted pack's number used again: its label's repeat
was accepted, and the next pack's unconfirmed label on the same number is asked about on the
first press.
"""

import os
import re
import sqlite3
import threading
import time

from hostile_template_e2e import alert_starting, print_by_button_only, set_printer_config
from loopback_peers import LoopbackPeer
from production_e2e import DATA, Scale, query, seed_data_folder, tap_label
from queue_e2e import row_button, tap_until
from station_session import (accessible_items, fail, find_label, start_station, station_app,
                             stop_station, tap, ui_text_rows, wait_for)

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


def wait_gone(pid):
    """Waits until the station's process has ended."""
    def gone():
        try:
            with open("/proc/%d/stat" % pid) as f:
                return f.read().split(") ")[-1].startswith("Z")
        except FileNotFoundError:
            return True
    wait_for("the station's process to end", gone)


def stop(pid):
    """Stops the station and waits until its process is gone: a later start's clean stop is
    already in the shared log, so the log alone does not tell this one ended."""
    stop_station(pid)
    wait_gone(pid)


def latest_job_state():
    return query("SELECT state FROM printer_delivery_jobs ORDER BY rowid DESC LIMIT 1")


def in_any_language(name):
    """The label of a window text, in whichever language the station speaks."""
    for language in COLUMNS:
        found = find_label(text(name, language))
        if found:
            return found
    return None


def answer_repeat(caption):
    """Taps one of the answers on ПОВТОР's question ("reprint_ask_print_caption" or
    "reprint_ask_cancel_caption"), in whichever language the station speaks, and waits until the
    question is gone."""
    tap(*wait_for("the answer %s" % caption, lambda: in_any_language(caption)))
    wait_for("the question answered", lambda: not in_any_language("reprint_ask_title_text"))


def dismiss():
    while in_any_language("alert_ok_caption"):
        tap(*in_any_language("alert_ok_caption"))
        wait_for("the message closed", lambda: not in_any_language("alert_ok_caption"))


UNCONFIRMED = "Этикетка упаковки могла быть напечатана: посмотрите на принтер"
# A printer that never reads may still take the start of the label into its TCP window.
PARTIAL = "Этикетка упаковки могла выйти неполной или обрезанной"
ASKED = "Последняя этикетка ("
# A stopped printer shows nothing to look at: ПОВТОР says it holds the label instead.
HELD_ASKED = "Принтер держит последнюю этикетку ("
CASES = [
    # (the printer's answer behind the label, the job's state, the message that starts with,
    # how ПОВТОР's question starts)
    ("ready", "accepted", None, None),
    ("paused", "uncertain", "Принтер на паузе: этикетка напечатается, когда принтер будет готов",
     HELD_ASKED),
    ("paper out", "uncertain",
     "В принтере нет бумаги: этикетка напечатается, когда принтер будет готов", HELD_ASKED),
    ("head open", "uncertain",
     "Крышка принтера открыта: этикетка напечатается, когда принтер будет готов", HELD_ASKED),
    ("garbage", "uncertain", UNCONFIRMED, ASKED),
    ("one byte", "uncertain", UNCONFIRMED, ASKED),
    ("endless", "uncertain", UNCONFIRMED, ASKED),
    ("early", "uncertain", UNCONFIRMED, ASKED),
    ("late", "uncertain", UNCONFIRMED, ASKED),
]


TABLE = {columns[0]: columns for columns in ui_text_rows(5)}
COLUMNS = {"ru": 1, "en": 2, "de": 3}


def text(name, language="ru"):
    return TABLE[name][COLUMNS[language]]


def text_before_name(name, language):
    """The window's text up to the label it names ("%1")."""
    return text(name, language).split("%1")[0]


def alert_with(*parts):
    """The label of the station's message that holds every one of `parts`."""
    app = station_app()
    if app is None:
        return None
    for _, name, _, _ in accessible_items(app, [], ("label",)):
        if all(part in name for part in parts):
            return name
    return None


def answer_owed_labels():
    """The labels this walk left unconfirmed on purpose, answered as an operator answers them at a
    start: no copy of one that may be on paper, none of one not printed. Unanswered, every start
    would ask them again over the screen, and this walk is about the printer's answers."""
    db = sqlite3.connect(os.path.join(DATA, "client_data.db"))
    try:
        with db:
            db.execute("UPDATE due_labels SET answer = 'no-copy', answered_at = 'walk' WHERE "
                       "settled IS NULL AND may_be_on_paper = 1")
            db.execute("UPDATE due_labels SET settled = 'declined', settled_at = 'walk' WHERE "
                       "settled IS NULL AND may_be_on_paper = 0")
    except sqlite3.OperationalError:
        pass  # no station has made its ledger yet
    finally:
        db.close()


def start(printer, scale, language="ru", **extra):
    answer_owed_labels()
    pid, _ = start_station(MORVENKAST_SCALE_HOST="127.0.0.1",
                           MORVENKAST_SCALE_PORT=str(scale.port),
                           MORVENKAST_SCALE_PROTOCOL="generic",
                           MORVENKAST_PRINTER_HOST="127.0.0.1",
                           MORVENKAST_PRINTER_PORT=str(printer.port),
                           MORVENKAST_PRINTER_FAIL_FAST_MS="0", **extra)
    if extra.get("MORVENKAST_NATIVE_START_PAGE"):
        return pid
    wait_for("the weighing screen", lambda: find_label("Всего упаковок"))
    wait_for("the scale", lambda: find_label(text("scale_connected_text", language)))
    return pid


def print_pack(packs):
    tap(*wait_for("the print button", lambda: find_label("ПЕЧАТЬ ЭТИКЕТКИ")))
    # The load on the pan has its pack from the press before: the station asks first, and the
    # question's "record another" records another.
    asked = [text_before_name(name, language) for language in COLUMNS
             for name in ("pan_pack_ask_text", "pan_pack_ask_start_text")]
    wait_for("pack %d or the question" % packs,
             lambda: query("SELECT count(*) FROM pack") == packs or
             any(alert_with(words) for words in asked))
    if query("SELECT count(*) FROM pack") != packs:
        tap(*wait_for("record another", lambda: in_any_language("pan_ask_record_caption")))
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
        for mode, state, told, asked in CASES:
            printer.mode = mode
            packs += 1
            labels = printer.labels()
            print_pack(packs)
            if latest_job_state() != state:
                fail("%s: the label is %s, expected %s" % (mode, latest_job_state(), state))
            if told is None:
                if in_any_language("alert_title_text"):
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
                if alert_starting(ASKED) or alert_starting(HELD_ASKED):
                    fail("%s: ПОВТОР of an accepted label asked" % mode)
            else:
                wait_for("%s: ПОВТОР asks first" % mode, lambda: alert_starting(asked))
                time.sleep(1)
                if printer.labels() != labels:
                    fail("%s: ПОВТОР printed before the operator confirmed" % mode)
                answer_repeat("reprint_ask_cancel_caption")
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
        wait_for("the unconfirmed label told",
                 lambda: alert_starting(UNCONFIRMED) or alert_starting(PARTIAL))
    finally:
        stop(pid)

    for language in ("ru", "en", "de"):
        held_walk(scale, language)
    set_printer_config(language="ru")
    print("printer truth end to end: ok", flush=True)


def tap_repeat():
    tap(*wait_for("ПОВТОР", lambda: find_label("ПОВТОР")))


def held_walk(scale, language):
    """A paused printer's labels in `language`: ПОВТОР, then the queue's retry and cancel."""
    set_printer_config(language=language)
    printer = TruthPrinter()
    printer.mode = "paused"
    held = text("print_held_paused_text", language)
    pid = start(printer, scale, language)
    try:
        print_pack(query("SELECT count(*) FROM pack") + 1)
        wait_for("%s: the held label told" % language, lambda: alert_starting(held))
        dismiss()
        wait_for("%s: the label at the printer" % language, lambda: printer.labels() == 1)
        number = query("SELECT number FROM pack ORDER BY id DESC LIMIT 1")
        pack = text_before_name("label_name_pack_text", language) + str(number)

        # A paused printer shows nothing yet: ПОВТОР says it holds the label and that a repeat is
        # a second copy, and sends nothing (the question comes on the press itself).
        tap_repeat()
        ask = text_before_name("reprint_held_ask_text", language) + pack
        wait_for("%s: ПОВТОР says the printer holds the label" % language,
                 lambda: alert_starting(ask))
        if printer.labels() != 1:
            fail("%s: ПОВТОР of a held label printed before the operator confirmed" % language)

        # The operator who still wants a copy answers so on the question: one copy, held too, and
        # the message names the label and says both come out.
        answer_repeat("reprint_ask_print_caption")
        wait_for("%s: the repeat at the printer" % language, lambda: printer.labels() == 2)
        warning = text_before_name("repeat_first_held_text", language) + pack
        wait_for("%s: the repeat's message" % language, lambda: alert_with(held, warning))
        if alert_starting("Первая печать ") and language != "ru":
            fail("%s: the repeat's warning is Russian" % language)
        dismiss()
    finally:
        stop(pid)

    # After a restart on the print queue: the held cards say held, a retry asks about a second
    # copy and sends one only when confirmed, and a cancel says the printer keeps the label.
    printer.mode = "paused"
    jobs = printer.labels()
    pid = start(printer, scale, language, MORVENKAST_NATIVE_START_PAGE="queue")
    try:
        short = query("SELECT substr(job_id, 1, 8) FROM printer_delivery_jobs "
                      "WHERE state = 'uncertain' AND last_error LIKE 'the printer is paused%' "
                      "ORDER BY rowid DESC LIMIT 1")
        wait_for("%s: the held card" % language,
                 lambda: find_label(text("queue_state_held_text", language)))
        wait_for("%s: the held card's reason" % language,
                 lambda: find_label(text("print_reason_held_text", language)))
        retry, cancel = text("queue_retry_text", language), text("queue_cancel_text", language)
        tap_until("%s: the retry of #%s" % (language, short), lambda: row_button(short, retry),
                  lambda: find_label(text("queue_confirm_retry_title_text", language)))
        body = text_before_name("queue_confirm_held_body_text", language)
        wait_for("%s: the retry asks about a second copy" % language, lambda: alert_with(body))
        if printer.labels() != jobs:
            fail("%s: the held job was sent before the retry was confirmed" % language)
        tap_label(text("queue_confirm_retry_caption", language))
        wait_for("%s: the retried copy at the printer" % language,
                 lambda: printer.labels() == jobs + 1)
        wait_for("%s: the retry held" % language, lambda: alert_starting(held))
        dismiss()

        tap_until("%s: the cancel of #%s" % (language, short), lambda: row_button(short, cancel),
                  lambda: find_label(text("queue_confirm_cancel_title_text", language)))
        body = text_before_name("queue_confirm_cancel_held_body_text", language)
        wait_for("%s: the cancel says the printer keeps it" % language, lambda: alert_with(body))
        tap_label(text("queue_confirm_cancel_caption", language))
        told = text("queue_cancel_held_at_printer_text", language)
        wait_for("%s: the cancel's answer" % language, lambda: alert_starting(told))
        dismiss()
        if query("SELECT state FROM printer_delivery_jobs WHERE job_id LIKE ?", short + "%") \
                != "cancelled":
            fail("%s: the held job was not cancelled" % language)
        if printer.labels() != jobs + 1:
            fail("%s: %d copies at the printer, expected %d"
                 % (language, printer.labels(), jobs + 1))
    finally:
        stop(pid)

    if language == "ru":
        pid = start(printer, scale, language)
        try:
            reused_number_asks(printer)
        finally:
            stop(pid)


def reused_number_asks(printer):
    """Pack N unconfirmed, its repeat accepted, pack N deleted: the next pack takes number N, and
    its own unconfirmed label is asked about on the first press of ПОВТОР."""
    # The run's first label teaches the station that the printer answers its status.
    printer.mode = "ready"
    print_pack(query("SELECT count(*) FROM pack") + 1)
    if latest_job_state() != "accepted":
        fail("the run's first label to a ready printer is %s" % latest_job_state())
    printer.mode = "garbage"
    print_pack(query("SELECT count(*) FROM pack") + 1)
    wait_for("the unconfirmed label told", lambda: alert_starting(UNCONFIRMED))
    dismiss()
    number = query("SELECT number FROM pack ORDER BY id DESC LIMIT 1")
    tap_repeat()
    wait_for("ПОВТОР asks first", lambda: alert_starting(ASKED))
    printer.mode = "ready"
    labels = printer.labels()
    answer_repeat("reprint_ask_print_caption")
    wait_for("the repeat at the printer", lambda: printer.labels() == labels + 1)
    wait_for("the repeat accepted",
             lambda: query("SELECT state FROM printer_delivery_jobs ORDER BY rowid DESC LIMIT 1")
             == "accepted")
    wait_for("the print button free", lambda: find_label("ПЕЧАТЬ ЭТИКЕТКИ"))

    live = query("SELECT count(*) FROM pack WHERE deleted_at IS NULL")
    tap(*wait_for("the delete button", lambda: find_label("УДАЛИТЬ")))
    question = wait_for("the delete question", lambda: find_label("Удалить последнюю упаковку?"))
    tap_label("УДАЛИТЬ", near=(question[0], question[1] + 150))
    wait_for("the deleted pack",
             lambda: query("SELECT count(*) FROM pack WHERE deleted_at IS NULL") == live - 1)

    printer.mode = "garbage"
    print_pack(query("SELECT count(*) FROM pack") + 1)
    wait_for("the next unconfirmed label told", lambda: alert_starting(UNCONFIRMED))
    dismiss()
    again = query("SELECT number FROM pack ORDER BY id DESC LIMIT 1")
    if again != number:
        fail("the next pack is number %s, not the deleted pack's %s" % (again, number))
    labels = printer.labels()
    tap_repeat()
    wait_for("ПОВТОР of the reused number asks first", lambda: alert_starting(ASKED))
    if printer.labels() != labels:
        fail("ПОВТОР of a label on a deleted pack's number printed at once")
    answer_repeat("reprint_ask_cancel_caption")


if __name__ == "__main__":
    main()
