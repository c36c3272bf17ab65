"""An installed station updates itself with packages signed with a release key, by the USB and
the online road, while the source and build folders are hidden from it.

`cmake --install` (what scripts/install runs after its build) lays the station out in a folder
of this run; the station and the helper there are then replaced by this build folder's builds
that trust its own release key (tests/native/e2e/walk-release-key), the shipped programs trusting
the key given at configure time alone. Every program of the station runs in a mount namespace
where the source and the build folder are empty, read-only folders: whatever it loaded from
them would be missing.

On the USB road a release older than the station is refused; then the README's packaging
commands, run as they stand there, make the package and its manifest, which the station checks,
installs and confirms: the new release's files are in the install folder and its station runs.
From that station the online road installs a later release from a loopback https feed.
"""

import json
import os
import shlex
import shutil
import subprocess

from loopback_peers import ReleaseFeed
from station_session import BUILD, DEADLINE, WORK, fail, find_label, station_app, station_env
from station_session import tap, wait_for
from update_session import (download, find_item, open_update_screen, read, readme_commands,
                            station_running_from, stop_stations, tap_label, transaction_of,
                            wait_for_status)

SOURCE = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                       ".."))
BUILT = os.path.realpath(BUILD)
WALK_BUILDS = os.path.join(BUILT, "tests", "native", "e2e")
SECRET_KEY = os.path.join(WALK_BUILDS, "walk-release-key", "release.sec")
MAKE_UPDATE = os.path.join(SOURCE, "scripts", "make-update")
PREFIX = os.path.join(WORK, "station")
DATA = os.path.join(WORK, "data")
STATION = os.path.join(PREFIX, "morvenkast-native")
RELEASE_NOTE = os.path.join(PREFIX, "release.txt")
PROGRAMS = ["morvenkast-maintenance", "morvenkast-native", "morvenkast_webview"]
# The README's example folders under ~ are folders of this run.
HOME = os.path.join(WORK, "home")
USB = os.path.join(WORK, "usb")
USB_MANIFEST = os.path.join(USB, "native-latest.json")

# Runs a command with the source and build folders covered by empty read-only folders.
HIDE = ('for folder in "$1" "$2"; do '
        'if [ -d "$folder" ]; then mount -t tmpfs -o ro,size=64k tmpfs "$folder" || exit 97; fi; '
        'done; shift 2; exec "$@"')
UNSHARE = ["unshare", "--mount", "--propagation", "private"]
if os.geteuid() != 0:
    UNSHARE.insert(1, "--map-root-user")


def hidden(command):
    return UNSHARE + ["/bin/sh", "-c", HIDE, "hide", SOURCE, BUILT] + command


def hidden_folders(pid):
    """The folders among the source and build folder that the process sees covered."""
    mounts = (read("/proc/%d/mountinfo" % pid) or b"").decode(errors="replace").splitlines()
    points = {line.split()[4] for line in mounts if " - tmpfs " in line}
    return {folder for folder in (SOURCE, BUILT) if folder in points}


def tree_hidden_for(pid):
    # A build folder inside the checkout is hidden with it.
    wanted = {SOURCE} | ({BUILT} if not BUILT.startswith(SOURCE + os.sep) else set())
    if hidden_folders(pid) != wanted:
        fail("station %d does not run with %s hidden (it sees %s covered)"
             % (pid, sorted(wanted), sorted(hidden_folders(pid))))


def install():
    """The installed station, with this build folder's builds of its own release key."""
    subprocess.run(["cmake", "--install", BUILT, "--prefix", PREFIX, "--strip"], check=True,
                   stdout=subprocess.DEVNULL)
    if sorted(os.listdir(PREFIX)) != PROGRAMS:
        fail("the install folder holds %s, not the three programs" % sorted(os.listdir(PREFIX)))
    for name in PROGRAMS:
        if not os.access(os.path.join(PREFIX, name), os.X_OK):
            fail("the installed %s is not executable" % name)
    shutil.copy2(os.path.join(WALK_BUILDS, "morvenkast-native-walk-key"), STATION)
    shutil.copy2(os.path.join(WALK_BUILDS, "morvenkast-maintenance-walk-key"),
                 os.path.join(PREFIX, "morvenkast-maintenance"))


def release_folder(folder, version):
    """A release to ship: the installed programs, the station built as `version`, and a note
    of its version."""
    shutil.copytree(PREFIX, folder, ignore=shutil.ignore_patterns("release.txt"))
    shutil.copy2(os.path.join(WALK_BUILDS, "morvenkast-native-walk-" + version),
                 os.path.join(folder, "morvenkast-native"))
    with open(os.path.join(folder, "release.txt"), "w") as f:
        f.write(version)


def packaging_commands():
    """The packaging commands of the README's section on shipping an update, as written."""
    commands = [c for c in readme_commands("Shipping an update")
                if c.startswith("scripts/make-update ")]
    if [shlex.split(c)[1] for c in commands] != ["package", "manifest"]:
        fail("the README's packaging commands are not a package and a manifest: %s" % commands)
    return commands


