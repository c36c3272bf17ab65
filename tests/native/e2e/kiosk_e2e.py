"""The kiosk: the station started full screen on an X server without any window manager, as a
kiosk started with xinit runs it. Whatever the panel's size, the window covers the whole screen
and the weighing screen's print, reprint, box, delete and pallet buttons lie on it.

run_station_e2e.sh gives the X screen its size; the test reads it back, so one script checks
every size the test list names.
"""

from station_session import (DEADLINE, fail, item_boxes, screen_size, start_station,
                             station_app, stop_station, try_wait, wait_for)

BUTTONS = ("ПЕЧАТЬ ЭТИКЕТКИ", "ПОВТОР", "КОРОБ", "УДАЛИТЬ", "ПАЛЛЕТНЫЙ ЛИСТ")


def boxes():
    app = station_app()
    return item_boxes(app, []) if app is not None else []


def window_box():
    for role, _, x, y, w, h in boxes():
        if role in ("frame", "window"):
            return (x, y, w, h)
    return None


def main():
    width, height = screen_size()
    # No window size switches and not windowed: the station as the kiosk starts it.
    pid, _ = start_station(MORVENKAST_NATIVE_WINDOWED=None, MORVENKAST_NATIVE_WINDOW_WIDTH=None,
                           MORVENKAST_NATIVE_WINDOW_HEIGHT=None, MORVENKAST_NATIVE_UI_ONLY="1")
    try:
        screen = (0, 0, width, height)
        if not try_wait(lambda: window_box() == screen, DEADLINE):
            fail("the window does not cover the %dx%d screen: it lies at %s" %
                 (width, height, window_box()))
        wait_for("the weighing screen's buttons",
                 lambda: all(any(role == "push button" and name == caption
                                 for role, name, *_ in boxes()) for caption in BUTTONS))
        for caption in BUTTONS:
            found = [(x, y, w, h) for role, name, x, y, w, h in boxes()
                     if role == "push button" and name == caption]
            x, y, w, h = found[0]
            if w <= 0 or h <= 0 or x < 0 or y < 0 or x + w > width or y + h > height:
                fail("%s lies at %d,%d %dx%d, off the %dx%d screen" %
                     (caption, x, y, w, h, width, height))
    finally:
        stop_station(pid)
    print("kiosk %dx%d end to end: ok" % (width, height), flush=True)


if __name__ == "__main__":
    main()
