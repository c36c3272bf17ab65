"""The fixed-weight and print tasks screens end to end, in one station run.

A demo data folder (fixed-weight product at 500 g with a 480-520 g window, a pack printer at a
loopback port) is prepared by fixed_tasks_seed; the station is started by morvenkast_webview
with a loopback TCP scale that streams the weight the script chooses, and the print tasks come
as the station server sends them, pushed to the station's ingress listener. The script reads the
window through AT-SPI and taps it with xdotool: the control weight against the window (480 g and
520 g pass, 520.4 g reads 0.520 and is refused), a verify print, a batch of 3 counted on the
label-quantity keypad and run to its result line, a task completed and one deleted after its
confirmation, a task printed to completion in pieces and one in kilograms; every label is
counted at the printer and every counter on screen is checked against the database.
"""

import os
import re
import sqlite3
import subprocess
import time

from loopback_peers import LoopbackPeer, LoopbackPrinter, StationServer
from station_session import (BUILD, DEADLINE, TEXT_ROLES, WORK, accessible_items, fail,
                             shown_labels, start_station, station_app, stop_station, tap,
                             try_wait, wait_for)

# The tasks as the station server sends them: one to print in pieces, one to complete, one to
# delete and one to print in kilograms.
TASKS = (
    (41, 1, "Задание штучное", 2, "pcs"),
    (42, 2, "Задание к завершению", 1.5, "kg"),
    (43, 2, "Задание на удаление", 3, "pcs"),
    (44, 2, "Задание весовое", 0.8, "kg"),
)


class LoopbackScale(LoopbackPeer):
    """A scale speaking the generic text protocol: one weight line every 50 ms."""

    weight = "0.000"

    def serve(self, conn):
        try:
            while True:
                conn.sendall(("%s\r\n" % self.weight).encode())
                time.sleep(0.05)
        except OSError:
            conn.close()


def find(text, roles=("label", "push button")):
    """The screen position of the first showing item with that accessible name."""
    app = station_app()
    if app is None:
        return None
    for _, name, x, y in accessible_items(app, [], roles):
        if name == text:
            return (x, y)
    return None


def press(text, roles=("label", "push button")):
    x, y = wait_for("'%s' on screen" % text, lambda: find(text, roles))
    tap(x, y)


def detail_of(job_id):
    """What only the detail of that task shows: its batch, alone in the batch tile (the cards
    write it inside their batch line, and the list never shows beside the detail). Tasks of one
    product share its article, which heads the detail."""
    return "P-%d" % job_id


def card_in_sight(name):
    """The card's place once the list shows it whole: a card the list's edge cuts is not
    reported (a press at its reported centre would land past the list), so the list scrolls
    towards it. Its heading ("#<task> · ...") still shows while the edge cuts it: the topmost
    heading is cut by the top edge, and the list scrolls up for it; otherwise down, as when
    nothing of the card shows yet."""
    found = find(name)
    if found:
        return found
    app = station_app()
    if app is None:
        return None
    job = next(job for job, _, task, _, _ in TASKS if task == name)
    headings = {}
    for _, text, _, y in accessible_items(app, [], ("label",)):
        match = re.match(r"#(\d+) · ", text)
        if match:
            headings[int(match.group(1))] = y
    up = job in headings and len(headings) > 1 and headings[job] == min(headings.values())
    scroll = find("▲" if up else "▼")
    if scroll:
        tap(*scroll)
    return None


def open_task(name, job_id, list_header):
    """Taps a task's card until its detail shows. Every task that arrives, changes or goes
    reloads the list, and a tap that lands while its rows are rebuilt opens nothing. The card is
    tapped again only while the list itself still shows (list and detail never show together),
    so a tap that was merely slow to take effect is never followed by one on the detail."""
    detail = detail_of(job_id)
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        tap(*wait_for("'%s' on screen" % name, lambda: card_in_sight(name)))
        if try_wait(lambda: find(detail) or not find(list_header), 10):
            wait_for("the detail of task %d" % job_id, lambda: find(detail))
            return
    fail("tapping %s opened no detail; the window shows: %s" % (name, shown_labels()))