def follow_readme():
    """Runs the README's commands in a folder of their own, with the release they package and
    the secret key where the README has them; their package and manifest go to the USB
    folder. The released version."""
    commands = packaging_commands()
    checkout = os.path.join(HOME, "checkout")
    os.makedirs(checkout)
    package_args = shlex.split(commands[0])
    folder = package_args[2]
    folder = HOME + folder[1:] if folder.startswith("~/") else os.path.join(checkout, folder)
    release_folder(folder, package_args[3])
    keys = os.path.join(HOME, "keys")
    os.makedirs(keys)
    shutil.copy(SECRET_KEY, os.path.join(keys, "release.sec"))
    os.symlink(os.path.join(SOURCE, "scripts"), os.path.join(checkout, "scripts"))
    env = dict(os.environ, HOME=HOME)
    for command in commands:
        done = subprocess.run(["bash", "-c", command], cwd=checkout, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if done.returncode != 0:
            fail("the README's command %r failed: %s" % (command, done.stderr))
    with open(os.path.join(checkout, "native-latest.json"), encoding="utf-8") as f:
        offered = json.load(f)
    url = offered["platforms"]["windows-x86_64"]["url"]
    shutil.copy(os.path.join(checkout, "native-latest.json"), USB_MANIFEST)
    shutil.copy(os.path.join(checkout, url.rsplit("/", 1)[1]), USB)
    return offered["version"]


def make_update(version, url):
    """A release packaged and signed with scripts/make-update: (package bytes, manifest)."""
    folder = os.path.join(WORK, "release-" + version)
    release_folder(folder, version)
    package = os.path.join(WORK, "morvenkast-%s.zip" % version)
    subprocess.run([MAKE_UPDATE, "package", folder, version, package], check=True)
    manifest = subprocess.run([MAKE_UPDATE, "manifest", package, url, SECRET_KEY], check=True,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE).stdout
    return read(package), manifest


def installed(version, excluded):
    """The update to `version` confirmed by the station it started from the install folder,
    which holds the release's files; that station's pid, once its window shows."""
    wait_for_status(transaction_of(DATA, version), "status.json", "confirmed")
    if read(RELEASE_NOTE) != version.encode():
        fail("the install folder does not hold %s: its note says %s" % (version,
                                                                         read(RELEASE_NOTE)))
    pid = wait_for("the station of " + version, lambda: station_running_from(STATION, excluded))
    wait_for("its window", lambda: window_of(pid))
    tree_hidden_for(pid)
    return pid


def window_of(pid):
    """Whether the station's window on the accessibility bus is that of the process `pid` (the
    window of a station that just ended can linger there a moment)."""
    app = station_app()
    try:
        return app is not None and app.get_process_id() == pid
    except Exception:  # the application left the bus while it was asked
        return False


def main():
    if SOURCE == os.path.realpath(WORK) or os.path.realpath(WORK).startswith(SOURCE + os.sep):
        fail("the work folder %s lies in the source folder, which the walk hides" % WORK)
    probe = subprocess.run(hidden(["true"]), capture_output=True, text=True)
    if probe.returncode != 0:
        print("no private mount namespace to hide the source folder in (%s): skipped"
              % probe.stderr.strip(), flush=True)
        raise SystemExit(77)
    install()
    os.makedirs(USB)
    feed = ReleaseFeed(WORK)
    older, older_manifest = make_update("2.0.3", "https://updates.example.com/native/old.zip")
    feed.files["/native/native-latest.json"] = older_manifest
    env = station_env(MORVENKAST_DATA_DIR=DATA,
                      MORVENKAST_NATIVE_UPDATE_ENDPOINT=feed.url("/native/native-latest.json"),
                      MORVENKAST_UPDATE_ALLOW_INSECURE=None, SSL_CERT_FILE=feed.certificate,
                      MORVENKAST_TEST_SOURCE_DIR=None)
    try:
        with open(os.path.join(WORK, "station.out"), "a") as out:
            started = subprocess.run(hidden([os.path.join(PREFIX, "morvenkast_webview")]),
                                     env=env, stdout=out, stderr=subprocess.STDOUT,
                                     timeout=DEADLINE)
        if started.returncode != 0:
            fail("the installed morvenkast_webview ended with %d: %s" % (
                started.returncode, read(os.path.join(WORK, "station.out"))))
        first = wait_for("the installed station", lambda: station_running_from(STATION, set()))
        wait_for("its window", lambda: window_of(first))
        tree_hidden_for(first)

        # The feed's older release is no offer; on a USB drive it is refused.
        open_update_screen()
        wait_for("the ended check", lambda: find_label("ПРОВЕРИТЬ ОБНОВЛЕНИЯ"))
        wait_for("the station up to date", lambda: find_label("АКТУАЛЬНО"))
        with open(USB_MANIFEST, "wb") as f:
            f.write(older_manifest)
        with open(os.path.join(USB, "old.zip"), "wb") as f:
            f.write(older)
        tap_label("ОБНОВИТЬ С USB")
        tap(*wait_for("the path field", lambda: find_item("Путь к файлу обновления")))
        subprocess.run(["xdotool", "type", "--delay", "20", USB_MANIFEST], check=True)
        tap_label("ПРОВЕРИТЬ ФАЙЛ")
        wait_for("the refusal of the older release",
                 lambda: find_label("offline package is not newer than this client"))

        # The README's package on the USB drive.
        version = follow_readme()
        tap_label("ПРОВЕРИТЬ ФАЙЛ")
        tap_label("УСТАНОВИТЬ И ПЕРЕЗАПУСТИТЬ")
        second = installed(version, {first})

        # A later release from the feed.
        later = "2.2.0"
        package_url = feed.url("/native/morvenkast-%s.zip" % later)
        package, manifest = make_update(later, package_url)
        feed.files["/native/morvenkast-%s.zip" % later] = package
        feed.files["/native/native-latest.json"] = manifest
        download(later)
        wait_for("the verified package", lambda: find_label("100%"))
        tap_label("УСТАНОВИТЬ И ПЕРЕЗАПУСТИТЬ")
        installed(later, {first, second})
    finally:
        stop_stations()
        feed.close()
    print("installed station update end to end: ok", flush=True)


if __name__ == "__main__":
    main()
