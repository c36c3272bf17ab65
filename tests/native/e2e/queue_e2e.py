"""The print queue screen end to end, with printers that refuse, stall and accept.

Three label jobs wait in the station's durable queue, two small ones for one printer and a
large one for another; both refuse connections when the station delivers the jobs at start, so
all three failed (not one byte left the station) and need attention. The large job's printer then stalls: it takes the connection and
reads nothing. Retried after the confirmation, the job shows as being sent until the station's
write gives up, then as uncertain with the part that went out. A fourth job, queued by another
program while the station runs, appears through the page's own re-reading with nothing pressed.
The operator cancels that queued job and one refused job, each only after the question, and
once the printers accept, retries the other two after the confirmation, which warns of a
possible duplicate only for the job that may have reached its printer: each prints exactly once,
and nothing else reaches either printer.

Runs inside an X server and a D-Bus session (run_station_e2e.sh).
"""

import os
import socket
import subprocess

from loopback_peers import LoopbackPrinter, StallingPrinter
from station_session import (BUILD, DEADLINE, TEXT_ROLES, WORK, accessible_items, fail,
                             find_label, start_station, station_app, station_env, stop_station,
                             tap, try_wait, wait_for)

SEED = os.path.join(BUILD, "tests", "native", "queue", "queue_seed")
# The largest job a printer takes, and far more than the socket buffers between the station and
# a printer that reads nothing can hold, so the station's write stalls.
STALLED_BYTES = 16 * 1024 * 1024
STATE_CAPTIONS = ("ОЖИДАЕТ", "РЕНДЕРИНГ", "ОТПРАВКА", "ПРИНЯТО", "НЕЯСНО", "ОШИБКА", "ОТМЕНЕНО",
                  "НЕИЗВЕСТНО")


def seed(*jobs):
    """Registers queued jobs ("port:label[:bytes]") in the station's data folder; their ids."""
    seeded = subprocess.run([SEED, os.path.join(WORK, "data")] + list(jobs), env=station_env(),
                            capture_output=True, text=True, timeout=DEADLINE)
    if seeded.returncode != 0:
        fail("seeding the queue failed: " + seeded.stderr)
    return seeded.stdout.split()


def items(role=None, predicate=lambda name: True):
    app = station_app()
    if app is None:
        return []
    return [(name, x, y) for _, name, x, y in
            accessible_items(app, [], None if role is None else (role,)) if predicate(name)]


def label_starting(prefix):
    found = items("label", lambda name: name.startswith(prefix))
    return found[0] if found else None


def row_span(short_id, shown):
    """The vertical span of the row whose reference line starts with #short_id: from that line
    down to the next row's reference line (a row's pill sits above its reference line, its error
    line and buttons below it)."""
    lines = sorted((y, name[1:9]) for name, _, y in shown
                   if name.startswith("#") and " · " in name)
    for i, (y, short) in enumerate(lines):
        if short == short_id:
            above = lines[i - 1][0] if i > 0 else -1
            below = lines[i + 1][0] if i + 1 < len(lines) else float("inf")
            return above, y, below
    return None


def row_state(short_id):
    """The state pill of that row: the caption between the row above and its reference line."""
    shown = items("label")
    span = row_span(short_id, shown)
    if not span:
        return None
    above, line, _ = span
    pills = [(y, name) for name, _, y in shown if name in STATE_CAPTIONS and above < y < line]
    return max(pills)[1] if pills else None


def row_label(short_id, prefix):
    """The text of that row below its reference line (its error line) that starts with
    `prefix`, if it shows one."""
    shown = items("label")
    span = row_span(short_id, shown)
    if not span:
        return None
    _, line, below = span
    found = [name for name, _, y in shown if line < y < below and name.startswith(prefix)]
    return found[0] if found else None


def row_button(short_id, caption):
    span = row_span(short_id, items("label"))
    if not span:
        return None
    _, line, below = span
    buttons = [(y, x) for name, x, y in items("push button", lambda n: n == caption)
               if line < y < below]
    if not buttons:
        return None
    y, x = min(buttons)
    return (x, y)


def row_view(short_id):
    """The state pill and the captions of the push buttons of that row, read in one look at the
    window: a state that lasts only seconds may be over by the next look."""
    app = station_app()
    if app is None:
        return None
    shown = accessible_items(app, [], TEXT_ROLES)
    span = row_span(short_id, [(name, x, y) for role, name, x, y in shown if role == "label"])
    if not span:
        return None
    above, line, below = span
    pills = [(y, name) for role, name, _, y in shown
             if role == "label" and name in STATE_CAPTIONS and above < y < line]
    buttons = {name for role, name, _, y in shown if role == "push button" and line < y < below}
    return (max(pills)[1] if pills else None), buttons