def query(sql, *args):
    db = sqlite3.connect(os.path.join(WORK, "data", "client_data.db"), timeout=10)
    try:
        return db.execute(sql, args).fetchall()
    finally:
        db.close()


def scalar(sql, *args):
    return query(sql, *args)[0][0]


def quantity_text(quantity, unit):
    """A task quantity as the screens write it."""
    return "%.3f кг" % quantity if unit == "kg" else "%d шт." % int(quantity)


def push_tasks(server):
    """Sends the tasks the way the station server does, one PRINT_JOB per request."""
    for job_id, product, name, quantity, unit in TASKS:
        job = {"type": "PRINT_JOB", "job_id": job_id, "nomenclature_id": product,
               "nomenclature_name": name, "quantity": quantity, "quantity_unit": unit,
               "batch_number": "P-%d" % job_id}
        answer = wait_for("the ingress listener to take task %d" % job_id,
                          lambda j=job: server.post("/api/print_job", j))
        if answer != (200, {"job_id": job_id, "success": True}):
            fail("the listener answered task %d with %s" % (job_id, answer))
    stored = query("SELECT job_id, nomenclature_id, quantity, quantity_unit, status "
                   "FROM print_jobs ORDER BY job_id")
    expected = [(job_id, product, quantity, unit, "pending")
                for job_id, product, _, quantity, unit in TASKS]
    if stored != expected:
        fail("the pushed tasks are stored as %s" % stored)


def main():
    scale = LoopbackScale()
    printer = LoopbackPrinter()
    server = StationServer()
    data = os.path.join(WORK, "data")
    seed = os.path.join(BUILD, "tests", "native", "fixed_tasks", "fixed_tasks_seed")
    seeded = subprocess.run([seed, data, str(printer.port)], capture_output=True, text=True)
    if seeded.returncode != 0:
        fail("seeding the data folder failed: " + seeded.stderr)
    product = scalar("SELECT name FROM nomenclature WHERE id = 3")

    pid, _ = start_station(MORVENKAST_SCALE_HOST="127.0.0.1",
                           MORVENKAST_SCALE_PORT=str(scale.port),
                           MORVENKAST_SCALE_PROTOCOL="generic",
                           MORVENKAST_INGRESS_PORT=str(server.port))
    try:
        push_tasks(server)
        walk_fixed_weight(scale, printer, product)
        walk_print_tasks(scale, printer)
    finally:
        stop_station(pid)
    print("fixed-weight and print tasks end to end: ok", flush=True)


