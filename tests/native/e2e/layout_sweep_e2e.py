"""Every screen the rail opens and the dialogs an operator opens on them, read through AT-SPI on
the real station at the X screen's size, in Russian, in English and in German.

run_station_e2e.sh gives the X screen its size and the station covers it, as a kiosk does. The
station gets the sample synchronisation from docs/ (with a second operator who has a PIN) and one
print task through its ingress listener. On each screen and dialog, once its geometry has
settled: every showing item lies inside the window; every item of a push button or of a card
that the tree carries as a panel (the weighing screen's tiles and session card) lies inside it;
every item of a dialog lies inside the dialog's card, and its controls wholly so; no control's
reported centre lies on another control (a press there would land on that one), and a control a
scrolling view shows only in part is not reported at all. No scroll bar
shows while nothing scrolls (none is drawn then), no push button's caption is read a second time
by what it holds (the compact rail's pictograms), and the buttons a first start draws disabled
(КОРОБ with an empty box, the fixed-weight print without a ready printer) read disabled.

What AT-SPI cannot tell: Qt 6.4 names a Text by its whole text and gives it the item's box, with
no characters through the Text interface, so an elided caption reads exactly like a whole one;
elision is checked in-process, where the item's `truncated` is read. Nor does the bridge say
what a scrolling band clips: on such a view a text past the window's foot needs only to start
inside it, and the texts of the station's list rows are held to their place across; the controls
are held whole.

Everything the operator presses is a push button to the bridge, named, holding its caption:
on each view the walk fails on a push button without a name, and on each control the view is
known to offer (the rail's toggle and operator control, a dialog's keys and buttons) that is no
push button; the layout check holds each button's caption inside it. The touch areas themselves are invisible to
AT-SPI; the in-process walk over every screen finds each one and its button.

The attention dialog's ПОНЯТНО stands on the card's 40 px padding; with the longest reason
a print can give, the in-process screen fit measures the same at every window size.

Not reached here: the restore question (it needs a restore point), the print queue's
confirmation (it needs a failed job), which the queue and update walks reach, and the question
of УДАЛИТЬ (the sweep's box is empty, so the press is refused at once; the in-process screen fit
lays the question out).
"""

import json
import os
import re
import time

from loopback_peers import StationServer
from station_session import (TEXT_ROLES, WORK, children, extents, fail, item_of, name_of,
                             role_name, screen_size, shows, start_station, station_app,
                             stop_station, try_wait, ui_text_rows, wait_for)
from station_session import tap as station_tap

import pyatspi

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
SAMPLE = os.path.join(ROOT, "docs", "sample-sync.json")
# PIN "1234" as the station server stores it.
PIN_HASH = "pbkdf2_sha256$1000$mksalt$mBZ3nNPXudYJ/+bDVVc5zzb+7MRnO9NTLphZ4bimzkg="
PIN_OPERATOR = "Оператор с ПИН-кодом"
TASK = {"type": "PRINT_JOB", "job_id": 41, "nomenclature_id": 2,
        "nomenclature_name": "Колбаса Докторская", "quantity": 3, "quantity_unit": "pcs",
        "batch_number": "P-41"}
# Items that take a tap or typing; a dialog must hold them whole.
CONTROLS = ("push button", "text", "check box", "radio button", "toggle button", "combo box",
            "list item", "spin button", "slider", "page tab", "menu item", "entry")
# The rows of the station's scrolling lists (products, operators, task cards): their list
# clips them, so a row half past the list's edge is no fault, and only their place across is
# checked.
ROWS = re.compile(r"^(Колбаса Докторская|Молоко 3,2%|Сыр Российский 45%|Пробный оператор|"
                  + PIN_OPERATOR + r"|Код \d+|арт\. .*|#\d+|#41 · .*|ПАРТИЯ P-41.*|"
                  r"\d+ шт\. / \d+ шт\.|\d+ pcs / \d+ pcs)$")