def tap_until(what, target, done):
    """Taps where `target` says until `done` holds. The page re-reads the queue every 2 s and
    its buttons take no tap for the moment a read runs, so a tap may need repeating."""
    for _ in range(10):
        tap(*wait_for(what, target))
        if try_wait(done, 5):
            return
    fail("tapping %s never took effect; on screen: %r" % (what, items()))


def tap_label(text):
    x, y = wait_for("label " + text, lambda: find_label(text))
    tap(x, y)


def dismiss_alerts():
    while find_label("Внимание"):
        tap_label("ПОНЯТНО")
        try_wait(lambda: not find_label("Внимание"), 5)


def beneath_alerts(probe):
    """The probe, read once no attention dialog covers the page: what a dialog covers is not
    read, and each failed delivery is told in one, which is closed first."""
    def look():
        if find_label("Внимание"):
            dismiss_alerts()
            return None
        return probe()
    return look


def show_group(caption, states):
    """Chooses the group of that caption; done once only rows in `states` show."""
    def group_button():
        found = items("push button", lambda n: n == caption)
        return found[0][1:] if found else None

    def only_group():
        pills = {name for name, _, _ in items("label", lambda n: n in STATE_CAPTIONS)}
        return pills and pills <= set(states)

    tap_until("the group " + caption, group_button, only_group)


def wait_state(short_id, caption):
    wait_for("job #%s %s" % (short_id, caption), lambda: row_state(short_id) == caption)


def group_shows(caption):
    return bool(items("push button", lambda n: n == caption))


def cancel(short_id, state_before, done):
    """Cancels the job through the question, which by itself changes nothing."""
    tap_until("the cancel button of #" + short_id, lambda: row_button(short_id, "Отменить"),
              lambda: find_label("Отменить задание?"))
    if not find_label("Задание «Этикетка #%s» будет удалено из активной очереди." % short_id):
        fail("the cancel question does not name job #" + short_id)
    # The question covers the row, which is read once it is put aside; then asked again.
    tap_label("НАЗАД")
    wait_for("the cancel question put aside", lambda: not find_label("Отменить задание?"))
    # What the question covered comes back to the window's readers a moment after it closed.
    shown = wait_for("job #%s shown again" % short_id, lambda: row_state(short_id))
    if shown != state_before:
        fail("job #%s changed before the cancel was confirmed: %s" % (short_id, shown))
    tap_until("the cancel button of #" + short_id, lambda: row_button(short_id, "Отменить"),
              lambda: find_label("Отменить задание?"))
    tap_label("ОТМЕНИТЬ")
    wait_for("job #%s cancelled" % short_id, done)


def retry(short_id, sends, done, uncertain=True):
    """Retries a job: nothing is sent until the confirmation is confirmed, and it warns of a
    duplicate for an uncertain job only. `sends` counts what the job's printer has received."""
    before = sends()
    tap_until("the retry button of #" + short_id, lambda: row_button(short_id, "Повторить"),
              lambda: find_label("Повторить печать?"))
    warning = ("Принтер мог уже принять задание «Этикетка #%s». Повтор может создать дубликат "
               "этикетки." % short_id)
    if bool(find_label(warning)) != uncertain:
        fail("the retry of %s job #%s %s of a duplicate"
             % ("uncertain" if uncertain else "failed", short_id,
                "does not warn" if uncertain else "warns"))
    if sends() != before:
        fail("job #%s was sent again before the retry was confirmed" % short_id)
    tap_label("ПОВТОРИТЬ")
    wait_for("job #%s accepted" % short_id, done)


def reserve_port():
    """A port bound but not listening: connections to it are refused, and no other program's
    listener can be given it until the socket closes. A port merely found free could be taken by
    a test running beside this one, whose printer would then accept the jobs meant to fail. The
    printers below bind it beside the reservation (both reuse the address), which then closes."""
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    return s


