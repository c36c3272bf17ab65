"""Nothing beneath the operator login or an attention dialog answers a screen reader, in the real
station: with nobody logged in, every push button the accessibility bus lists outside the login
card is pressed through its action, again as new ones appear (the rail's "Настройки" would open
the printer settings, whose auto-print switch, "СОХРАНИТЬ" and "ПРОБНАЯ ПЕЧАТЬ" follow); then the
same beneath an attention dialog on the weighing screen. Nothing changes: the login and the
dialog stay, no page opens, printer-config.json keeps its bytes, no label reaches the loopback
printer and no pack is recorded. And every push button names its caption itself: no label
inside it repeats what it is called.
"""

import os
import time

import pyatspi

from production_e2e import DATA, Scale, query, seed_data_folder
from loopback_peers import LoopbackPrinter
from station_session import (fail, start_station, station_app, stop_station, try_wait,
                             wait_for)

# Pressing the station's exit beneath a dialog would end the walk, not show a hole.
EXIT_NAMES = ("выйти", "exit")


def nodes(node, out, dialog=None):
    """(node, role, name, the dialog it lies in or None) of every accessible item, shown or not."""
    try:
        role = node.getRoleName()
        name = node.name or ""
        if role == "dialog":
            dialog = node
        out.append((node, role, name, dialog))
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                nodes(child, out, dialog)
    except Exception:  # the tree changes while it is walked; the next walk sees it settled
        pass
    return out


def walk():
    app = station_app()
    return nodes(app, []) if app is not None else []


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def dialog_holding(name):
    """The showing dialog that holds a showing item so named."""
    for node, _, item_name, dialog in walk():
        if item_name == name and dialog is not None and showing(node) and showing(dialog):
            return dialog
    return None


def beneath(dialog, name):
    """The push button so named outside the dialog, if the bus lists one."""
    for node, role, item_name, d in walk():
        if role == "push button" and item_name == name and d != dialog:
            return node
    return None


def press_node(node):
    try:
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i) in ("Press", "press"):
                action.doAction(i)
                return
    except Exception:  # gone meanwhile: what replaced it is pressed next round
        pass


def press_everything_beneath(dialog_item, first=()):
    """Presses the push buttons named in `first` in turn (each once the bus lists it beneath the
    dialog that holds `dialog_item`, a while given for it), then every push button outside that
    dialog, round after round while presses bring new ones; the names pressed."""
    pressed = set()
    for name in first:
        dialog = wait_for("the dialog holding " + dialog_item,
                          lambda: dialog_holding(dialog_item))
        node = try_wait(lambda: beneath(dialog, name), 10)
        if node is not None:
            pressed.add(name)
            press_node(node)
            time.sleep(1.5)  # what the press opened or changed is laid out
    for _ in range(6):
        dialog = wait_for("the dialog holding " + dialog_item,
                          lambda: dialog_holding(dialog_item))
        items = walk()
        held = sum(1 for _, role, _, d in items if role == "push button" and d == dialog)
        if held == 0:
            fail("the walk sees no push button in the dialog: it proves nothing")
        fresh = [(node, name) for node, role, name, d in items
                 if role == "push button" and d != dialog and name not in pressed
                 and not name.lower().startswith(EXIT_NAMES)]
        if not fresh:
            break
        for node, name in fresh:
            pressed.add(name)
            press_node(node)
            time.sleep(0.1)
        time.sleep(1.5)  # what a press opened is laid out before the next walk
    return pressed


def shown(name):
    """Whether a showing item, a label or a push button, is so named."""
    return any(item_name == name and showing(node) for node, _, item_name, _ in walk())


def settled_config(path):
    """The settings file's bytes once the station has written what it writes at start: two
    reads a second apart agree."""
    last = [None]

    def probe():
        try:
            now = read_config(path)
        except FileNotFoundError:
            return None
        same = now == last[0]
        last[0] = now
        time.sleep(1)
        return now if same else None

    return wait_for("the printer settings file settled", probe)


def read_config(path):
    with open(path, "rb") as f:
        return f.read()


