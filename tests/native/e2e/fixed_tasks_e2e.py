"""The fixed-weight and print tasks screens end to end, in one station run.

A demo data folder (fixed-weight product at 500 g with a 480-520 g window, three print tasks,
a pack printer at a loopback port) is prepared by fixed_tasks_seed; the station is started by
morvenkast_webview with a loopback TCP scale that streams the weight the script chooses. The
script reads the window through AT-SPI and taps it with xdotool: the control weight against
the window (480 g and 520 g pass, 520.4 g reads 0.520 and is refused), the batch count typed
on the label-quantity keypad, the task list and detail, a task completed and one deleted after
its confirmation, each checked against the database.
"""

import os
import sqlite3
import subprocess
import time

from loopback_peers import LoopbackPeer, LoopbackPrinter
from station_session import (BUILD, WORK, accessible_items, fail, start_station, station_app,
                             stop_station, tap, wait_for)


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


def find(text, roles=("label",)):
    """The screen position of the first showing item with that accessible name."""
    app = station_app()
    if app is None:
        return None
    for role, name, x, y in accessible_items(app, []):
        if role in roles and name == text:
            return (x, y)
    return None


def press(text, roles=("label",)):
    x, y = wait_for("'%s' on screen" % text, lambda: find(text, roles))
    tap(x, y)


def query(sql):
    db = sqlite3.connect(os.path.join(WORK, "data", "client_data.db"), timeout=10)
    try:
        return db.execute(sql).fetchall()
    finally:
        db.close()


def main():
    scale = LoopbackScale()
    printer = LoopbackPrinter()
    data = os.path.join(WORK, "data")
    seed = os.path.join(BUILD, "tests", "native", "fixed_tasks", "fixed_tasks_seed")
    seeded = subprocess.run([seed, data, str(printer.port)], capture_output=True, text=True)
    if seeded.returncode != 0:
        fail("seeding the data folder failed: " + seeded.stderr)
    product = query("SELECT name FROM nomenclature WHERE id = 3")[0][0]

    pid, _ = start_station(MORVENKAST_SCALE_HOST="127.0.0.1",
                           MORVENKAST_SCALE_PORT=str(scale.port),
                           MORVENKAST_SCALE_PROTOCOL="generic")
    try:
        walk_fixed_weight(scale, product)
        walk_print_tasks()
    finally:
        stop_station(pid)
    print("fixed-weight and print tasks end to end: ok", flush=True)


def walk_fixed_weight(scale, product):
    press("Фиксированный вес")
    wait_for("the fixed-weight screen", lambda: find("ТОВАР И КОНТРОЛЬ ВЕСА"))
    wait_for("the fixed-weight product " + product, lambda: find(product))
    wait_for("the label weight", lambda: find("0.500") and find("кг · ДОПУСК 480–520 г"))

    # The window's bounds pass; 520.4 g shows as 0.520 and is refused all the same. The scale
    # publishes changes of more than a gram only, so an empty scale separates 520.4 g and 520 g.
    for weight, shown, verdict, message in (
            ("0.480", "0.480", "кг · В ДОПУСКЕ",
             "Контроль пройден — будет напечатан фиксированный вес"),
            ("0.5204", "0.520", "кг · ВНЕ ДОПУСКА", "Контрольный вес вне диапазона товара"),
            ("0.000", "0.000", None, None),
            ("0.520", "0.520", "кг · В ДОПУСКЕ",
             "Контроль пройден — будет напечатан фиксированный вес")):
        scale.weight = weight
        if verdict is None:
            wait_for("an empty scale", lambda: find(shown))
            continue
        wait_for("%s read as %s, %s" % (weight, shown, verdict),
                 lambda: find(shown) and find(verdict) and find(message))

    # The batch count typed on the label-quantity keypad.
    press("ПАРТИЯ ПО КОЛИЧЕСТВУ")
    wait_for("the batch panel", lambda: find("КОЛИЧЕСТВО ЭТИКЕТОК"))
    press("КЛАВИАТУРА")
    wait_for("the label-quantity keypad", lambda: find("Количество этикеток"))
    press("3")
    press("ПРИМЕНИТЬ")
    wait_for("the keypad to close", lambda: not find("Количество этикеток"))
    wait_for("the count 3 in the batch panel", lambda: find("3"))
    wait_for("the queue note", lambda: find("Печать идёт через общую надёжную очередь принтера"))


def walk_print_tasks():
    press("Задания на печать")
    wait_for("the task list", lambda: find("ЗАДАНИЯ · 3"))
    for title in ("Задание штучное", "Задание весовое", "Задание на удаление"):
        wait_for("the card " + title, lambda t=title: find(t))

    # Delete one task after confirming it.
    press("Задание на удаление")
    wait_for("the task detail", lambda: find("Маркировка по заданию"))
    wait_for("the detail of task 43", lambda: find("ВЫБРАННОЕ ЗАДАНИЕ #43"))
    detail_delete = wait_for("the delete button", lambda: find("УДАЛИТЬ"))
    tap(*detail_delete)
    wait_for("the confirmation", lambda: find("Удалить задание?"))
    if query("SELECT count(*) FROM print_jobs WHERE job_id = 43")[0][0] != 1:
        fail("the task was deleted before it was confirmed")
    # The dialog's own "УДАЛИТЬ" is the one that was not there before it opened.
    confirm = wait_for("the confirm button",
                       lambda: [(x, y) for _, name, x, y in accessible_items(station_app(), [])
                                if name == "УДАЛИТЬ" and (x, y) != detail_delete])
    tap(*confirm[0])
    wait_for("task 43 gone from the database",
             lambda: query("SELECT count(*) FROM print_jobs WHERE job_id = 43")[0][0] == 0)
    wait_for("the list with two tasks", lambda: find("ЗАДАНИЯ · 2"))

    # Complete a task whose product has no open box.
    press("Задание весовое")
    wait_for("the detail of task 42", lambda: find("Маркировка по заданию"))
    press("ЗАВЕРШИТЬ")
    wait_for("task 42 completed in the database",
             lambda: query("SELECT status FROM print_jobs WHERE job_id = 42")[0][0] == "completed")
    wait_for("the list with one active task", lambda: find("ЗАДАНИЯ · 1"))
    active = query("SELECT count(*) FROM print_jobs WHERE status != 'completed'")[0][0]
    if active != 1:
        fail("the database holds %d active tasks, the screen one" % active)


if __name__ == "__main__":
    main()
