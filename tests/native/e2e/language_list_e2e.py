"""The README's list of what follows the station's language and what stays Russian, against an
English station.

The station starts in English (`language` in printer-config.json) on its operator login: the
login shows its English words, and past it the weighing screen's buttons and the rail's screen
entries show their Russian ones. The README must name each part where the station shows it: the
login, the toasts, the Внимание dialog and the print queue's confirmation (their texts have an
English form in the window's text table) among what follows the language, never among what stays
Russian; the rail, the weighing screen, the station settings page and the progress and status
lines (still fixed Russian in the station's sources) among what stays Russian.

The station runs on the demonstration's data, and says so: its login names the demo's operator
in English, as the web page does, and past it the rail says the station is in demo mode; the
scales page names the demo's simulator in English, connected.
"""

import json
import os
import re
import signal

from station_session import WORK, fail, find_label, seed_demo_data, selector_log, \
    start_station, tap, ui_text_rows, wait_for

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
DATA = os.path.join(WORK, "data")

# A part the README names, and a Russian text the English station shows of it.
SHOWN_RUSSIAN = [
    ("the rail's screen entries", "Весовая станция"),
    ("the rest of the weighing screen", "ПЕЧАТЬ ЭТИКЕТКИ"),
    ("the session statistics", "СТАТИСТИКА СЕССИИ"),
]
# A part the README names as staying Russian, a source of the station and a Russian text fixed
# in it (the walk does not open these).
FIXED_RUSSIAN = [
    ("the station settings page (РАБОЧАЯ СТАНЦИЯ)",
     "native/weighing/device_settings/StationSettingsScreen.qml", '"РАБОЧАЯ СТАНЦИЯ"'),
    ("the settings pages' progress lines",
     "native/native_runtime/device_settings/handlers.cpp", 'u"Чтение конфигурации и COM-портов…"'),
    ("the update screen's status lines",
     "native/native_runtime/update/handlers.cpp", 'u"Проверка канала обновлений…"'),
]
# A part the README names as following the language, and its row of the window's text table.
FOLLOWING = [
    ("the operator login", "login_title_text"),
    ("toasts", "success_label_accepted_text"),
    ("the Внимание attention dialog", "alert_title_text"),
    ("the print queue's confirmation", "queue_confirm_retry_title_text"),
    ("the on-screen keyboard", "keyboard_space_text"),
]


def readme_item(opening):
    """The README's list item that begins with `opening`, as one line."""
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        text = f.read()
    found = re.search(r"^- " + re.escape(opening) + r"(.*?)(?=^- |^\s*$)", text, re.S | re.M)
    if not found:
        fail("the README has no item beginning %r" % opening)
    return " ".join(found.group(1).split())


def english(name):
    """The English form of a text table row, failing when it has none of its own."""
    for columns in ui_text_rows(5):
        if columns[0] == name:
            if columns[2] == columns[1] or re.search("[А-Яа-яЁё]", columns[2]):
                fail("the text %s has no English form: %r" % (name, columns[2]))
            return columns[2]
    fail("the window's text table has no row %s" % name)


def seed_operators():
    """The demo data (with its operators, so the login shows) through the web view's own
    command."""
    answer = seed_demo_data("seed.out")
    if not answer.get("ok") or not answer["value"].get("success"):
        fail("seeding the demo data failed: %s" % answer)


STOPPED = "standalone native runtime stopped cleanly"


def stop(pid):
    """SIGTERM, then this run's own report of a clean stop (an earlier run left one too)."""
    before = selector_log().count(STOPPED)
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    wait_for("a clean stop", lambda: selector_log().count(STOPPED) > before)


def main():
    stays = readme_item("These stay Russian:")
    follows = readme_item("These follow it:")
    for part, _ in FOLLOWING:
        if part in stays:
            fail("the README says %s stays Russian: %s" % (part, stays))
        if part not in follows:
            fail("the README does not say %s follows the language: %s" % (part, follows))
    for part, *_ in SHOWN_RUSSIAN + FIXED_RUSSIAN:
        if part not in stays:
            fail("the README does not say %s stays Russian: %s" % (part, stays))
    for part, source, text in FIXED_RUSSIAN:
        with open(os.path.join(ROOT, source), encoding="utf-8") as f:
            if text not in f.read():
                fail("%s no longer holds %s: does %s still stay Russian?" % (source, text, part))

    seed_operators()
    # The demo's own settings with the English language.
    config_path = os.path.join(DATA, "printer-config.json")
    config = {}
    if os.path.exists(config_path):
        with open(config_path, encoding="utf-8") as f:
            config = json.load(f)
    config["language"] = "en"
    with open(config_path, "w", encoding="utf-8") as f:
        json.dump(config, f)
    # The login in English; the login covers the screen, so the screen is seen in a second run
    # past it.
    pid, _ = start_station(MORVENKAST_NATIVE_SKIP_OPERATOR_PROMPT=None)
    try:
        title = english("login_title_text")
        wait_for("the English login (%s)" % title, lambda: find_label(title))
        demo_operator = english("demo_operator_name_text")
        wait_for("the demo's operator named in English (%s)" % demo_operator,
                 lambda: find_label(demo_operator))
    finally:
        stop(pid)
    pid, _ = start_station()
    try:
        for part, text in SHOWN_RUSSIAN:
            wait_for("%s in Russian (%s)" % (part, text), lambda: find_label(text))
        demo = english("rail_demo_caption")
        wait_for("the rail saying the demo (%s)" % demo, lambda: find_label(demo))
        # The scales page names the demo's simulator in English, and its state as it is.
        tap(*wait_for("the settings entry", lambda: find_label("Настройки")))
        tap(*wait_for("the scales tab", lambda: find_label(english("settings_tab_scales"))))
        summary = english("scale_connected_caption") + " · " + english("scale_simulator_caption")
        wait_for("the scale's summary (%s)" % summary, lambda: find_label(summary))
    finally:
        stop(pid)
    print("PASSED", flush=True)


if __name__ == "__main__":
    main()
