"""The station's network peers in the end-to-end checks: TCP listeners on 127.0.0.1 that serve
each connection on a thread of their own, a raw label printer that keeps what it receives, and
the station server's side of the station's ingress listener. A check's scale is a peer whose
serve() writes the weight lines its protocol speaks."""

import http.client
import json
import socket
import threading


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class LoopbackPeer:
    """A TCP listener on 127.0.0.1; serve(conn) runs once per connection, which it counts."""

    def __init__(self):
        self.connections = 0
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(8)
        self.port = self.server.getsockname()[1]
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            conn, _ = self.server.accept()
            self.connections += 1
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()


class LoopbackPrinter(LoopbackPeer):
    """A raw TCP label printer that keeps every byte it receives and, as a ZPL printer does,
    answers each host-status query ("~HS") with its three status frames: idle and ready."""

    STATUS_QUERY = b"~HS"
    READY_STATUS = (b"\x02030,0,0,0000,000,0,0,0,000,0,0,0\x03\r\n"
                    b"\x02000,0,0,0,0,2,4,0,00000000,1,000\x03\r\n"
                    b"\x021234,0\x03\r\n")

    def __init__(self):
        self.data = bytearray()
        self.lock = threading.Lock()
        super().__init__()

    def serve(self, conn):
        received, answered = bytearray(), 0
        try:
            while True:
                chunk = conn.recv(65536)
                if not chunk:
                    return
                with self.lock:
                    self.data += chunk
                received += chunk
                queries = received.count(self.STATUS_QUERY)
                for _ in range(queries - answered):
                    conn.sendall(self.READY_STATUS)
                answered = queries
        except OSError:
            return
        finally:
            conn.close()

    def received(self):
        with self.lock:
            return bytes(self.data)

    def labels(self):
        """The ZPL labels received so far."""
        return self.received().count(b"^XZ")


class StationServer:
    """The station server as the station's ingress listener sees it: JSON documents POSTed to
    127.0.0.1 at the port the check gave the station (MORVENKAST_INGRESS_PORT)."""

    def __init__(self):
        self.port = free_port()

    def post(self, path, document):
        """(HTTP status, decoded JSON answer), or None while nothing listens at the port."""
        body = json.dumps(document, ensure_ascii=False).encode()
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            conn.request("POST", path, body, {"Content-Type": "application/json"})
            reply = conn.getresponse()
            return reply.status, json.loads(reply.read() or b"null")
        except ConnectionRefusedError:
            return None
        finally:
            conn.close()