def unchanged(what, config_path, config, printer):
    """Fails if within a while the settings file changes, print data reaches the printer or a
    pack is recorded: a save or a test print the presses started would be done by then."""
    def changed():
        if read_config(config_path) != config:
            return "changed printer-config.json"
        if printer.print_data():
            return "sent %r to the printer" % printer.print_data()[:200]
        if query("SELECT count(*) FROM pack") != 0:
            return "recorded a pack"
        return None
    change = try_wait(changed, 15)
    if change:
        fail("%s %s" % (what, change))


def captions_read_once():
    """Every showing push button with its caption, and the labels inside one that repeat it."""
    repeated = []
    buttons = 0

    def inside(node, name):
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is None:
                continue
            if child.getRoleName() == "label" and child.name and child.name == name:
                repeated.append(name)
            inside(child, name)

    for node, role, name, _ in walk():
        if role == "push button" and name and showing(node):
            buttons += 1
            try:
                inside(node, name)
            except Exception:
                pass
    return buttons, repeated


def main():
    scale, printer = Scale(), LoopbackPrinter()
    seed_data_folder(printer)
    config_path = os.path.join(DATA, "printer-config.json")
    pid, _ = start_station(MORVENKAST_SCALE_HOST="127.0.0.1",
                           MORVENKAST_SCALE_PORT=str(scale.port),
                           MORVENKAST_SCALE_PROTOCOL="generic",
                           MORVENKAST_PRINTER_HOST="127.0.0.1",
                           MORVENKAST_PRINTER_PORT=str(printer.port),
                           MORVENKAST_NATIVE_SKIP_OPERATOR_PROMPT=None)
    try:
        login = "ПРОДОЛЖИТЬ БЕЗ ОПЕРАТОРА"
        wait_for("the operator login", lambda: dialog_holding(login))
        config = settled_config(config_path)

        # The presses that saved the printer settings and printed a test label behind the login.
        pressed = press_everything_beneath(login, first=(
            "Настройки", "АВТОПЕЧАТЬ УПАКОВОК: ВКЛ.", "СОХРАНИТЬ", "ПРОБНАЯ ПЕЧАТЬ"))
        print("pressed beneath the login: %s" % sorted(pressed), flush=True)
        if not dialog_holding(login):
            fail("the login went away after presses beneath it")
        unchanged("pressing beneath the login", config_path, config, printer)

        # The operator goes on without one, and a print with an empty scale is refused in the
        # attention dialog.
        pyatspi_press(login)
        wait_for("the login closed", lambda: not dialog_holding(login))
        wait_for("the weighing screen", lambda: shown("ПЕЧАТЬ ЭТИКЕТКИ"))
        pyatspi_press("ПЕЧАТЬ ЭТИКЕТКИ")
        wait_for("the attention dialog", lambda: dialog_holding("ПОНЯТНО"))

        pressed = press_everything_beneath("ПОНЯТНО", first=("ПЕЧАТЬ ЭТИКЕТКИ", "Настройки"))
        print("pressed beneath the attention dialog: %s" % sorted(pressed), flush=True)
        if not dialog_holding("ПОНЯТНО"):
            fail("the attention dialog went away after presses beneath it")
        unchanged("pressing beneath the attention dialog", config_path, config, printer)
        pyatspi_press("ПОНЯТНО")
        wait_for("the attention dialog closed", lambda: not dialog_holding("ПОНЯТНО"))
        # Still the weighing screen: no press beneath opened a page.
        if not shown("ПЕЧАТЬ ЭТИКЕТКИ") or shown("ПРОБНАЯ ПЕЧАТЬ"):
            fail("a press beneath the dialog opened another page")

        buttons, repeated = captions_read_once()
        if buttons < 10:
            fail("only %d push buttons seen on the weighing screen" % buttons)
        if repeated:
            fail("captions read twice, by the button and by a label inside it: %s" % repeated)
    finally:
        stop_station(pid)
    print("modal cover end to end: ok", flush=True)


def pyatspi_press(name):
    """A screen reader's press on the showing push button so named."""
    for node, role, item_name, _ in walk():
        if role == "push button" and item_name == name and showing(node):
            action = node.queryAction()
            for i in range(action.nActions):
                if action.getName(i) in ("Press", "press"):
                    action.doAction(i)
                    return
    fail("no push button %r to press" % name)


if __name__ == "__main__":
    main()
