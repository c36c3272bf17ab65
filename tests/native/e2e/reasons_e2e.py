"""Why a label did not print, read on the real station in Russian, English and German.

For each language the station starts on its print queue with two label jobs for a printer whose
port refuses connections. It delivers them at start: both fail, and the attention dialog tells
that printing failed and why. Then the operator retries one job through its question, and the printer refuses
again. Checked through AT-SPI:
- no text of an attention dialog's message is the transport's (no "DELIVERY_UNCERTAIN", no "TCP
  printer", no "os error", no "Connection refused"): the reason is in the station's language,
  and the transport's words stand apart as a smaller detail line, which AT-SPI reads as its own
  label;
- each failed card's reason line is the refusal's sentence of the window's text table, in the
  station's language, with the printer's own words on a line of its own beneath it;
- the retry question names the job in the station's language ("Label #<short id>").

Runs inside an X server and a D-Bus session (run_station_e2e.sh).
"""

import json
import os
import re
import socket
import subprocess

from station_session import (BUILD, DEADLINE, WORK, accessible_items, fail, start_station,
                             station_app, station_env, stop_station, tap, try_wait,
                             ui_text_rows, wait_for)

SEED = os.path.join(BUILD, "tests", "native", "queue", "queue_seed")
COLUMNS = {"ru": 1, "en": 2, "de": 3}
# The transport's and the database's own words: never in the text the operator reads first.
# Russian words, which an English or German station never shows in its attention text.
CYRILLIC = re.compile("[\u0400-\u04ff]")
PROTOCOL = re.compile(r"DELIVERY_UNCERTAIN|TCP printer|os error|Connection refused|"
                      r"database is locked|phase=")


TABLE = {columns[0]: columns for columns in ui_text_rows(5)}


def text(name, language):
    return TABLE[name][COLUMNS[language]]


def items():
    app = station_app()
    return accessible_items(app, []) if app is not None else []


def labels(predicate):
    return [(name, x, y) for role, name, x, y in items() if role == "label" and predicate(name)]


def push_button(caption):
    found = [(x, y) for role, name, x, y in items() if role == "push button" and name == caption]
    return found[0] if found else None


def dialog_labels():
    """The texts of the dialog on top, as AT-SPI reads them."""
    app = station_app()
    if app is None:
        return []
    out = []

    def walk(node, inside):
        try:
            role = node.getRoleName()
            inside = inside or role == "dialog"
            if inside and role == "label" and node.name:
                out.append(node.name)
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is not None:
                    walk(child, inside)
        except Exception:  # the tree changes while it is walked; the caller looks again
            pass

    walk(app, False)
    return out


def seed(data, port):
    seeded = subprocess.run([SEED, data, "%d:WHY-1" % port, "%d:WHY-2" % port],
                            env=station_env(MORVENKAST_DATA_DIR=data), capture_output=True,
                            text=True, timeout=DEADLINE)
    if seeded.returncode != 0:
        fail("seeding the queue failed: " + seeded.stderr)
    return seeded.stdout.split()


def check_attention(language, *headlines):
    """Waits for the attention dialog whose text starts with one of `headlines` and fails when
    that text carries the transport's words (they belong on the detail line beneath it); the
    detail lines."""
    def shown():
        texts = dialog_labels()
        return texts if any(t.startswith(headlines) for t in texts) else None
    texts = wait_for("the attention dialog %r (%s)" % (headlines, language), shown)
    for line in texts:
        if line.startswith(headlines) and PROTOCOL.search(line):
            fail("%s: the attention text carries the transport's words: %r" % (language, line))
        if language != "ru" and line.startswith(headlines) and CYRILLIC.search(line):
            fail("%s: the attention text is Russian on this station: %r" % (language, line))
    # The box itself speaks the station's language: its title and its button.
    if text("alert_title_text", language) not in texts:
        fail("%s: the attention dialog's title is not %r: %r"
             % (language, text("alert_title_text", language), texts))
    if not push_button(text("alert_ok_caption", language)):
        fail("%s: the attention dialog has no %r button"
             % (language, text("alert_ok_caption", language)))
    return [t for t in texts if PROTOCOL.search(t)]