# The keys of the PIN pad and the numeric keypads.
DIGITS = [str(d) for d in range(10)]

CHECKED = []
# The last walk boxes() took: when, its items, and whether it was whole (the window did not
# change under it). A tap or a start makes it tell nothing of the window.
LAST_WALK = [0.0, [], False]
LANGUAGE = ["ru"]


def load_translations():
    """language -> (Russian text -> its texts in that language), as the window's text table
    gives them."""
    table = {"en": {}, "de": {}}
    for columns in ui_text_rows(4):
        table["en"].setdefault(columns[1], set()).add(columns[2])
        table["de"].setdefault(columns[1], set()).add(columns[3])
    return table


TRANSLATIONS = load_translations()


def forms(text):
    """The ways the window may write a text in the language under test: the Russian text, and
    in English or German its translations where the table has them (a text the table lacks stays
    Russian). A set is taken as the forms already."""
    if isinstance(text, (set, frozenset)):
        return text
    if LANGUAGE[0] in TRANSLATIONS:
        return {text} | TRANSLATIONS[LANGUAGE[0]].get(text, set())
    return {text}
STARTED = time.monotonic()


def boxes():
    """(role, name, (x, y, w, h), enclosing dialog, push button or panel as (role, name, box) or
    None, whether a dialog holds it) of every showing item, from a walk the window did not
    change under."""
    # One walk serves the checks of one poll: a predicate that looks for two texts reads the
    # window once (the polls themselves are 0.2 s apart).
    if time.monotonic() - LAST_WALK[0] < 0.1:
        return LAST_WALK[1]
    whole = False
    for _ in range(20):
        out = walk_boxes()
        whole = not any(role == "(changing)" for role, *_ in out)
        if whole:
            break
    out = [item for item in out if item[0] != "(changing)"]
    LAST_WALK[:] = [time.monotonic(), out, whole]
    return out


def forget_last_walk():
    LAST_WALK[:] = [0.0, [], False]


def tap(x, y):
    """A tap; the window walked before it may change with it."""
    forget_last_walk()
    station_tap(x, y)


def absent(text):
    """Whether two whole walks of the window in a row find no item so named (a walk the window
    changed under, or one without the window, proves nothing; on a loaded machine the bridge
    may answer one walk from a tree in the middle of its change)."""
    names = forms(text)
    seen = 0
    for _ in range(20):
        out = walk_boxes()
        if any(role == "frame" for role, *_ in out) and \
                not any(role == "(changing)" for role, *_ in out):
            if any(name in names for _, name, *_ in out):
                return False
            seen += 1
            if seen == 2:
                return True
    return False


def walk_boxes():
    app = station_app()
    out = []
    if app is None:
        return out

    # Each read is a round trip through the bus and the station: each is made once, and what
    # lies below an item that does not show (and so cannot show either) is not read. Whether an
    # item shows is read first: most items that do not show take no other read.
    def walk(item, container, in_dialog, top=False):
        try:
            if not top:
                if not shows(item):
                    return
                role = role_name(item)
                box = extents(item)
                if box is None:  # every item of the window has a place
                    raise NotImplementedError(role)
                name = name_of(item)
                out.append((role, name, box, container, in_dialog))
                if role in ("dialog", "push button", "panel"):
                    container = (role, name, box)
                    in_dialog = in_dialog or role == "dialog"
            for child in children(item):
                walk(child, container, in_dialog)
        except Exception:  # the tree changes while it is walked (an item gone while it was
            # read among them); the walk is not whole, and the next one is taken
            out.append(("(changing)", "", (0, 0, 0, 0), None, False))

    walk(item_of(app), None, False, top=True)
    return out


