"""The printer settings page end to end, as an operator commissions a network label printer.

The pack printer starts out as a network printer on one loopback listener, the box printer on
another. Through AT-SPI and xdotool the operator opens the printer settings, prints a test label
there, then switches the pack printer to ZPL on a second loopback listener, saves (the settings
file on disk changes and the worker of the old printer is stopped) and prints a test label that
reaches the new printer. An unsaved edit then guards the switch to the box printer: "stay" keeps
the edit and the pack printer, "discard" shows the box printer and the edit is gone, the file
untouched. Last, the box printer's "configure" on the diagnostics page opens the printer page on
the box printer's connection.
"""

import json
import os
import subprocess

import pyatspi

from loopback_peers import LoopbackPrinter
from station_session import (WORK, accessible_items, fail, find_label, shown_labels, start_station,
                             station_app, steady, stop_station, tap, wait_for)


def find(role, name):
    """The centre of the control so named, once it reads enabled: while the page loads, saves
    or asks the printers, its controls are drawn disabled and a tap on one does nothing."""
    app = station_app()
    if app is None:
        return None
    for r, n, x, y in accessible_items(app, [], (role,), enabled=True):
        # A printer role's card reads "<role> · <its printer's state>".
        if r == role and (n == name or (role == "push button" and n.startswith(name + " · "))):
            return (x, y)
    return None


def text_of(name, node=None):
    """What the text input named `name` holds, or None while it is not on screen."""
    node = node or station_app()
    if node is None:
        return None
    try:
        if (node.getRoleName() == "text" and node.name == name
                and node.getState().contains(pyatspi.STATE_SHOWING)):
            return node.queryText().getText(0, -1)
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            found = text_of(name, child) if child is not None else None
            if found is not None:
                return found
    except Exception:  # the tree changes while it is walked; the next poll sees it settled
        pass
    return None


def shown_role(caption):
    """The subtitle of the printer page starts with the caption of the role it shows."""
    app = station_app()
    if app is None:
        return False
    return any(n.startswith(caption + " · ")
               for _, n, _, _ in accessible_items(app, [], ("label",)))


def press(role, name):
    tap(*wait_for(role + " " + name, steady(lambda: find(role, name))))


def type_into(name, text):
    press("text", name)
    subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)


def printer_workers(pid):
    """How many printer worker threads the station runs ("morvenkast-printer-…", cut to 15)."""
    count = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                if f.read().startswith("morvenkast-prin"):
                    count += 1
        except FileNotFoundError:
            pass
    return count


def stored_pack_printer(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f).get("packPrinter", {})
    except (FileNotFoundError, ValueError):
        return {}


def configure_button_of(title):
    """The "Настроить" button on the diagnostics card titled `title`: the first one below it,
    once it reads enabled (it is drawn disabled while the printer page still loads). The check
    the page asks as it opens may answer while it is tapped, which must not lose the tap."""
    app = station_app()
    if app is None:
        return None
    items = accessible_items(app, [], enabled=True)
    titles = [(x, y) for r, n, x, y in items if r == "label" and n == title]
    if not titles:
        return None
    below = [(y, x) for r, n, x, y in items
             if r == "push button" and n == "Настроить" and y > titles[0][1]]
    return (min(below)[1], min(below)[0]) if below else None


