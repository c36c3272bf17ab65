"""The scale, station and server settings end to end, in one station run.

A TCP scale on 127.0.0.1 sends a frame every 50 ms to whoever connects; a CAS scale answers
polls on the far end of a socat pseudo-terminal pair; a small station server answers the ping.
The station opens on its scale page (start-page switch): the scale check shows the scale's
reading, a save writes "scale-config.json" and restarts the scale worker (the scale sees a new
connection), unsaved edits are guarded on reload ("stay" keeps them, "discard" drops them) and
kept across a tab switch. Then the scale moves to the serial port an earlier set-up left in the
file: the check reads the serial scale, the save stores it and the weighing screen shows the
weights it sends. On the station page a typed server address is saved and checked against the
station server.
"""

import http.server
import json
import os
import subprocess
import threading
import time
import urllib.parse

from loopback_peers import LoopbackPeer
from serial_peers import CasScale, PtyPair
from station_session import (WORK, accessible_items, fail, start_station, station_app, stop_station,
                             tap, wait_for)

DATA = os.path.join(WORK, "data")


class TcpScale(LoopbackPeer):
    """A network scale: every connection gets a weight line every 50 ms until it closes."""

    def serve(self, conn):
        try:
            while True:
                conn.sendall(b"ST,GS,  1.234 kg\r\n")
                time.sleep(0.05)
        except OSError:
            conn.close()


