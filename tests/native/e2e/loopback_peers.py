"""The station's network peers in the end-to-end checks: TCP listeners on 127.0.0.1 that serve
each connection on a thread of their own, a raw label printer that keeps what it receives and
one that stalls. A check's scale is a peer whose serve() writes the weight lines its protocol
speaks."""

import socket
import threading


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class LoopbackPeer:
    """A TCP listener on 127.0.0.1 (on `port`, or any free one); serve(conn) runs once per
    connection, which it counts."""

    def __init__(self, port=0, receive_buffer=None):
        self.connections = 0
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        if receive_buffer:
            # Set before listen() so that accepted connections inherit it with their window.
            self.server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.server.bind(("127.0.0.1", port))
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

    def __init__(self, port=0):
        self.data = bytearray()
        self.lock = threading.Lock()
        super().__init__(port)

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


class StallingPrinter(LoopbackPeer):
    """A raw TCP printer stuck mid-job: it takes every connection and reads nothing, so a job
    larger than the socket buffers blocks its sender, until recover(). Connections made after
    that are read to their end like a working printer's; the stalled ones stay unread."""

    def __init__(self, port=0):
        self.stalled = []
        self.jobs = []
        self.lock = threading.Lock()
        self.working = threading.Event()
        super().__init__(port, receive_buffer=4096)

    def serve(self, conn):
        if not self.working.is_set():
            with self.lock:
                self.stalled.append(conn)  # held open and unread
            return
        received = bytearray()
        with conn:
            while True:
                chunk = conn.recv(1 << 20)
                if not chunk:
                    break
                received += chunk
        with self.lock:
            self.jobs.append(bytes(received))

    def recover(self):
        self.working.set()

    def stalled_connections(self):
        with self.lock:
            return len(self.stalled)

    def received_jobs(self):
        """The bytes of each connection read since recover() and closed by the sender."""
        with self.lock:
            return list(self.jobs)
