"""The station's serial peers in the end-to-end checks: two pseudo-terminals joined by socat, as
two serial ports on a null-modem cable, and a CAS scale on the far end that answers each poll
with a weight frame. The station opens the near end as its COM port."""

import os
import subprocess
import threading
import time


class PtyPair:
    """socat's two linked pseudo-terminals under `folder`: station_end for the station, the
    device end for the peer. close() ends socat, as an unplugged adapter."""

    def __init__(self, folder):
        self.station_end = os.path.join(folder, "scale-station")
        self.device_end = os.path.join(folder, "scale-device")
        self.socat = subprocess.Popen(
            ["socat", "pty,raw,echo=0,link=" + self.station_end,
             "pty,raw,echo=0,link=" + self.device_end],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 10
        while not (os.path.exists(self.station_end) and os.path.exists(self.device_end)):
            if self.socat.poll() is not None or time.monotonic() > end:
                raise RuntimeError("socat did not make the pseudo-terminals")
            time.sleep(0.02)

    def close(self):
        self.socat.terminate()
        self.socat.wait(timeout=10)


class CasScale:
    """A CAS scale on the device end: every "W" it reads is answered with one frame of the
    current weight ("ST,GS,+  2.500kg"). Counts the polls it answered."""

    def __init__(self, pair):
        self.weight = "0.000"
        self.polls = 0
        self.fd = os.open(pair.device_end, os.O_RDWR | os.O_NOCTTY)
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                request = os.read(self.fd, 64)
            except OSError:
                return
            if not request:
                return
            for _ in range(request.count(b"W")):
                frame = "ST,GS,+%8skg\r\n" % self.weight
                try:
                    os.write(self.fd, frame.encode())
                except OSError:
                    return
                self.polls += 1
