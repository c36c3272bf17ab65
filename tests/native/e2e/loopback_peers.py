"""The station's network peers in the end-to-end checks: TCP listeners on 127.0.0.1 that serve
each connection on a thread of their own, a raw label printer that keeps what it receives and
one that stalls, a release feed over https, and the station server's side of the station's
ingress listener. A check's scale is a peer whose serve() writes the weight lines its protocol
speaks."""

import http.client
import http.server
import json
import os
import re
import socket
import ssl
import subprocess
import threading


def reserved_port():
    """(port, holder): a port on 127.0.0.1 for the station's ingress listener, held by a socket
    bound to it that never listens. A port found free and let go is the next one the kernel may
    hand to any program on the machine binding port 0 (another station under test, with an
    ingress of its own) before the station binds it; the station would then run without its
    listener, and what the check sends would reach the other station. The listener sets
    SO_REUSEADDR, and so does the holder, so the station may still bind the port while the
    holder lives; keep the holder until the station has stopped."""
    holder = socket.socket()
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    holder.bind(("127.0.0.1", 0))
    return holder.getsockname()[1], holder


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


# The status query a ZPL printer is asked now and then on a connection of its own (the header's
# printer chip, the device check); it is no print data.
STATUS_QUERY = b"~HS\r\n"
# A ZPL label format, from its start command to its end command.
LABEL_FORMAT = re.compile(rb"\^XA.*?\^XZ", re.S)


def print_data(received):
    """What a printer received, without the station's status queries."""
    return received.replace(STATUS_QUERY, b"")


def label_formats(received):
    """The complete ZPL label formats in what a printer received."""
    return LABEL_FORMAT.findall(received)


class LoopbackPrinter(LoopbackPeer):
    """A raw TCP label printer that keeps every byte it receives, connection by connection, and,
    as a ZPL printer does, answers each host-status query ("~HS") with its three status frames:
    idle and ready."""

    READY_STATUS = (b"\x02030,0,0,0000,000,0,0,0,000,0,0,0\x03\r\n"
                    b"\x02000,0,0,0,0,2,4,0,00000000,1,000\x03\r\n"
                    b"\x021234,0\x03\r\n")

    def __init__(self, port=0):
        self.streams = []
        self.lock = threading.Lock()
        super().__init__(port)

    def serve(self, conn):
        received = bytearray()
        with self.lock:
            self.streams.append(received)
        answered = 0
        try:
            while True:
                chunk = conn.recv(65536)
                if not chunk:
                    return
                with self.lock:
                    received += chunk
                    queries = received.count(b"~HS")
                for _ in range(queries - answered):
                    conn.sendall(self.READY_STATUS)
                answered = queries
        except OSError:
            return
        finally:
            conn.close()

    def received(self):
        """Every byte received so far, status queries included."""
        with self.lock:
            return b"".join(bytes(stream) for stream in self.streams)

    def print_data(self):
        """What was sent to be printed: everything but the status queries."""
        return print_data(self.received())

    def labels(self):
        """The number of complete ZPL label formats received so far."""
        return len(label_formats(self.received()))

    def job_connections(self):
        """The connections that carried print data, not only status queries."""
        with self.lock:
            return sum(1 for stream in self.streams if print_data(bytes(stream)))


class ReleaseFeed:
    """A release feed on 127.0.0.1 over https, with a certificate made for this run and trusted
    only by a station whose SSL_CERT_FILE names it (`certificate`). It answers a path from
    `files` (bytes) or `redirects` (a Location for a 302); both may change while it runs."""

    def __init__(self, folder):
        self.files = {}
        self.redirects = {}
        self.certificate = os.path.join(folder, "feed-cert.pem")
        key = os.path.join(folder, "feed-key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", self.certificate],
                       check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        feed = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                location = feed.redirects.get(self.path)
                if location is not None:
                    self.send_response(302)
                    self.send_header("Location", location)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                body = feed.files.get(self.path)
                if body is None:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(self.certificate, key)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        # The handshake runs as each connection is accepted; one that fails (a client that
        # does not trust the certificate) is dropped and the feed goes on serving.
        self.server.socket = tls.wrap_socket(self.server.socket, server_side=True)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, path):
        return "https://127.0.0.1:%d%s" % (self.server.server_address[1], path)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class StationServer:
    """The station server as the station's ingress listener sees it: JSON documents POSTed to
    127.0.0.1 at the port the check gave the station (MORVENKAST_INGRESS_PORT)."""

    def __init__(self):
        self.port, self.holder = reserved_port()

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


class StallingPrinter(LoopbackPeer):
    """A raw TCP printer stuck mid-job: it takes every connection and reads nothing, so a job
    larger than the socket buffers blocks its sender, until recover(). Connections made after
    that are read to their end like a working printer's; the stalled ones stay unread."""

    def __init__(self, port=0):
        self.stalled = []
        self.queries = []
        self.jobs = []
        self.lock = threading.Lock()
        self.working = threading.Event()
        super().__init__(port, receive_buffer=4096)

    def serve(self, conn):
        if not self.working.is_set():
            # The status query the station asks alone before its first label is no send: it is
            # held unread (and unanswered) apart from the stalled sends.
            try:
                first = conn.recv(len(STATUS_QUERY), socket.MSG_PEEK | socket.MSG_WAITALL)
            except OSError:
                first = b""
            with self.lock:
                (self.queries if first == STATUS_QUERY else self.stalled).append(conn)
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

    def job_connections(self):
        """The connections taken, less the status queries asked alone while it stalled."""
        with self.lock:
            return self.connections - len(self.queries)

    def received_jobs(self):
        """The bytes of each connection read since recover() and closed by the sender, leaving
        out those that carried only status queries."""
        with self.lock:
            return [job for job in self.jobs if print_data(job)]
