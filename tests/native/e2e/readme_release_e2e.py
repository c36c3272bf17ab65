"""The README's release road as written, from a new key pair to an update confirmed by the
station it was installed on, on the USB road.

In a copy of the source tree (the npm packages linked in, the build folder left out, so its
build is a fresh one, which the shared compiler cache makes short), the README's
commands run as they stand there, with ~ a folder of this run and the key's password typed on
the input where minisign asks for it: the key pair of "Shipping an update", the station of
"Installing a station" (in a folder of this run instead of /opt/morvenkast) with that key, then
the release: VERSION raised in project() of the top CMakeLists.txt and nowhere else, the release
installed and packaged, and the manifest signed. The station started as the README starts it
takes the package from the USB folder, installs it and confirms: the programs in its folder are
the release's, and the station running from there says no word of another version.
"""

import json
import os
import re
import shlex
import shutil
import subprocess

from station_session import WORK, fail, find_label, station_app, station_env, tap, wait_for
from update_session import (SOURCE, find_item, open_update_screen, readme_commands,
                            station_running_from, stop_stations, tap_label, transaction_of,
                            wait_for_status)

HOME = os.path.join(WORK, "home")
CHECKOUT = os.path.join(HOME, "checkout")
STATION_FOLDER = os.path.join(WORK, "opt", "morvenkast")
DATA = os.path.join(WORK, "data")
USB = os.path.join(WORK, "usb")
# What the operator of the key types when minisign asks.
PASSWORD = "a password of this walk\n"
# The npm packages of the tree, linked into the copy rather than fetched again.
NPM_FOLDERS = ["webview/frontend", "tests/browser", "tests/core/generator/zpl_render"]
# Each README command may build the programs; a build that takes longer is stuck.
COMMAND_LIMIT = 1500


def copy_checkout():
    def ignored(folder, names):
        if os.path.realpath(folder) == SOURCE:
            return [n for n in names if n.startswith("build") or n == ".git"]
        return [n for n in names if n == "node_modules"]

    shutil.copytree(SOURCE, CHECKOUT, symlinks=True, ignore=ignored)
    for folder in NPM_FOLDERS:
        packages = os.path.join(SOURCE, folder, "node_modules")
        if os.path.isdir(packages):
            # Links keep the copy's packages (and scripts/deps's stamp) as they are here.
            subprocess.run(["cp", "-al", packages, os.path.join(CHECKOUT, folder)], check=True)


def compiler_cache():
    """The compiler cache of the user running the tests: the README's commands run with a home
    folder of their own, where ccache would otherwise start an empty cache and compile the
    programs from scratch."""
    if "CCACHE_DIR" in os.environ or not shutil.which("ccache"):
        return {}
    done = subprocess.run(["ccache", "-k", "cache_dir"], capture_output=True, text=True)
    folder = done.stdout.strip()
    return {"CCACHE_DIR": folder} if done.returncode == 0 and folder else {}


def run(command, typed=""):
    env = dict(os.environ, HOME=HOME, **compiler_cache())
    env.pop("MORVENKAST_BUILD_DIR", None)
    print("$ " + command, flush=True)
    try:
        done = subprocess.run(["bash", "-c", command], cwd=CHECKOUT, env=env, input=typed,
                              capture_output=True, text=True, timeout=COMMAND_LIMIT)
    except subprocess.TimeoutExpired:
        fail("the README's command %r did not end within %d s" % (command, COMMAND_LIMIT))
    if done.returncode != 0:
        fail("the README's command %r failed (%d):\n%s" % (
            command, done.returncode, (done.stdout + done.stderr)[-4000:]))
    return done.stdout


def raise_version(version):
    """The README's step "Raise VERSION in project()": that line and nothing else."""
    path = os.path.join(CHECKOUT, "CMakeLists.txt")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    raised, count = re.subn(r"^(project\(morvenkast VERSION )[0-9.]+", r"\g<1>" + version, text,
                            flags=re.M)
    if count != 1:
        fail("the top CMakeLists.txt has no project() VERSION to raise")
    with open(path, "w", encoding="utf-8") as f:
        f.write(raised)


