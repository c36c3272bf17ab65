"""A walk that times out while the station runs, for failure_record_check.py, which reads what the
walk leaves of its failure."""

from station_session import find_label, start_station, stop_station, wait_for

RAIL = "Весовая станция"
NEVER = "a text the station never shows"


def main():
    pid, _ = start_station()
    try:
        wait_for("the window", lambda: find_label(RAIL))
        print("station pid %d" % pid, flush=True)
        wait_for(NEVER, lambda: find_label(NEVER), timeout=2)
    finally:
        stop_station(pid)


if __name__ == "__main__":
    main()