def settled():
    """The items once two walks in a row agree: the screen has been laid out and nothing
    moves. The walk that found what the caller waited for is the first of them, when it was
    whole and nothing was tapped since."""
    # The places, not the texts: the live weight changes its figures all the time.
    def places_of(items):
        return [(role, box) for role, _, box, *_ in items]

    last = [places_of(LAST_WALK[1]) if LAST_WALK[2] else None]

    def probe():
        now = walk_boxes()
        if any(role == "(changing)" for role, *_ in now):
            return None
        places = places_of(now)
        same = places == last[0] and any(role == "frame" for role, *_ in now) and \
            not any(role == "(changing)" for role, *_ in now)
        last[0] = places
        return now if same else None

    return wait_for("the window's items to settle", probe)


def inside(box, outer):
    x, y, w, h = box
    ox, oy, ow, oh = outer
    return x >= ox and y >= oy and x + w <= ox + ow and y + h <= oy + oh


def inside_across(box, outer):
    return box[0] >= outer[0] and box[0] + box[2] <= outer[0] + outer[2]


def prefix(text, then=""):
    """A push button named by `text` (in any of its forms), `then`, and whatever follows."""
    return ("prefix", text, then)


def rail_controls(size):
    """The rail's own controls at this window size: the toggle that widens or narrows it and the
    control that ends the operator's session (a pictogram alone while the rail is compact)."""
    if size[0] < 1280:
        return ["Развернуть меню", prefix("ОПЕРАТОР", ": ")]
    return ["Свернуть меню", prefix("ОПЕРАТОР", ": ")]


def names_match(wanted, name):
    if isinstance(wanted, tuple):
        return any(name.startswith(f + wanted[2]) for f in forms(wanted[1]))
    return name in forms(wanted)


def button_problems(items, wanted):
    """A push button without a name, and a control of `wanted` that is no push button (a
    caption or pictogram alone is what the bridge shows of a face that is none)."""
    problems = ["push button without a name at %s" % (box,)
                for role, name, box, *_ in items if role == "push button" and not name.strip()]
    for control in wanted:
        if not any(role == "push button" and names_match(control, name)
                   for role, name, *_ in items):
            shown = [(role, name) for role, name, *_ in items if names_match(control, name)]
            problems.append("%r is no push button (shown as %s)" % (control, shown[:3]))
    return problems


def overlapping_controls(items):
    """A control whose reported centre lies on another control: a press there lands on the
    other one. Under a dialog only the dialog's controls count; a control inside another (a
    key of a keypad card) is no overlap."""
    dialog = any(role == "dialog" for role, *_ in items)
    controls = [(name, box) for role, name, box, _, in_dialog in items
                if role in CONTROLS and box[2] > 0 and box[3] > 0 and (in_dialog or not dialog)]
    problems = []
    for name, box in controls:
        cx, cy = box[0] + box[2] / 2, box[1] + box[3] / 2
        for other, obox in controls:
            if obox == box or inside(box, obox) or inside(obox, box):
                continue
            if obox[0] < cx < obox[0] + obox[2] and obox[1] < cy < obox[1] + obox[3]:
                problems.append("%r at %s has its centre on %r at %s" % (name, box, other, obox))
    return problems


