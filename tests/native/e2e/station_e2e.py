"""The native station end to end, as a screen reader and an operator's finger see it.

Runs inside an X server and a D-Bus session (run_station_e2e.sh). Starts morvenkast_webview
with no runtime selector, which must start morvenkast-native beside it; reads the window
through AT-SPI, presses a navigation entry with xdotool at the position AT-SPI reports, checks
the picture the snapshot switch writes, stops the station with SIGTERM and runs the self-test.
"""

import os
import subprocess

from station_session import (BUILD, DEADLINE, WORK, accessible_items, fail, find_label,
                             png_size_and_colours, run_webview, selector_log, start_station,
                             station_app, station_env, stop_station, tap, wait_for,
                             webview_output)


def main():
    shot = os.path.join(WORK, "shots", "station.png")
    pid, path = start_station(MORVENKAST_NATIVE_SNAPSHOT_PATH=shot)
    if not path.endswith("morvenkast-native"):
        fail("the web view did not start the native station by default:\n" + selector_log())

    try:
        # A screen reader finds the rail's captions at their places on screen.
        for caption in ("Весовая станция", "Товары", "Выйти", "Morvenkast"):
            wait_for("label " + caption, lambda c=caption: find_label(c))
        roles = {role for role, _, _, _ in accessible_items(station_app(), [])}
        if "label" not in roles:
            fail("no label roles in " + str(roles))

        # An operator's tap where the screen reader reports "Товары" opens the catalogue.
        x, y = find_label("Товары")
        tap(x, y)
        wait_for("the catalogue page", lambda: find_label("Каталог товаров"))

        # The snapshot switch writes the window's picture 5 s after the start.
        wait_for("the snapshot", lambda: os.path.exists(shot))
        width, height, colours = png_size_and_colours(shot)
        if (width, height) != (1366, 768):
            fail("snapshot is %dx%d" % (width, height))
        if colours < 8:
            fail("snapshot looks blank (%d byte values)" % colours)
    finally:
        stop_station(pid)

    # The self-test, started the same way, ends with 0 while the web view still watches it.
    tested = run_webview(MORVENKAST_NATIVE_SELF_TEST="1")
    if tested != 0:
        fail("self-test through the web view ended with %d: %s" % (tested, webview_output()))
    # The web view looks once, 750 ms after the start; a slower self-test is still running
    # then, so its exit code is taken from a direct run.
    if "native sidecar completed during startup with exit=0" not in selector_log():
        own = subprocess.run([os.path.join(BUILD, "webview", "morvenkast-native")],
                             env=station_env(MORVENKAST_NATIVE_SELF_TEST="1"),
                             timeout=DEADLINE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
        if own.returncode != 0:
            fail("self-test ended with %d: %s" % (own.returncode, own.stderr))
    print("native station end to end: ok", flush=True)


if __name__ == "__main__":
    main()
