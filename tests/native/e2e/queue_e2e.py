"""The print queue screen end to end: two label jobs wait in the station's durable queue for a
printer that refuses connections; the station tries them itself at start and the queue page
shows them as needing attention. Once the printer listens, the operator's retry (after the
confirmation that warns of a possible duplicate) prints the job exactly once; the other job is
cancelled, again only after the question, and nothing more reaches the printer.

Runs inside an X server and a D-Bus session (run_station_e2e.sh).
"""

import os
import socket
import subprocess
import threading

from loopback_peers import free_port
from station_session import (BUILD, DEADLINE, WORK, accessible_items, fail, find_label,
                             start_station, station_app, station_env, stop_station, tap, try_wait,
                             wait_for)

SEED = os.path.join(BUILD, "tests", "native", "queue", "queue_seed")


class Printer:
    """A raw TCP label printer that records the bytes of every connection."""

    def __init__(self, port):
        self.connections = []
        self.lock = threading.Lock()
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", port))
        self.server.listen(8)
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            with self.lock:
                self.connections.append(b"")
                index = len(self.connections) - 1
            threading.Thread(target=self.read, args=(conn, index), daemon=True).start()

    def read(self, conn, index):
        with conn:
            while True:
                data = conn.recv(65536)
                if not data:
                    return
                with self.lock:
                    self.connections[index] += data

    def received(self):
        with self.lock:
            return list(self.connections)


def items(role=None, predicate=lambda name: True):
    app = station_app()
    if app is None:
        return []
    return [(name, x, y) for r, name, x, y in accessible_items(app, [])
            if (role is None or r == role) and predicate(name)]


def label_starting(prefix):
    found = items("label", lambda name: name.startswith(prefix))
    return found[0] if found else None


def row_button(short_id, caption):
    """The button of that caption in the row whose id line starts with #short_id: the first
    such button below the id line."""
    line = label_starting("#" + short_id)
    if not line:
        return None
    below = [(y, x) for name, x, y in items("push button", lambda n: n == caption) if y > line[2]]
    if not below:
        return None
    y, x = min(below)
    return (x, y)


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


def main():
    port = free_port()
    seeded = subprocess.run([SEED, os.path.join(WORK, "data"), str(port), "2"],
                            env=station_env(), capture_output=True, text=True, timeout=DEADLINE)
    if seeded.returncode != 0:
        fail("seeding the queue failed: " + seeded.stderr)
    first, second = seeded.stdout.split()
    first_short, second_short = first[:8], second[:8]

    pid, _ = start_station(MORVENKAST_NATIVE_START_PAGE="queue")

    try:
        # The station delivered both jobs at start into a closed port: both need attention.
        wait_for("the queue status", lambda: label_starting("2 заданий · обновлено"))
        wait_for("two jobs needing attention",
                 lambda: find_label("Требуют решения · 2") and
                 len(items("label", lambda n: n == "НЕЯСНО")) == 2)

        # Each failed delivery at start was also reported in the attention dialog.
        dismiss_alerts()

        printer = Printer(port)
        # Retry the first job. A retry right after the failure meets the worker's short
        # fail-fast hold and is refused with an alert; the operator then simply retries again.
        for attempt in range(20):
            tap_until("the retry button", lambda: row_button(first_short, "Повторить"),
                      lambda: find_label("Повторить печать?"))
            warning = ("Принтер мог уже принять задание #%s. Повтор может создать дубликат "
                       "этикетки." % first_short)
            if not find_label(warning):
                fail("the retry of an uncertain job does not warn of a duplicate")
            if printer.received():
                fail("something printed before the retry was confirmed")
            tap_label("ПОВТОРИТЬ")
            outcome = wait_for("the retry's outcome",
                               lambda: ("printed" if find_label("ПРИНЯТО") else None) or
                               ("alert" if find_label("Внимание") else None))
            if outcome == "printed":
                break
            dismiss_alerts()
        else:
            fail("the retry never printed")

        wait_for("the label at the printer", lambda: printer.received() and
                 b"^FDE2E-1^FS" in printer.received()[0])

        # Cancel the second job: the question comes first and changes nothing by itself.
        tap_until("the cancel button", lambda: row_button(second_short, "Отменить"),
                  lambda: find_label("Отменить задание?"))
        if not find_label("Задание #%s будет удалено из активной очереди." % second_short):
            fail("the cancel question does not name the job")
        if not find_label("НЕЯСНО"):
            fail("the job changed before the cancel was confirmed")
        tap_label("ОТМЕНИТЬ")
        wait_for("the cancelled job", lambda: find_label("ОТМЕНЕНО"))

        received = printer.received()
        if len(received) != 1 or received[0].count(b"^XA") != 1:
            fail("the printer received %r, expected the one retried label" % received)
    finally:
        stop_station(pid)


if __name__ == "__main__":
    main()