def check(view, size, scrolls=False, buttons=()):
    """Fails with every item of the view that lies outside the window or its container, and with
    every control of the view that the bridge does not see as a named push button (`buttons`
    and the rail's own). On a view whose content band scrolls, what stands past the window's
    foot is clipped by it: there an item needs only to start inside the window."""
    items = settled()
    window = (0, 0) + size
    frames = [box for role, _, box, *_ in items if role == "frame"]
    problems = []
    if frames != [window]:
        problems.append("the window lies at %s, not over the %dx%d screen" % (frames, *size))
    for role, name, box, container, _ in items:
        if role == "frame" or box[2] <= 0 or box[3] <= 0:
            continue
        # Nothing scrolls while the view stands still, so no scroll bar is drawn.
        if role == "scroll bar":
            problems.append("scroll bar %r at %s shows where none is drawn" % (name, box))
        # A control's caption is read once: by the control, not again by what it holds.
        if container and container[0] == "push button" and name and name == container[1]:
            problems.append("%s %r at %s is read again inside its push button"
                            % (role, name, box))
        if role == "label" and not name:
            # An empty text draws nothing, yet Qt reports a box for it from its anchor point.
            continue
        row = ROWS.match(name) is not None
        control = role in CONTROLS
        # What the operator presses is reported where it is drawn, whole: a row or button a
        # scrolling view shows only in part, or none of, is not reported at all.
        fits = inside_across if row and not control else inside
        what = "%s %r at %s" % (role, name, box)
        clipped = scrolls and not control and box[1] < size[1] and inside_across(box, window)
        if not fits(box, window) and not clipped:
            problems.append(what + " leaves the window")
        if container is None:
            continue
        kind, owner, outer = container
        # A button's face and a card's texts lie wholly inside them; a dialog holds its
        # controls whole, and its list rows across.
        whole = kind in ("push button", "panel") or control
        if not (inside if whole else inside_across)(box, outer) and not (
                clipped and kind == "push button" and box[1] >= outer[1]):
            problems.append("%s leaves its %s %r at %s" % (what, kind, owner, outer))
    problems += overlapping_controls(items)
    # Under a modal dialog only the dialog can be operated: its controls are looked for in it,
    # and the rail and the screen beneath (whose figures may read like keys) are left out.
    if any(role == "dialog" for role, *_ in items):
        problems += button_problems([item for item in items if item[4]], list(buttons))
    else:
        problems += button_problems(items, list(buttons) + rail_controls(size))
    if problems:
        fail("%s at %dx%d:\n  %s" % (view, size[0], size[1], "\n  ".join(problems)))
    CHECKED.append(view)
    print("  %s: %d items inside (%.0f s)" % (view, len(items), time.monotonic() - STARTED),
          flush=True)


def button_enabled(text):
    """Whether the showing push button so named reads enabled (None while none shows)."""
    names = forms(text)

    def walk(node):
        try:
            states = node.getState()
            if node.getRoleName() == "push button" and node.name in names and \
                    states.contains(pyatspi.STATE_SHOWING):
                return states.contains(pyatspi.STATE_ENABLED)
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                found = walk(child) if child is not None else None
                if found is not None:
                    return found
        except Exception:  # the tree changes while it is walked; the next poll sees it settled
            pass
        return None
    app = station_app()
    return walk(app) if app is not None else None


def drawn_states(view, wanted):
    """Fails unless each push button of `wanted` (caption -> whether it is drawn enabled) reads
    so to a screen reader."""
    for caption, enabled in wanted.items():
        state = wait_for("%r on the %s" % (caption, view),
                         lambda c=caption: (button_enabled(c),) if button_enabled(c) is not None
                         else None)[0]
        if state != enabled:
            fail("%s: %r is drawn %s but reads %s" % (
                view, caption, *(("enabled", "disabled") if enabled else ("disabled", "enabled"))))


