"""A newcomer's first start, made the way scripts/run starts the built station
(scripts/start-station), as the README's first steps walk it.

With a display: the native station's window, found through AT-SPI; the sample synchronisation
in docs/, pushed with the README's curl line to the station's own listener, brings products and
an operator; the operator logs in, the printer chip says the stand-in printer's state is
unknown, the simulator's load prints nothing by itself outside demo mode, "ПЕЧАТЬ ЭТИКЕТКИ" prints labels at the README's socat printer: two packs of different
weights, each net of the sample tray's 15 g and each label carrying its own pack's barcode of
article and weight; another product is refused until the box is closed; and the catalogue
lists the sample's products.
Without a display: the web front end serves its page on the loopback address it prints.
"""

import json
import os
import re
import signal
import sqlite3
import subprocess
import urllib.request

from loopback_peers import label_formats, reserved_port
from station_session import (BUILD, DEADLINE, WORK, fail, find_label, selector_log,
                             station_env, stop_station, tap, try_wait, ui_text_rows, wait_for)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
START = os.path.join(ROOT, "scripts", "start-station")
SAMPLE = os.path.join(ROOT, "docs", "sample-sync.json")


# The sample's tray, the container of every pack of its weighed products, in kilograms.
SAMPLE_TARE_KG = 0.015
# The pan's question on a press at a load that has its pack, and its answer that records none.
TEXTS = {row[0]: row[1] for row in ui_text_rows(5)}
PAN_QUESTION = TEXTS["pan_ask_title_text"]
PAN_CANCEL = TEXTS["pan_ask_cancel_caption"]


def packs_recorded():
    """(gross kg, net kg, barcode) of each recorded pack, oldest first."""
    db = sqlite3.connect("file:%s?mode=ro" % os.path.join(WORK, "data", "client_data.db"),
                         uri=True, timeout=10)
    try:
        return db.execute("SELECT weight_brutto, weight_netto, barcode_value FROM pack "
                          "ORDER BY id").fetchall()
    finally:
        db.close()


def tap_label(text):
    tap(*wait_for("label " + text, lambda: find_label(text)))


def tap_product_search():
    """Taps the field under the caption "Поиск товара", which shows the chosen product."""
    x, y = wait_for("the caption Поиск товара", lambda: find_label("Поиск товара"))
    tap(x, y + 45)


def readme_printer(spool):
    """The README's stand-in printer: socat keeping what a printer would receive; (process,
    port). socat binds a free port of its own and names it in its log: a port found free and
    let go could be another program's before socat binds it, and the station's labels would go
    there."""
    log = os.path.join(WORK, "printer.log")
    with open(log, "w") as out:
        printer = subprocess.Popen(["socat", "-d", "-d", "-u", "TCP-LISTEN:0,reuseaddr,fork",
                                    "OPEN:%s,creat,append" % spool],
                                   stdout=subprocess.DEVNULL, stderr=out)

    def listening():
        with open(log, encoding="utf-8", errors="replace") as f:
            found = re.search(r"listening on AF=\d+ \S+:(\d+)", f.read())
        if not found and printer.poll() is not None:
            fail("the stand-in printer ended with %d" % printer.returncode)
        return found and int(found.group(1))
    return printer, wait_for("the stand-in printer", listening)


def spool_labels(spool):
    """The label formats the stand-in printer kept, oldest first (the station's status queries
    land in the same file)."""
    try:
        with open(spool, "rb") as f:
            return label_formats(f.read())
    except FileNotFoundError:
        return []


def labels_in(spool):
    return len(spool_labels(spool))


def barcode_on(label):
    """The data of the label's Code 128 field, or None."""
    found = re.search(rb"\^BC[^^]*\^FD([^^]*)\^FS", label)
    return found.group(1).decode("utf-8", "replace") if found else None


def push_sample(port):
    """The README's curl line, at the station's listener; its answer, or None while nothing
    listens there yet."""
    done = subprocess.run(["curl", "-sS", "--data-binary", "@" + SAMPLE,
                           "-H", "Content-Type: application/json",
                           "http://127.0.0.1:%d/api/full_sync" % port],
                          cwd=ROOT, capture_output=True, text=True, timeout=DEADLINE)
    return json.loads(done.stdout) if done.returncode == 0 else None