def walk_fixed_weight(scale, printer, product):
    press("Фиксированный вес")
    wait_for("the fixed-weight screen", lambda: find("ТОВАР И КОНТРОЛЬ ВЕСА"))
    wait_for("the fixed-weight product " + product, lambda: find(product))
    # 500 g less the demo tray of 15 g: the net every label of the product states.
    wait_for("the label weight", lambda: find("0.485") and find("кг · ДОПУСК 480–520 г"))

    # The window's bounds pass; 520.4 g shows as 0.520 and is refused all the same. The scale
    # publishes changes of more than a gram only, so an empty scale separates 520.4 g and 520 g.
    for weight, shown, verdict, message in (
            ("0.480", "0.480", "кг · В ДОПУСКЕ",
             "Контроль пройден — на этикетке будет вес нетто 0.485 кг"),
            ("0.5204", "0.520", "кг · ВНЕ ДОПУСКА", "Контрольный вес вне диапазона товара"),
            ("0.000", "0.000", None, None),
            ("0.520", "0.520", "кг · В ДОПУСКЕ",
             "Контроль пройден — на этикетке будет вес нетто 0.485 кг")):
        scale.weight = weight
        if verdict is None:
            wait_for("an empty scale", lambda: find(shown))
            continue
        wait_for("%s read as %s, %s" % (weight, shown, verdict),
                 lambda: find(shown) and find(verdict) and find(message))

    # The verify print: one label at the printer, one pack of the product in the database.
    packs = "SELECT count(*) FROM pack WHERE nomenclature_id = 3 AND deleted_at IS NULL"
    wait_for("the printer ready", lambda: find("Принтер: готов"))
    press("НАПЕЧАТАТЬ ЭТИКЕТКУ")
    wait_for("the verify print's status",
             lambda: find("Контроль пройден · этикетка принята принтером"))
    wait_for("the verify label at the printer", lambda: printer.labels() == 1)
    if scalar(packs) != 1:
        fail("the verify print recorded %d packs" % scalar(packs))

    # The batch count typed on the label-quantity keypad, then the batch run to its end: three
    # more labels at the printer, three more packs, and the result line on screen.
    press("ПАРТИЯ ПО КОЛИЧЕСТВУ")
    wait_for("the batch panel", lambda: find("КОЛИЧЕСТВО ЭТИКЕТОК"))
    press("КЛАВИАТУРА")
    wait_for("the label-quantity keypad", lambda: find("Количество этикеток"))
    press("3")
    press("ПРИМЕНИТЬ")
    wait_for("the keypad to close", lambda: not find("Количество этикеток"))
    wait_for("the count 3 in the batch panel", lambda: find("3"))
    wait_for("the queue note", lambda: find("Печать идёт через общую надёжную очередь принтера"))
    press("ЗАПУСТИТЬ ПАРТИЮ")
    wait_for("the batch result line",
             lambda: find("Тираж завершён · принято 3 из 3 · учтено 3"))
    wait_for("the batch progress", lambda: find("Напечатано 3 из 3"))
    wait_for("the batch labels at the printer", lambda: printer.labels() == 4)
    if scalar(packs) != 4:
        fail("the verify print and a batch of 3 recorded %d packs" % scalar(packs))


def task_counters_agree(job_id, unit):
    """The open task's figures on screen are those of its database row."""
    printed, quantity = query("SELECT printed_qty, quantity FROM print_jobs WHERE job_id = ?",
                              job_id)[0]
    done, planned = quantity_text(printed, unit), quantity_text(quantity, unit)
    return find("ВЫПОЛНЕНО %s из %s" % (done, planned)) and find(done)


def print_task_to_completion(scale, printer, job_id, weight, labels):
    """Puts `weight` on the scale and prints the task shown until it is done, which must take
    exactly `labels` labels, each one at the printer, recorded under the task's batch and
    counted on screen as the database counts it."""
    _, _, _, quantity, unit = next(t for t in TASKS if t[0] == job_id)
    wait_for("the detail of task %d" % job_id, lambda: find(detail_of(job_id)))
    for printed in range(1, labels + 1):
        # Each label is an item of its own, put on the emptied pan: a second press on an item
        # that has its pack would ask first.
        scale.weight = "0.000"
        wait_for("an empty scale", lambda: find("0.000 кг"))
        scale.weight = weight
        wait_for("task %d ready to print at %s kg" % (job_id, weight),
                 lambda: find("%s кг" % weight) and find("ГОТОВО К ПЕЧАТИ")
                 and task_counters_agree(job_id, unit))
        before = printer.labels()
        press("НАПЕЧАТАТЬ УПАКОВКУ")
        wait_for("label %d of task %d at the printer" % (printed, job_id),
                 lambda: printer.labels() == before + 1)
        wait_for("label %d of task %d recorded" % (printed, job_id),
                 lambda: scalar("SELECT count(*) FROM pack WHERE batch = ?",
                                "P-%d" % job_id) == printed)
        if printed < labels:
            wait_for("the progress of task %d on screen" % job_id,
                     lambda: scalar("SELECT status FROM print_jobs WHERE job_id = ?",
                                    job_id) == "in_progress"
                     and task_counters_agree(job_id, unit))
    wait_for("task %d completed in the database" % job_id,
             lambda: scalar("SELECT status FROM print_jobs WHERE job_id = ?",
                            job_id) == "completed")
    printed_qty = scalar("SELECT printed_qty FROM print_jobs WHERE job_id = ?", job_id)
    if abs(printed_qty - quantity) > 1e-9:
        fail("task %d completed at %s of %s" % (job_id, printed_qty, quantity))
    # A completed task leaves the active list, and the detail falls back to the next task.
    wait_for("task %d off the active list" % job_id,
             lambda: not find(detail_of(job_id)))