def find(text, roles=TEXT_ROLES, in_dialog=False):
    """The centre of the first showing item so named, one that a dialog holds if asked."""
    names = forms(text)
    for role, name, box, _, held in boxes():
        if role in roles and name in names and (held or not in_dialog):
            return (box[0] + box[2] // 2, box[1] + box[3] // 2)
    return None


def press_role_card(caption):
    """A printer role's card reads "<role> · <its printer's state>"."""
    def card():
        for role, name, box, _, held in boxes():
            if role == "push button" and any(name == f or name.startswith(f + " · ")
                                             for f in forms(caption)):
                return (box[0] + box[2] // 2, box[1] + box[3] // 2)
        return None
    tap(*wait_for("the %s card" % caption, card))


def dialog_box():
    found = [box for role, _, box, *_ in boxes() if role == "dialog"]
    return found[-1] if found else None


def press(text, roles=TEXT_ROLES):
    tap(*wait_for("'%s' on screen" % text, lambda: find(text, roles)))


def attention_margin(view, size):
    """ПОНЯТНО stands inside the attention card on the card's padding: its foot 40 px above the
    card's (a pixel given for rounding), whatever the text above it."""
    items = settled()
    cards = [box for role, _, box, *_ in items if role == "dialog"]
    buttons = [box for role, name, box, *_ in items
               if role == "push button" and name in forms("ПОНЯТНО")]
    if not cards or not buttons:
        fail("%s at %dx%d: no card or no ПОНЯТНО to measure" % (view, size[0], size[1]))
    card, button = cards[-1], buttons[-1]
    margin = card[1] + card[3] - (button[1] + button[3])
    if not inside(button, card) or margin < 39:
        fail("%s at %dx%d: ПОНЯТНО at %s ends %d px above its card's foot at %s"
             % (view, size[0], size[1], button, margin, card))


def open_dialog(view, size, opener, title, closer, roles=TEXT_ROLES, buttons=(), after=None):
    """Opens a dialog with a tap on `opener`, checks it once `title` shows (and that `buttons`
    are push buttons, and `after` if given), and closes it with its own `closer`."""
    def opened():
        # A tap that lands while the screen beneath is still being laid out may be lost: tap
        # again while the dialog does not show. What a dialog covers is not listed, a dialog
        # beneath it neither: the title in a dialog is what tells it open.
        if not find(title, in_dialog=True):
            opener()
        return try_wait(lambda: find(title, in_dialog=True), 10)
    wait_for("the %s" % view, opened)
    check(view, size, buttons=buttons)
    if after:
        after(view, size)

    def closed():
        # A tap that lands while the dialog is still being laid out may be lost: tap again
        # while it shows.
        where = find(closer, roles, in_dialog=True)
        if where:
            tap(*where)
        return try_wait(lambda: absent(title), 5)
    wait_for("the %s to close" % view, closed)


def rail(caption, shown):
    """Opens a screen from the rail (a pictogram while it is compact, a caption otherwise) and
    waits until `shown` holds. An attention dialog that came up meanwhile (a failed check of
    the screen left) is closed first, and a tap that was lost is made again."""
    def entry():
        hits = [(box, role) for role, name, box, *_ in boxes()
                if name in forms(caption) and role in ("image",) + TEXT_ROLES and box[0] < 260]
        return hits[0][0] if hits else None

    def opened():
        dismiss_alert()
        box = wait_for("the rail's entry " + caption, entry)
        tap(box[0] + box[2] // 2, box[1] + box[3] // 2)
        return try_wait(shown, 10)
    wait_for("the screen " + caption, opened)


def dismiss_alert():
    """Closes the attention dialog if one is up (a refused press or a failed check)."""
    if find("ПОНЯТНО"):
        press("ПОНЯТНО")
        wait_for("the attention dialog to close", lambda: absent("ПОНЯТНО"))


def sync_document():
    with open(SAMPLE, encoding="utf-8") as f:
        document = json.load(f)
    document["payload"]["operators"].append(
        {"uuid": "pin-operator", "full_name": PIN_OPERATOR, "short_code": "02",
         "pin_hash": PIN_HASH, "is_active": True})
    return document


def login(size, server):
    answer = wait_for("the listener to take the sample",
                      lambda: server.post("/api/full_sync", sync_document()))
    if answer != (200, {"message": "Sync completed", "success": True}):
        fail("the listener answered the sample with %s" % (answer,))
    answer = wait_for("the listener to take the task", lambda: server.post("/api/print_job", TASK))
    if answer != (200, {"job_id": 41, "success": True}):
        fail("the listener answered the task with %s" % (answer,))
    wait_for("the operator login", lambda: find("Выберите оператора") and find(PIN_OPERATOR))
    # The sample sets no server: a push to the listener is no word on one, so the rail never
    # says the server is online.
    if find("ОНЛАЙН", ("label", "image")):
        fail("the rail says the server is online right after a push to a station without one")
    check("operator login", size, buttons=["Пробный оператор", PIN_OPERATOR])
    open_dialog("PIN dialog", size, lambda: press(PIN_OPERATOR), "Введите PIN", "ОТМЕНА",
                buttons=DIGITS + ["ОЧИСТИТЬ", "ОТМЕНА", "ВОЙТИ"])
    # The login's rows come anew when the PIN dialog closes, and a tap that lands meanwhile may
    # open the PIN dialog again: that one is cancelled before the next tap.
    def logged_in():
        pin_cancel = find("Введите PIN") and find("ОТМЕНА", in_dialog=True)
        if pin_cancel:
            tap(*pin_cancel)
        else:
            where = find("Пробный оператор")
            if where:
                tap(*where)
        return try_wait(lambda: absent("Выберите оператора"), 5)
    wait_for("the login to close", logged_in)


def weighing(size):
    # The sample came after the start, so no product is chosen yet: the operator chooses one
    # through the product search field beneath its caption.
    if not find("Колбаса Докторская"):
        x, y = wait_for("the caption Поиск товара", lambda: find("Поиск товара"))
        tap(x, y + 45)
        wait_for("the product picker", lambda: find("Выбор товара"))
        press("СКРЫТЬ")
        wait_for("the keyboard hidden", lambda: find("КЛАВИАТУРА"))
        press("Колбаса Докторская")
        wait_for("the picker closed", lambda: absent("Выбор товара"))
    wait_for("the weighing screen",
             lambda: find("СТАТИСТИКА СЕССИИ") and find("Колбаса Докторская"))
    check("weighing screen", size)
    # On a first start the box is empty: КОРОБ is drawn disabled, the print button enabled.
    drawn_states("weighing screen", {"КОРОБ": False, "ПЕЧАТЬ ЭТИКЕТКИ": True})
    check("weighing screen's own buttons", size,
          buttons=[prefix("ПАРТИЯ"), prefix("ДАТА ПРОИЗВ"), "Колбаса Докторская"])
    open_dialog("batch number dialog", size, lambda: press("ПАРТИЯ"), "Номер партии", "ГОТОВО",
                buttons=DIGITS + ["ОЧИСТИТЬ", "ГОТОВО"])

    def date_row():
        # The production date's card, a push button named by its caption and the date.
        dates = [box for role, name, box, *_ in boxes()
                 if role == "push button" and re.search(r": \d\d\.\d\d\.\d{4}$", name)]
        return dates[0] if dates else None

    def open_date():
        box = wait_for("the production date", date_row)
        tap(box[0] + box[2] // 2, box[1] + box[3] // 2)
    open_dialog("date picker", size, open_date, "Дата производства", "ЗАКРЫТЬ")
    # The product field shows the chosen product; a tap opens the picker with its keyboard.
    open_dialog("product picker", size, lambda: press("Колбаса Докторская"), "Выбор товара",
                "ЗАКРЫТЬ")
    # The box is empty: УДАЛИТЬ is refused at once, without its question.
    press("УДАЛИТЬ", ("push button",))
    wait_for("the refused delete", lambda: find("В текущем коробе нет упаковок для удаления"))
    if not absent("Удалить последнюю упаковку?"):
        fail("УДАЛИТЬ with an empty box asks its question")
    dismiss_alert()
    # No pack printer is set up, so a print is refused in the attention dialog; nothing went to
    # a printer, so its chip does not turn to an error.
    press("ПЕЧАТЬ ЭТИКЕТКИ", ("push button",))
    wait_for("the refusal", lambda: find("ПОНЯТНО"))
    if find("Принтер: ошибка"):
        fail("a print refused before anything reached the printer shows a printer error")
    dismiss_alert()
    open_dialog("attention dialog", size,
                lambda: press("ПЕЧАТЬ ЭТИКЕТКИ", ("push button",)), "ПОНЯТНО", "ПОНЯТНО",
                buttons=["ПОНЯТНО"], after=attention_margin)


def fixed_weight(size):
    rail("Фиксированный вес", lambda: find("ТОВАР И КОНТРОЛЬ ВЕСА"))
    check("fixed-weight screen", size)
    # No printer is ready (none is set up) and nothing lies on the pan: no label can print.
    drawn_states("fixed-weight screen", {"НАПЕЧАТАТЬ ЭТИКЕТКУ": False})
    open_dialog("fixed-weight product picker", size, lambda: press("›"),
                "Товар фиксированного веса", "ЗАКРЫТЬ")
    press("ПАРТИЯ ПО КОЛИЧЕСТВУ")
    wait_for("the batch panel", lambda: find("КОЛИЧЕСТВО ЭТИКЕТОК"))
    # A toast over the batch buttons (1024x600) is an overlap, which is not measured here: the
    # toast floats above the window's cards and takes no input.
    check("fixed-weight batch panel", size,
          buttons=["ЗАПУСТИТЬ ПАРТИЮ", "КЛАВИАТУРА", "1", "5", "10", "25", "50", "100"])
    open_dialog("label quantity dialog", size, lambda: press("КЛАВИАТУРА"),
                "Количество этикеток", "ОТМЕНИТЬ", buttons=DIGITS + ["ПРИМЕНИТЬ", "ОТМЕНИТЬ"])


def print_tasks(size):
    rail("Задания на печать", lambda: find({f + " · 1" for f in forms("ЗАДАНИЯ")})
         and find("Колбаса Докторская"))
    check("print tasks", size)
    # The task came without an article: its card names its product's.
    wait_for("the task card's article",
             lambda: find({"#41 · %s 460002" % f for f in forms("Артикул")}))
    press("Колбаса Докторская")
    # The detail's heading names the task's article (its product's, as on the card).
    wait_for("the task's detail", lambda: find({f + " 460002" for f in forms("Артикул")}))
    check("print task detail", size)
    open_dialog("task delete dialog", size, lambda: press("УДАЛИТЬ"), "Удалить задание?",
                "ОТМЕНИТЬ")


def catalogue(size):
    rail("Товары", lambda: find("Каталог товаров") and find("Молоко 3,2%"))
    # The product list scrolls in its card, which clips the rows past its foot.
    check("product catalogue", size, scrolls=True)
    press("КЛАВИАТУРА")
    wait_for("the search keyboard", lambda: find("ПРОБЕЛ"))
    check("product catalogue with its keyboard", size, scrolls=True)
    press("СКРЫТЬ")
    wait_for("the search keyboard to close", lambda: absent("ПРОБЕЛ"))
    # The sample's milk is sold by the piece: its card says so in every language.
    press("Молоко 3,2%")
    wait_for("the fixed-weight product's card", lambda: find("ФИКСИРОВАННЫЙ"))
    if not absent("ВЕСОВОЙ"):
        fail("the fixed-weight product's card also says it is weighed")
    press({"‹  " + f for f in forms("К СПИСКУ")})
    wait_for("the list again", lambda: absent("ФИКСИРОВАННЫЙ"))


def station(size):
    rail("РАБОЧАЯ СТАНЦИЯ", lambda: find("Настройки рабочей станции")
         and find("Пробная станция"))
    check("station settings", size)


def update(size):
    rail("Обновление", lambda: find("ТЕКУЩАЯ ВЕРСИЯ"))
    # Without an update server the check on opening fails: the screen's banner says so, no
    # attention dialog repeats it, and nothing claims the installed version is the latest.
    # The advice is in the station's language.
    advice = tuple(forms("Нет связи с сервером обновлений. Проверьте подключение к сети и "
                         "повторите попытку.")
                   | forms("Сервер обновлений не ответил вовремя. Проверьте подключение и "
                           "повторите попытку."))

    def failure_lines():
        return [name for role, name, *_ in boxes() if role == "label" and name.startswith(advice)]
    wait_for("the update check's answer", failure_lines)
    if len(failure_lines()) != 1:
        fail("the failed update check is told %d times" % len(failure_lines()))
    for claim in ("АКТУАЛЬНО", "Установлена последняя версия", "ПОНЯТНО"):
        if not absent(claim):
            fail("after a failed update check the screen shows " + claim)
    check("update screen", size)


def settings(size):
    rail("Настройки", lambda: find("Принтеры", ("push button",))
         and find("Подключение", ("push button",)))
    # The printer settings scroll in their band, which clips what stands past its foot.
    check("printer settings", size, scrolls=True)
    for role in ("Этикетка короба", "Паллетный лист", "Этикетка упаковки"):
        press_role_card(role)
        # The page's subtitle names the printer shown: "<role> · <state>".
        wait_for("the %s printer" % role, lambda r=role: any(
            kind == "label" and any(name.startswith(f + " · ") for f in forms(r))
            for kind, name, *_ in boxes()))
        check("printer settings, %s" % role, size, scrolls=True)
    press("Совместимость", ("push button",))
    check("printer settings, compatibility", size, scrolls=True)
    press("Подключение", ("push button",))

    def picker_button():
        for role, name, box, *_ in boxes():
            if role == "push button" and any(name.startswith(f + ":")
                                             for f in forms("Системный принтер")):
                return box
        return None

    def open_picker():
        box = wait_for("the system printer's field", picker_button)
        tap(box[0] + box[2] // 2, box[1] + box[3] // 2)
    open_dialog("device picker", size, open_picker, "Выбор устройства", "ЗАКРЫТЬ",
                ("push button",))
    # A network printer's address, typed on the on-screen input; the unsaved choice then stops
    # the switch to another printer until it is dropped.
    press("Сетевой принтер", ("push button",))
    wait_for("the printer's address field", lambda: find("Адрес принтера", ("text",)))
    check("printer settings, network printer", size, scrolls=True)
    open_dialog("on-screen input", size, lambda: press("Адрес принтера", ("push button",)),
                "ОТМЕНИТЬ", "ОТМЕНИТЬ")
    open_dialog("discard changes dialog", size, lambda: press_role_card("Этикетка короба"),
                "Сбросить изменения?", "Сбросить и продолжить", ("push button",))
    # Each tab's page scrolls in its band.
    for tab in ("Весы", "Очередь печати", "Диагностика"):
        before = boxes()
        press(tab, ("push button",))
        wait_for("the %s tab" % tab, lambda: boxes() != before)
        check("settings tab " + tab, size, scrolls=True)


def running(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def sweep(language, size):
    data = os.path.join(WORK, "data-" + language)
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "printer-config.json"), "w", encoding="utf-8") as f:
        json.dump({"language": language}, f)
    server = StationServer()
    forget_last_walk()
    # Not windowed and no window size: the station covers the screen, as the kiosk starts it.
    pid, _ = start_station(MORVENKAST_DATA_DIR=data, MORVENKAST_INGRESS_PORT=str(server.port),
                           MORVENKAST_NATIVE_SKIP_OPERATOR_PROMPT=None,
                           MORVENKAST_NATIVE_WINDOWED=None, MORVENKAST_NATIVE_WINDOW_WIDTH=None,
                           MORVENKAST_NATIVE_WINDOW_HEIGHT=None)
    try:
        wait_for("the window", lambda: find("Весовая станция", ("image",) + TEXT_ROLES))
        login(size, server)
        weighing(size)
        fixed_weight(size)
        print_tasks(size)
        catalogue(size)
        station(size)
        update(size)
        settings(size)
    finally:
        stop_station(pid)
        # The next language's station starts only once this one has gone.
        wait_for("the station's exit", lambda: not running(pid))


def main():
    size = screen_size()
    started = time.monotonic()
    for language in ("ru", "en", "de"):
        before = len(CHECKED)
        LANGUAGE[0] = language
        sweep(language, size)
        print("%s: %d views checked" % (language, len(CHECKED) - before), flush=True)
    print("layout sweep %dx%d end to end: ok (%d views, %.0f s)" %
          (size[0], size[1], len(CHECKED), time.monotonic() - started), flush=True)


if __name__ == "__main__":
    main()