class StationServer(http.server.BaseHTTPRequestHandler):
    pings = []

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        if url.path != "/api/v1/stations/ping/":
            self.send_error(404)
            return
        StationServer.pings.append(urllib.parse.parse_qs(url.query))
        body = json.dumps({"status": "online", "server_version": "2.1.0"}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def items(role=None):
    app = station_app()
    if app is None:
        return []
    return accessible_items(app, [], None if role is None else (role,))


def find(name, role=None, prefix=False):
    for r, n, x, y in items(role):
        if n == name or (prefix and n.startswith(name)):
            return (x, y)
    return None


def find_ending(suffix, role=None):
    """An item whose name ends with `suffix` (a choice row is named "title: value")."""
    for r, n, x, y in items(role):
        if n.endswith(suffix):
            return (x, y)
    return None


def press(name, role=None):
    tap(*wait_for("'%s' on screen" % name, lambda: find(name, role)))


def press_ending(suffix, role=None):
    tap(*wait_for("an item ending '%s' on screen" % suffix, lambda: find_ending(suffix, role)))


def label_starting(text):
    return wait_for("a label starting '%s'" % text, lambda: find(text, "label", prefix=True))


def read_json(name):
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        return json.load(f)


def main():
    scale = TcpScale()
    pair = PtyPair(WORK)
    serial_scale = CasScale(pair)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), StationServer)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    os.makedirs(DATA, exist_ok=True)
    with open(os.path.join(DATA, "identity.json"), "w", encoding="utf-8") as f:
        json.dump({"station_uuid": "e2e-uuid", "station_number": "5",
                   "station_name": "Линия E2E"}, f)
    with open(os.path.join(DATA, "scale-config.json"), "w", encoding="utf-8") as f:
        # The serial port of an earlier set-up stays in the file beside the network scale.
        json.dump({"type": "tcp", "protocolId": "generic", "host": "127.0.0.1",
                   "port": scale.port, "path": pair.station_end, "baudRate": 9600,
                   "pollingInterval": 250, "stabilityCount": 4}, f)

    pid, _ = start_station(MORVENKAST_NATIVE_START_PAGE="scales")
    try:
        # The scale page loads the stored TCP scale; the worker connects to it.
        label_starting("Список COM-портов обновлён")
        wait_for("the scale worker's connection", lambda: scale.connections >= 1)

        # The check reads a real frame from the scale.
        press("ПРОВЕРИТЬ ВЕСЫ")
        label_starting("Протокол подтверждён · Получен кадр Generic Text: 1.234 kg")

        # A preset edits the form; the save writes the file and restarts the worker.
        press("Стабильность")
        press("ТОЧНО · ~2.5 s")
        wait_for("the unsaved-changes note", lambda: find("Есть несохранённые изменения", "label"))
        before = scale.connections
        press("СОХРАНИТЬ")
        wait_for("the saved file", lambda: read_json("scale-config.json").get("pollingInterval") == 500)
        wait_for("a restarted scale worker", lambda: scale.connections > before)
        if read_json("scale-config.json").get("host") != "127.0.0.1":
            fail("the save lost the scale's address: %s" % read_json("scale-config.json"))

        # Unsaved edits: a reload asks first; "stay" keeps them.
        press("БЫСТРО · ~450 ms")
        wait_for("the unsaved-changes note", lambda: find("Есть несохранённые изменения", "label"))
        press("ОБНОВИТЬ")
        press("Остаться")
        wait_for("the dialog to close", lambda: not find("Сбросить изменения?", "label"))
        if not find("Есть несохранённые изменения", "label"):
            fail("'stay' dropped the edits")
        # Another tab and back keeps them without asking.
        press("Диагностика")
        wait_for("the diagnostics page", lambda: find("Проверить все"))
        press("Весы")
        wait_for("the scale page with the edits",
                 lambda: find("Есть несохранённые изменения", "label"))
        # "Discard" drops them and reloads the stored settings.
        press("ОБНОВИТЬ")
        press("Сбросить и продолжить")
        wait_for("the edits dropped",
                 lambda: not find("Есть несохранённые изменения", "label")
                 and find("Список COM-портов обновлён", "label", prefix=True))
        if read_json("scale-config.json").get("pollingInterval") != 500:
            fail("discarding changed the stored settings")

        # The serial scale: the COM port kind shows the remembered port; CAS from the picker.
        press("Подключение")
        press("COM-ПОРТ")
        wait_for("the remembered COM port", lambda: find("COM-порт: " + pair.station_end))
        press(": Generic Text")
        press_ending(": CAS (Simple/PDS)")
        wait_for("the CAS protocol in the form", lambda: find(": CAS (Simple/PDS)"))
        # The check polls the serial scale and shows the frame it answered.
        serial_scale.weight = "2.500"
        press("ПРОВЕРИТЬ ВЕСЫ")
        label_starting("Протокол подтверждён · Получен кадр CAS (Simple/PDS): 2.500 kg")
        # The save stores the serial scale and the worker polls it from then on.
        press("СОХРАНИТЬ")
        wait_for("the serial scale saved",
                 lambda: read_json("scale-config.json").get("type") == "serial")
        stored = read_json("scale-config.json")
        if (stored.get("path"), stored.get("protocolId"), stored.get("baudRate")) != (
                pair.station_end, "cas_simple", 9600):
            fail("stored serial scale: %s" % stored)
        polls = serial_scale.polls
        wait_for("the worker polling the serial scale", lambda: serial_scale.polls > polls)

        # The station page: the typed server address is saved and checked.
        press("РАБОЧАЯ СТАНЦИЯ")
        field = wait_for("the server address field",
                         lambda: find("192.168.1.10:8000 или https://server.local"))
        tap(*field)
        address = "127.0.0.1:%d" % server.server_address[1]
        subprocess.run(["xdotool", "type", "--delay", "20", address], check=True)
        press("СОХРАНИТЬ")
        label_starting("Связь установлена · проверено ")
        wait_for("the ready server", lambda: find("СЕРВЕР ГОТОВ", "label"))
        stored = read_json("printer-config.json").get("serverIp")
        if stored != address:
            fail("serverIp stored as %r" % stored)
        if not any(p.get("station_uuid") == ["e2e-uuid"] for p in StationServer.pings):
            fail("the station server saw no ping of this station: %s" % StationServer.pings)

        # The weighing screen's weight follows the serial scale.
        press("Весовая станция")
        wait_for("the serial scale's weight on the weighing screen",
                 lambda: find("2.500", "label"))
        serial_scale.weight = "3.750"
        wait_for("the new weight on the weighing screen", lambda: find("3.750", "label"))
    finally:
        stop_station(pid)
        server.shutdown()
        pair.close()


main()
