"""A release key whose secret half is in the source tree stops the configure, naming the file.

Usage: tree_key_configure_test.py <source dir> <cmake generator>

The tests' own key configures nowhere; a fresh key pair made here configures the whole tree.
The same search, on a tree of this test's own, finds the secret half of an encrypted key
beside its public-key file, and leaves a key alone whose public half alone is there.
"""

import base64
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from minisign_keys import key_pair, report  # noqa: E402

SOURCE = sys.argv[1]
GENERATOR = sys.argv[2]
SEARCH = os.path.join(SOURCE, "cmake", "tree_keys.py")
TEST_KEY = os.path.join(SOURCE, "tests", "maintenance", "fixtures", "test-update-key.pub")
failures = []


def option(public_file):
    with open(public_file, "rb") as f:
        return base64.b64encode(f.read()).decode()


def configure(work, key):
    build = tempfile.mkdtemp(dir=work)
    done = subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-G", GENERATOR,
                           "-DMORVENKAST_UPDATE_PUBLIC_KEY=" + key],
                          capture_output=True, text=True)
    # CMake wraps a message at spaces; the file name holds none.
    return done.returncode, " ".join((done.stdout + done.stderr).split())


def main():
    work = tempfile.mkdtemp()
    try:
        status, output = configure(work, option(TEST_KEY))
        named = "tests/maintenance/fixtures/test-update-key.sec"
        if status == 0 or named not in output or "secret half" not in output:
            failures.append("the tests' key configured (%d) or was refused without naming %s: %s"
                            % (status, named, output[-1500:]))

        fresh, _ = key_pair(work, "release")
        status, output = configure(work, option(fresh))
        if status != 0:
            failures.append("a fresh release key did not configure: " + output[-1500:])

        # (what, the files the tree holds, the key given, whether it is refused)
        tree = os.path.join(work, "tree")
        os.makedirs(os.path.join(tree, "keys"))
        encrypted = key_pair(os.path.join(tree, "keys"), "signing", password="pass phrase")
        public_only = key_pair(work, "published")
        shutil.copy(public_only[0], os.path.join(tree, "keys"))
        for what, key, refused in (
                ("an encrypted secret key beside its public key", encrypted[0], True),
                ("a public key without its secret half", public_only[0], False)):
            done = subprocess.run([sys.executable, SEARCH, tree,
                                   "MORVENKAST_UPDATE_PUBLIC_KEY=" + option(key)],
                                  capture_output=True, text=True)
            if (done.returncode != 0) != refused or (refused and "keys/signing.sec" not in
                                                     done.stdout):
                failures.append("%s: exit %d, %s" % (what, done.returncode, done.stdout))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
