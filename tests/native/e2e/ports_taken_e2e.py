"""The walks' own programs beside other programs taking ports: under CI the C++ tests' stations
and peers bind ports all the time beside the walks. Here every port this check lets go of is
taken at once by a listener of another program's, so a helper that picks a free port, lets it
go and hands it to a program fails every time, not now and then: the web view shell that seeds
the demo data, and the README's stand-in printer, must still start and be reached.
"""

import os
import socket
import threading

from first_run_e2e import readme_printer, spool_labels
from station_session import WORK, fail, seed_demo_data, wait_for


class EveryReleasedPortTaken:
    """While it lives, each socket of this process bound to a port of 127.0.0.1 that closes has
    its port taken at once by a listener that drops whatever connects."""

    def __init__(self):
        self.close = socket.socket.close
        self.taken = []
        thief = self

        def close_and_lose_the_port(sock):
            try:
                host, port = sock.getsockname()[:2]
            except OSError:
                host, port = None, 0
            try:
                sock.getpeername()
                port = 0  # a connection's own port is nobody's listener
            except OSError:
                pass
            thief.close(sock)
            if host == "127.0.0.1" and port and sock not in thief.taken:
                other = socket.socket()
                try:
                    other.bind((host, port))
                    other.listen(8)
                except OSError:
                    thief.close(other)
                    return
                thief.taken.append(other)
                threading.Thread(target=thief.drop, args=(other,), daemon=True).start()

        socket.socket.close = close_and_lose_the_port

    def drop(self, listener):
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            self.close(conn)

    def restore(self):
        socket.socket.close = self.close
        for other in self.taken:
            self.close(other)


def main():
    neighbour = EveryReleasedPortTaken()
    try:
        answer = seed_demo_data("seed.out")
        if not answer.get("ok") or not answer["value"].get("success"):
            fail("seeding the demo data failed: %s" % answer)

        spool = os.path.join(WORK, "labels.zpl")
        printer, port = readme_printer(spool)
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=30) as conn:
                conn.sendall(b"^XA^FDports^FS^XZ")
            wait_for("the label at the stand-in printer", lambda: spool_labels(spool))
        finally:
            printer.terminate()
            printer.wait()
    finally:
        neighbour.restore()
    print("ports taken end to end: ok", flush=True)


if __name__ == "__main__":
    main()