def first_label_on_the_native_station():
    listener, _held = reserved_port()
    spool = os.path.join(WORK, "labels.zpl")
    printer, port = readme_printer(spool)
    env = station_env(MORVENKAST_PRINTER_HOST="127.0.0.1",
                      MORVENKAST_PRINTER_PORT=str(port),
                      MORVENKAST_INGRESS_PORT=str(listener),
                      MORVENKAST_NATIVE_SKIP_OPERATOR_PROMPT=None)
    with open(os.path.join(WORK, "start.out"), "w") as out:
        started = subprocess.run([START, BUILD], env=env, timeout=DEADLINE, stdout=out,
                                 stderr=subprocess.STDOUT)
    if started.returncode != 0:
        fail("scripts/start-station ended with %d" % started.returncode)
    match = re.search(r"native sidecar started pid=(\d+) path=\S+morvenkast-native",
                      selector_log())
    if not match:
        fail("with a display the native station did not start:\n" + selector_log())
    pid = int(match.group(1))
    try:
        # A fresh station has no operators and no products: it opens on the weighing screen.
        wait_for("the empty weighing screen",
                 lambda: find_label("Без оператора")
                 and find_label("Нет товаров — выполните синхронизацию"))
        answer = wait_for("the listener to take the sample", lambda: push_sample(listener))
        if answer != {"message": "Sync completed", "success": True}:
            fail("the listener answered the sample with %s" % (answer,))

        # The station now has an identity and an operator, so it asks for one.
        wait_for("the operator login", lambda: find_label("Выберите оператора"))
        tap_label("Пробный оператор")
        wait_for("the login closed", lambda: not find_label("Выберите оператора"))
        # No product is chosen yet: the newcomer chooses one through "Поиск товара". The
        # simulator's loads print only at a press, and a press while its load comes or goes is
        # refused, so press again until one prints.
        wait_for("no product chosen", lambda: find_label("Выберите товар"))
        tap_product_search()
        wait_for("the product picker", lambda: find_label("Выбор товара"))
        tap_label("СКРЫТЬ")
        wait_for("the keyboard hidden", lambda: find_label("КЛАВИАТУРА"))
        tap_label("Колбаса Докторская")
        wait_for("the first product", lambda: not find_label("Выбор товара")
                 and find_label("Колбаса Докторская"))
        wait_for("the simulator's status line",
                 lambda: find_label("АВТОПЕЧАТЬ: СИМУЛЯТОР ВЕСОВ"))
        if labels_in(spool) != 0:
            fail("the simulator printed a label by itself outside demo mode")
        # socat answers no status query, as the README tells the newcomer.
        wait_for("the printer chip of a printer that answers no status query",
                 lambda: find_label("Принтер: состояние неизвестно"))

        def close_refusal():
            # A press between two loads is refused ("вес брутто должен быть больше нуля") in a
            # message that must be closed before the button can be pressed again, and that
            # covers the weight beneath it.
            if find_label("ПОНЯТНО"):
                tap_label("ПОНЯТНО")
                try_wait(lambda: not find_label("ПОНЯТНО"), 5)

        def press_print():
            close_refusal()
            before = labels_in(spool)
            tap_label("ПЕЧАТЬ ЭТИКЕТКИ")
            if not try_wait(lambda: labels_in(spool) > before, 5):
                return None
            # Its pack is recorded before its label goes out.
            return wait_for("the pack of the label", lambda: len(packs_recorded()) ==
                            labels_in(spool))

        wait_for("a label at the printer after ПЕЧАТЬ ЭТИКЕТКИ", press_print)

        # A second pack of another weight, of another load: one the station saw come onto an
        # empty pan (the simulator reads empty now and then). A press on the load that has its
        # pack, the pan never empty since, rightly asks whether it is another item; the walk
        # waits for the empty reading instead, and says no to a question should one still come.
        def press_after_an_empty_pan():
            close_refusal()
            wait_for("an empty reading of the simulator", lambda: find_label("0.000"))
            wait_for("the next load on the pan", lambda: not find_label("0.000"))
            if not press_print() and find_label(PAN_QUESTION):
                tap_label(PAN_CANCEL)
                wait_for("the question answered", lambda: not find_label(PAN_QUESTION))

        def two_weights():
            if len({gross for gross, _, _ in packs_recorded()}) < 2:
                press_after_an_empty_pan()
            return len({gross for gross, _, _ in packs_recorded()}) >= 2
        wait_for("a second pack of another weight", two_weights)
        packs, labels = packs_recorded(), spool_labels(spool)
        if len(labels) != len(packs):
            fail("%d packs recorded and %d labels printed" % (len(packs), len(labels)))
        for (gross, net, barcode), label in zip(packs, labels):
            if abs(gross - net - SAMPLE_TARE_KG) > 1e-6:
                fail("a pack of %.3f kg gross is recorded %.3f kg net, not net of the sample's "
                     "15 g tray" % (gross, net))
            # The sample's barcode template: the product's article, then the net weight.
            if barcode != "460002%.3f" % net:
                fail("a pack of %.3f kg net carries the barcode %r" % (net, barcode))
            if barcode_on(label) != barcode:
                fail("the label of the pack with barcode %r carries %r" %
                     (barcode, barcode_on(label)))
        by_weight = {gross: barcode for gross, _, barcode in packs}
        if len(set(by_weight.values())) != len(by_weight):
            fail("packs of different weights carry the same barcode: %r" % by_weight)

        # Another product only once the box is closed.
        tap_product_search()
        wait_for("the refusal to change the product",
                 lambda: find_label("Перед сменой товара закройте текущий короб."))
        tap_label("ПОНЯТНО")
        wait_for("the refusal closed", lambda: not find_label("ПОНЯТНО"))
        tap_label("КОРОБ")
        wait_for("the box closed", lambda: find_label("0 / 6"))
        tap_product_search()
        wait_for("the product picker", lambda: find_label("Выбор товара"))
        # The on-screen keyboard opens with the picker; hidden, it leaves the list its room.
        tap_label("СКРЫТЬ")
        wait_for("the keyboard hidden", lambda: find_label("КЛАВИАТУРА"))
        tap_label("Сыр Российский 45%")
        wait_for("the other product chosen", lambda: not find_label("Выбор товара")
                 and find_label("Сыр Российский 45%") and not find_label("Колбаса Докторская"))

        # The catalogue holds the sample's products.
        tap_label("Товары")
        wait_for("the catalogue page", lambda: find_label("Каталог товаров"))
        for name in ("Сыр Российский 45%", "Колбаса Докторская", "Молоко 3,2%"):
            wait_for("the sample product " + name, lambda n=name: find_label(n))
    finally:
        stop_station(pid)
        printer.terminate()
        printer.wait()