def walk_print_tasks(scale, printer):
    press("Задания на печать")
    wait_for("the task list", lambda: find("ЗАДАНИЯ · 4"))
    for _, _, name, _, _ in TASKS:
        wait_for("the card " + name, lambda t=name: card_in_sight(t))

    # Delete one task after confirming it.
    open_task("Задание на удаление", 43, "ЗАДАНИЯ · 4")
    wait_for("the task detail", lambda: find("Маркировка по заданию"))
    detail_delete = wait_for("the delete button", lambda: find("УДАЛИТЬ"))
    tap(*detail_delete)
    wait_for("the confirmation", lambda: find("Удалить задание?"))
    if scalar("SELECT count(*) FROM print_jobs WHERE job_id = 43") != 1:
        fail("the task was deleted before it was confirmed")
    # The dialog's own "УДАЛИТЬ" is the one that was not there before it opened.
    confirm = wait_for("the confirm button",
                       lambda: [(x, y) for _, name, x, y in
                                accessible_items(station_app(), [], TEXT_ROLES)
                                if name == "УДАЛИТЬ" and (x, y) != detail_delete])
    tap(*confirm[0])
    wait_for("task 43 gone from the database",
             lambda: scalar("SELECT count(*) FROM print_jobs WHERE job_id = 43") == 0)
    wait_for("the list with three tasks", lambda: find("ЗАДАНИЯ · 3"))

    # Complete a task whose product has no open box.
    open_task("Задание к завершению", 42, "ЗАДАНИЯ · 3")
    press("ЗАВЕРШИТЬ")
    wait_for("task 42 completed in the database",
             lambda: scalar("SELECT status FROM print_jobs WHERE job_id = 42") == "completed")
    wait_for("the list with two active tasks", lambda: find("ЗАДАНИЯ · 2"))

    # Print a task in pieces (one piece a label). Its detail then falls back to the task left,
    # of another product, which is ready at once with the same load on the scale; it counts in
    # kilograms (the net weight a label: 515 g less the 15 g tray, so two labels make the
    # 0.8 kg, the last one counting the rest).
    open_task("Задание штучное", 41, "ЗАДАНИЯ · 2")
    print_task_to_completion(scale, printer, 41, "0.512", 2)
    wait_for("task 44 shown and ready to print",
             lambda: find(detail_of(44)) and find("ГОТОВО К ПЕЧАТИ"))
    print_task_to_completion(scale, printer, 44, "0.515", 2)
    scale.weight = "0.000"
    # With no active task left the detail shows its placeholder once the print's results are
    # applied; the back button, disabled while a print runs, then takes the tap.
    wait_for("the detail's placeholder", lambda: find("Выберите задание из списка"))
    press("‹ К ЗАДАНИЯМ")
    wait_for("no active task left", lambda: find("Активных заданий нет"))
    if printer.labels() != 8:
        fail("the printer received %d labels, expected 4 fixed-weight and 4 task labels" %
             printer.labels())

    # The completed tab: each task's counters as the database holds them.
    press("ЗАВЕРШЁННЫЕ")
    rows = query("SELECT job_id, printed_qty, quantity, quantity_unit FROM print_jobs "
                 "WHERE status = 'completed' ORDER BY job_id")
    if [row[0] for row in rows] != [41, 42, 44] or scalar(
            "SELECT count(*) FROM print_jobs WHERE status != 'completed'") != 0:
        fail("the database holds completed tasks %s" % rows)
    wait_for("the completed tasks' counters",
             lambda: all(find("%s / %s" % (quantity_text(printed, unit),
                                          quantity_text(quantity, unit)))
                         for _, printed, quantity, unit in rows))


if __name__ == "__main__":
    main()