def ok_button():
    """The attention dialog's button, in whichever language the station speaks."""
    for language in COLUMNS:
        where = push_button(text("alert_ok_caption", language))
        if where:
            return where
    return None


def close_attention():
    def closed():
        where = ok_button()
        if where:
            tap(*where)
        return try_wait(lambda: not ok_button(), 5)
    wait_for("the attention dialog to close", closed)


def walk(language):
    data = os.path.join(WORK, "data-" + language)
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "printer-config.json"), "w", encoding="utf-8") as f:
        json.dump({"language": language}, f)
    # Bound but not listening: every connection is refused.
    refusing = socket.socket()
    refusing.bind(("127.0.0.1", 0))
    port = refusing.getsockname()[1]
    first, _ = seed(data, port)
    pid, _ = start_station(MORVENKAST_DATA_DIR=data, MORVENKAST_NATIVE_START_PAGE="queue",
                           MORVENKAST_PRINTER_FAIL_FAST_MS="0")
    try:
        failed = text("queue_state_failed_text", language)
        # The failed deliveries at start are told in the attention dialog (the printer's log
        # line of each failure comes last), with the printer's words on the detail line only.
        detail = check_attention(language, text("print_failed_other_text", language))
        if not detail:
            fail("%s: the failed delivery's dialog has no detail line with the printer's words: "
                 "%r" % (language, dialog_labels()))
        # What the dialog covers is not read: the cards are read once it is closed (and any
        # later delivery's dialog with it).
        close_attention()

        def two_failed():
            if ok_button():
                close_attention()
                return False
            return len(labels(lambda n: n == failed)) == 2
        wait_for("two failed jobs (%s)" % language, two_failed)

        # Each card: the refusal's sentence, and the printer's words on their own line beneath.
        reason = text("print_reason_refused_text", language)

        def cards():
            reasons = labels(lambda n: n == reason)
            causes = labels(lambda n: PROTOCOL.search(n))
            return (reasons, causes) if len(reasons) == 2 and len(causes) == 2 else None
        reasons, causes = wait_for("the cards' reasons (%s)" % language, cards)
        for (_, _, cause_y), (_, _, reason_y) in zip(sorted(causes, key=lambda c: c[2]),
                                                     sorted(reasons, key=lambda r: r[2])):
            if cause_y <= reason_y:
                fail("%s: the printer's words stand above the reason line" % language)

        # The retry asks in the station's language, naming the job by its kind and short id.
        question = text("queue_confirm_retry_body_text", language).replace(
            "%1", text("queue_kind_raw_text", language) + " #" + first[:8])

        def asked():
            texts = dialog_labels()
            if question in texts:
                return True
            # A delivery's attention dialog that came up meanwhile is closed first.
            if ok_button():
                tap(*ok_button())
                return False
            # Either job's retry button: the question names the one pressed.
            buttons = [(x, y) for role, name, x, y in items()
                       if role == "push button" and name == text("queue_retry_text", language)]
            if not buttons:
                return False
            rows = sorted(labels(lambda n: n.startswith("#" + first[:8])), key=lambda r: r[2])
            if not rows:
                return False
            below = [b for b in buttons if b[1] > rows[0][2]]
            if not below:
                return False
            tap(*min(below, key=lambda b: b[1]))
            return try_wait(lambda: question in dialog_labels(), 5)
        wait_for("the retry question (%s)" % language, asked)
        confirm = wait_for("the confirm button",
                           lambda: push_button(text("queue_confirm_retry_caption", language)))
        tap(*confirm)
        detail = check_attention(language, text("queue_retry_failed_text", language))
        if not detail:
            fail("%s: the refused retry's dialog has no detail line with the printer's words: %r"
                 % (language, dialog_labels()))
        close_attention()
        print("%s: reasons in the station's language, protocol text as the detail only"
              % language, flush=True)
    finally:
        stop_station(pid)
        refusing.close()
        # The next language's station starts only once this one has gone.
        wait_for("the station's exit", lambda: not running(pid))


def running(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def main():
    for language in ("ru", "en", "de"):
        walk(language)
    print("label reasons end to end: ok", flush=True)


if __name__ == "__main__":
    main()
