"""A catalogue from the server that the station must survive, end to end.

The first run creates the station's database; a sync then leaves three products in it: an
ordinary one, one whose extra_data is 100,000 nested arrays, and one whose name is a million
characters long. The station is restarted with them: it must come up with the ordinary product,
leave the unreadable one out, show the long name cut to what a line holds, and keep answering
taps while it does.
"""

import os
import re
import signal
import sqlite3

from station_session import (WORK, catalogue_table_ready, fail, find_label, run_webview,
                             selector_log, tap, try_wait, wait_for, webview_output)

DATABASE = os.path.join(WORK, "data", "client_data.db")
ORDINARY = "Сыр Гауда 45% жирности"
LONG_NAME = "Яблоко " * (1000000 // 7) + "x" * (1000000 % 7)  # 1,000,000 characters
SCREEN_CHARS = 300  # what a screen line is given at most
# Each read of the catalogue warns in the attention dialog that the product was left out.
WARNING = ("runtime: product skipped: product #2: extra_data cannot be read: nesting too deep "
           "at line 1 column 513")


def start():
    """Starts the station through the web view; the pid of this run's native program."""
    started = run_webview()
    if started != 0:
        fail("morvenkast_webview ended with %d: %s" % (started, webview_output()))
    pids = re.findall(r"native sidecar started pid=(\d+)", selector_log())
    if not pids:
        fail("the web view did not start the native station:\n" + selector_log())
    return int(pids[-1])


def stop(pid):
    """SIGTERM, then waits for this run's own report of a clean stop."""
    before = selector_log().count("standalone native runtime stopped cleanly")
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    wait_for("a clean stop", lambda: selector_log().count(
        "standalone native runtime stopped cleanly") > before)


def seed():
    hostile = "[" * 100000 + "]" * 100000
    with sqlite3.connect(DATABASE, timeout=10) as db:
        db.executemany(
            "INSERT INTO nomenclature (id, name, article, exp_date, extra_data) "
            "VALUES (?, ?, ?, ?, ?)",
            [(1, ORDINARY, "4600001", 30, '{"price": 899}'),
             (2, "Масло сливочное", "4600002", 20, hostile),
             (3, LONG_NAME, "4600003", 10, "")])
    # The operator chose the ordinary product on the weighing screen before.
    with open(os.path.join(os.path.dirname(DATABASE), "screen-products.json"), "w",
              encoding="utf-8") as f:
        f.write('{"weighing": 1}')


def dismiss_warnings():
    # The skipped product is told as a notice, which covers nothing; an attention card that a
    # catalogue read may raise too is closed.
    while find_label(WARNING) and find_label("ПОНЯТНО"):
        press_once("ПОНЯТНО")
        try_wait(lambda: not find_label(WARNING), 10)


def press_once(caption):
    x, y = wait_for("the item " + caption, lambda: find_label(caption))
    tap(x, y)


def press(caption, until, what):
    """Taps the item until what it opens shows: a warning raised by a catalogue read may cover
    the screen just as the tap lands."""
    for _ in range(10):
        dismiss_warnings()
        press_once(caption)
        if try_wait(until, 10):
            return
    fail("tapping %s never showed %s" % (caption, what))


def main():
    pid = start()
    try:
        wait_for("the station's database", lambda: catalogue_table_ready(DATABASE))
        seed()
    finally:
        stop(pid)

    pid = start()
    try:
        # Before, reading this catalogue overflowed the stack on every start.
        wait_for("the warning about the unreadable product", lambda: find_label(WARNING))
        # The weighing screen shows beside the notice, with its chosen product.
        wait_for("the ordinary product on the weighing screen",
                 lambda: dismiss_warnings() or find_label(ORDINARY))
        press("Товары", lambda: find_label("Показано 2 из 2"),
              "the catalogue without the unreadable product")
        if find_label("Масло сливочное"):
            fail("the product with unreadable extra_data is listed")
        shown = LONG_NAME[:SCREEN_CHARS - 1] + "…"
        wait_for("the long name cut to a line", lambda: find_label(shown))
        # The window still answers while the long name shows: its card opens on a tap.
        press(shown, lambda: find_label("АРТИКУЛ 4600003"), "the long-named product's card")
    finally:
        stop(pid)
    print("hostile catalogue end to end: ok", flush=True)


if __name__ == "__main__":
    main()