def installed_version():
    done = subprocess.run([os.path.join(STATION_FOLDER, "morvenkast-native"), "--version"],
                          capture_output=True, text=True, timeout=60)
    return done.stdout.strip()


def main():
    if not shutil.which("minisign"):
        print("minisign is not installed: the README's release road skipped", flush=True)
        raise SystemExit(77)
    os.makedirs(HOME)
    copy_checkout()

    shipping = readme_commands("Shipping an update")
    keys, release, package, signing = (shipping + [""] * 4)[:4]
    if not (keys.startswith("mkdir -p ~/keys && minisign -G ") and
            release.startswith("scripts/install ") and
            package.startswith("scripts/make-update package ") and
            signing.startswith("scripts/make-update manifest ")) or len(shipping) != 4:
        fail("the README's release road is not keys, install, package, manifest: %s" % shipping)
    installing = [c for c in readme_commands("Installing a station")
                  if "/opt/morvenkast" in c]
    if len(installing) != 2 or not installing[0].startswith("scripts/install "):
        fail("the README installs and starts no station in /opt/morvenkast: %s" % installing)
    install, start = (c.replace("/opt/morvenkast", STATION_FOLDER) for c in installing)
    version = shlex.split(package)[3]

    # 1. The key pair; only its public half goes to the build machine, this copy.
    run(keys, PASSWORD * 2)
    shutil.copy(os.path.join(HOME, "keys", "release.pub"), CHECKOUT)
    # The station, built with that key at the version the tree holds.
    run(install)
    if installed_version() == version:
        fail("the station was installed at the release's version %s already" % version)
    # 2. The release, 3. its signature and manifest.
    raise_version(version)
    run(release)
    run(package)
    run(signing, PASSWORD)
    with open(os.path.join(CHECKOUT, "native-latest.json"), encoding="utf-8") as f:
        offered = json.load(f)["version"]
    if offered != version:
        fail("the manifest offers %s, not %s" % (offered, version))

    # 4a. By USB: the manifest and the package side by side on the drive.
    os.makedirs(USB)
    shutil.copy(os.path.join(CHECKOUT, "native-latest.json"), USB)
    shutil.copy(os.path.join(CHECKOUT, shlex.split(package)[4]), USB)
    env = station_env(MORVENKAST_DATA_DIR=DATA, MORVENKAST_UPDATE_ALLOW_INSECURE=None,
                      MORVENKAST_NATIVE_UPDATE_ENDPOINT=None, MORVENKAST_TEST_SOURCE_DIR=None)
    station = os.path.join(STATION_FOLDER, "morvenkast-native")
    try:
        with open(os.path.join(WORK, "station.out"), "a") as out:
            subprocess.run(shlex.split(start), env=env, stdout=out, stderr=subprocess.STDOUT,
                           timeout=120, check=True)
        first = wait_for("the installed station", lambda: station_running_from(station, set()))
        wait_for("its window", station_app)
        open_update_screen()
        tap_label("ОБНОВИТЬ С USB")
        tap(*wait_for("the path field", lambda: find_item("Путь к файлу обновления")))
        subprocess.run(["xdotool", "type", "--delay", "20",
                        os.path.join(USB, "native-latest.json")], check=True)
        tap_label("ПРОВЕРИТЬ ФАЙЛ")
        tap_label("УСТАНОВИТЬ И ПЕРЕЗАПУСТИТЬ")
        wait_for_status(transaction_of(DATA, version), "status.json", "confirmed")
        if installed_version() != version:
            fail("the station folder holds %r programs, not %s" % (installed_version(), version))
        wait_for("the station of " + version, lambda: station_running_from(station, {first}))
        wait_for("its window", station_app)
        if find_label("Обновление подтверждено, но запущена версия %s, а пакет был выпущен как "
                      "%s." % (installed_version(), version)):
            fail("the updated station says it runs another version")
    finally:
        stop_stations()
    print("the README's release road to a confirmed update: ok", flush=True)


if __name__ == "__main__":
    main()
