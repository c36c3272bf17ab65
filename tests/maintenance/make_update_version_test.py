"""scripts/make-update packages a station folder only as the version its programs were built
as: another version is refused with nothing written, the programs' own is packaged and named
in the package's signed description.

    make_update_version_test.py <morvenkast-native> <its version>
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

SOURCE = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
MAKE_UPDATE = os.path.join(SOURCE, "scripts", "make-update")


def main(station, version):
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "release")
        os.makedirs(folder)
        shutil.copy2(station, os.path.join(folder, "morvenkast-native"))
        package = os.path.join(work, "release.zip")
        failures = []
        for given in ("9.9.9", version + "-rc.1", "2.0"):
            done = subprocess.run([MAKE_UPDATE, "package", folder, given, package],
                                  capture_output=True, text=True)
            if done.returncode == 0 or os.path.exists(package):
                failures.append("version %s was packaged for %s programs" % (given, version))
            elif "are version %s, not %s" % (version, given) not in done.stderr:
                failures.append("the refusal of %s does not say why: %s" % (given, done.stderr))
        done = subprocess.run([MAKE_UPDATE, "package", folder, version, package],
                              capture_output=True, text=True)
        if done.returncode != 0:
            failures.append("the programs' own version %s was refused: %s" % (version,
                                                                           done.stderr))
        else:
            with zipfile.ZipFile(package) as z:
                described = json.loads(z.read(".morvenkast-update.json"))["version"]
            if described != version:
                failures.append("the package describes itself as %s" % described)
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print("make-update takes only the programs' own version: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