def main():
    old, new, box = LoopbackPrinter(), LoopbackPrinter(), LoopbackPrinter()
    data = os.path.join(WORK, "data")
    os.makedirs(data, exist_ok=True)
    config = os.path.join(data, "printer-config.json")
    with open(config, "w", encoding="utf-8") as f:
        json.dump({"packPrinter": {"id": "pack", "active": True, "name": "Line 1",
                                   "connection": "tcp", "protocol": "image",
                                   "ip": "127.0.0.1", "port": old.port},
                   "boxPrinter": {"id": "box", "active": True, "name": "Box line",
                                  "connection": "tcp", "protocol": "zpl",
                                  "ip": "127.0.0.1", "port": box.port}}, f)

    pid, _ = start_station()

    try:
        tap(*wait_for("the settings entry", lambda: find_label("Настройки")))
        wait_for("the printer settings page", lambda: find_label("Настройка печати"))
        wait_for("the loaded form", lambda: find("text", "Порт принтера"))

        # The start-up readiness check asks the pack and the box printer, each through a worker
        # of its own; a test label goes to the pack printer as configured.
        press("push button", "ПРОБНАЯ ПЕЧАТЬ")
        wait_for("the test label on the old printer", lambda: b"^XA" in old.received())
        wait_for("the old and the box printer's workers", lambda: printer_workers(pid) == 2)

        # The operator moves the pack printer to the new address and to plain ZPL.
        press("push button", "Сетевой принтер")
        type_into("Адрес принтера", "127.0.0.1")
        type_into("Порт принтера", str(new.port))
        press("push button", "Совместимость")
        press("push button", "ZPL")
        wait_for("the unsaved mark", lambda: find_label("Есть несохранённые изменения"))
        press("push button", "СОХРАНИТЬ")

        wait_for("the saved file", lambda: stored_pack_printer(config).get("port") == new.port)
        stored = stored_pack_printer(config)
        if stored.get("protocol") != "zpl" or stored.get("ip") != "127.0.0.1":
            fail("stored pack printer: %r" % stored)
        wait_for("the old printer's worker to stop", lambda: printer_workers(pid) == 1)

        # The old printer may still answer a status query asked before the switch; only print
        # data counts.
        before = len(old.print_data())
        press("push button", "ПРОБНАЯ ПЕЧАТЬ")
        wait_for("the test label on the new printer", lambda: b"^XA" in new.received())
        wait_for("the new printer's worker", lambda: printer_workers(pid) == 2)
        if len(old.print_data()) != before:
            fail("the old printer received the new test label")

        # An unsaved edit guards the switch to another printer; "stay" keeps edit and printer.
        with open(config, "rb") as f:
            saved = f.read()
        press("push button", "Подключение")
        type_into("Порт принтера", "9")
        wait_for("the unsaved mark", lambda: find_label("Есть несохранённые изменения"))
        press("push button", "Этикетка короба")
        wait_for("the discard question", lambda: find_label("Сбросить изменения?"))
        press("push button", "Остаться")
        wait_for("the question closed", lambda: not find_label("Сбросить изменения?"))
        if not shown_role("Этикетка упаковки") or text_of("Порт принтера") != "9":
            fail("'stay' did not keep the pack printer with its edit; port field: %r; window: %s"
                 % (text_of("Порт принтера"), shown_labels()))
        # "Discard" switches to the box printer and drops the edit; the file stays as saved.
        press("push button", "Этикетка короба")
        press("push button", "Сбросить и продолжить")
        wait_for("the box printer's card",
                 lambda: shown_role("Этикетка короба")
                 and text_of("Порт принтера") == str(box.port))
        if find_label("Есть несохранённые изменения"):
            fail("the discarded edit is still marked")
        with open(config, "rb") as f:
            if f.read() != saved:
                fail("discarding the edit changed the settings file")
        press("push button", "Этикетка упаковки")
        wait_for("the pack printer as saved",
                 lambda: shown_role("Этикетка упаковки")
                 and text_of("Порт принтера") == str(new.port))

        # Left on its second section, the page comes back from the box printer's card on the
        # diagnostics page with that printer's connection.
        press("push button", "Совместимость")
        press("push button", "Диагностика")
        tap(*wait_for("the box printer's card",
                      steady(lambda: configure_button_of("Этикетка короба"))))
        wait_for("the box printer's settings",
                 lambda: find_label("Настройка печати") and shown_role("Этикетка короба")
                 and text_of("Порт принтера") == str(box.port))
    finally:
        stop_station(pid)
    print("printer settings end to end: passed", flush=True)


if __name__ == "__main__":
    main()