def main():
    refusing_reserved, stalling_reserved = reserve_port(), reserve_port()
    refusing_port = refusing_reserved.getsockname()[1]
    stalling_port = stalling_reserved.getsockname()[1]
    first, second, stalled = seed("%d:E2E-1" % refusing_port, "%d:E2E-2" % refusing_port,
                                  "%d:E2E-STALLED:%d" % (stalling_port, STALLED_BYTES))
    first_short, second_short, stalled_short = first[:8], second[:8], stalled[:8]

    # No fail-fast hold: a retry right after a failure goes to the printer at once.
    # A window tall enough for the three cards with their reason lines: the walk reads rows,
    # it does not scroll the list.
    pid, _ = start_station(MORVENKAST_NATIVE_START_PAGE="queue",
                           MORVENKAST_PRINTER_FAIL_FAST_MS="0",
                           MORVENKAST_NATIVE_WINDOW_HEIGHT="1024")

    try:
        # The station delivers the jobs at start into closed ports; the page follows them with
        # nothing on it pressed, and each failed delivery is also reported in the attention
        # dialog, which is closed to read the page beneath.
        wait_for("the queue status",
                 beneath_alerts(lambda: label_starting("3 задания · обновлено")))
        for short in (first_short, second_short, stalled_short):
            wait_for("the row %s in ОШИБКА" % short,
                     beneath_alerts(lambda s=short: row_state(s) == "ОШИБКА"))
        wait_for("three jobs needing attention",
                 beneath_alerts(lambda: find_label("Требуют решения · 3")))
        dismiss_alerts()

        # The large job's printer now takes connections but reads nothing. The retry sends only
        # once confirmed; the row then shows the job being sent for as long as the station's
        # writes wait on the printer. A write that moves nothing for 3 s ends the send: part of
        # the job went out, so it is uncertain again and the station will not replay it itself.
        stalling = StallingPrinter(stalling_port)
        stalling_reserved.close()
        # The send lasts about 3 s.
        def being_sent():
            view = row_view(stalled_short)
            return bool(view) and view[0] == "ОТПРАВКА"
        retry(stalled_short, stalling.job_connections, being_sent, uncertain=False)
        # One look at the window reads its items one by one: a look that saw the row being sent
        # may have read its buttons before the send began, and one that ends after the send gave
        # up sees the next state's. The row is judged by a look that began once it was being sent
        # and ended while it still was.
        view = row_view(stalled_short)
        if view and view[0] == "ОТПРАВКА" and row_state(stalled_short) == "ОТПРАВКА":
            offered = view[1] & {"Повторить", "Отменить"}
            if offered:
                fail("a job being sent offers %s" % sorted(offered))
        wait_for("the failed retry's alert", lambda: find_label("Внимание"))
        dismiss_alerts()
        wait_state(stalled_short, "НЕЯСНО")
        wait_for("the stalled job's error line",
                 lambda: row_label(stalled_short, "DELIVERY_UNCERTAIN: TCP printer write"))
        if stalling.stalled_connections() != 1 or stalling.received_jobs():
            fail("the stalling printer saw %d connections, expected the one stalled send"
                 % stalling.job_connections())

        # Another program queues a job meanwhile. No event of this station announces it, so
        # only the page's own re-read every 2 s can show it.
        (queued,) = seed("%d:E2E-QUEUED" % stalling_port)
        queued_short = queued[:8]
        wait_for("the job queued by another program",
                 lambda: label_starting("4 задания · обновлено") and
                 row_state(queued_short) == "ОЖИДАЕТ")
        if row_button(queued_short, "Повторить"):
            fail("a queued job offers a retry")

        cancel(queued_short, "ОЖИДАЕТ", lambda: row_state(queued_short) == "ОТМЕНЕНО")
        # The jobs needing attention, without the queued and cancelled rows above them; a job
        # cancelled or accepted there leaves the group.
        show_group("Требуют решения · 3", ("НЕЯСНО", "ОШИБКА"))
        cancel(second_short, "ОШИБКА", lambda: group_shows("Требуют решения · 2"))

        refusing = LoopbackPrinter(refusing_port)
        refusing_reserved.close()
        retry(first_short, refusing.job_connections,
              lambda: group_shows("Принято · 1") and group_shows("Требуют решения · 1"),
              uncertain=False)
        wait_for("the label at the printer", lambda: b"^FDE2E-1^FS" in refusing.received())

        stalling.recover()
        retry(stalled_short, stalling.job_connections,
              lambda: group_shows("Принято · 2") and group_shows("Требуют решения · 0"))
        jobs = wait_for("the stalled job at the recovered printer", stalling.received_jobs)
        if len(jobs) != 1 or len(jobs[0]) != STALLED_BYTES or b"^FDE2E-STALLED^FS" not in jobs[0]:
            fail("the recovered printer received %r, expected the one whole stalled job"
                 % [len(job) for job in jobs])
        show_group("Принято · 2", ("ПРИНЯТО",))
        wait_state(first_short, "ПРИНЯТО")
        wait_state(stalled_short, "ПРИНЯТО")

        if refusing.job_connections() != 1 or refusing.labels() != 1:
            fail("the refusing printer received %r, expected the one retried label"
                 % refusing.received())
        if stalling.job_connections() != 2:
            fail("the stalling printer saw %d connections, expected the stalled send and the "
                 "retry; the cancelled job must never go out" % stalling.job_connections())
    finally:
        stop_station(pid)


if __name__ == "__main__":
    main()
