"""The station's network peers in the end-to-end checks: TCP listeners on 127.0.0.1 that serve
each connection on a thread of their own, and a raw label printer that keeps what it receives.
A check's scale is a peer whose serve() writes the weight lines its protocol speaks."""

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
    """A raw TCP label printer that keeps every byte it receives."""

    def __init__(self):
        self.data = bytearray()
        self.lock = threading.Lock()
        super().__init__()

    def serve(self, conn):
        while True:
            chunk = conn.recv(65536)
            if not chunk:
                conn.close()
                return
            with self.lock:
                self.data += chunk

    def received(self):
        with self.lock:
            return bytes(self.data)

    def labels(self):
        """The ZPL labels received so far."""
        return self.received().count(b"^XZ")