def web_page_without_a_display():
    env = station_env(DISPLAY=None, WAYLAND_DISPLAY=None, QT_QPA_PLATFORM=None)
    logged_before = len(selector_log())
    output = os.path.join(WORK, "headless.out")
    with open(output, "w") as out:
        shell = subprocess.Popen([START, BUILD], env=env, stdout=out, stderr=subprocess.STDOUT)
    try:
        def page_line():
            with open(output, encoding="utf-8", errors="replace") as f:
                return re.search(r"^station page: (http://127\.0\.0\.1:\d+/)#token=\S+$",
                                 f.read(), re.M)
        base = wait_for("the station page's address", page_line).group(1)
        with urllib.request.urlopen(base, timeout=DEADLINE) as reply:
            page = reply.read().decode("utf-8", "replace")
        if reply.status != 200 or "<html" not in page.lower():
            fail("the station page answered %d: %s" % (reply.status, page[:300]))
        logged = selector_log()[logged_before:]
        if "selected=webview" not in logged or "native sidecar" in logged:
            fail("without a display the web front end was not chosen alone:\n" + logged)
    finally:
        shell.send_signal(signal.SIGTERM)
        if try_wait(lambda: shell.poll() is not None, DEADLINE) is None:
            shell.kill()
            fail("the headless station did not stop on SIGTERM")


def main():
    first_label_on_the_native_station()
    web_page_without_a_display()
    print("first run end to end: ok", flush=True)


if __name__ == "__main__":
    main()
