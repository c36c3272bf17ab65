"""Every key option of every program is checked by the key it names, whatever its text.

Usage: key_forms_test.py <source dir>

Runs the configure's key check (cmake -P cmake/ReleaseKeyCheck.cmake) for each key option with
a key in each text form a build could be given it. The tests' key, whose secret half is in the
source tree, and a key whose encrypted secret half lies beside its public half in a tree of this
test's own, or whose encrypted secret half names its id there, stop it naming the secret file;
a fresh key in the same forms passes.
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
CHECK = os.path.join(SOURCE, "cmake", "ReleaseKeyCheck.cmake")
FIXTURES = os.path.join(SOURCE, "tests", "maintenance", "fixtures")
# The programs' key options, and one the check knows by its name's form alone.
OPTIONS = ("MORVENKAST_UPDATE_PUBLIC_KEY", "MORVENKAST_WEBVIEW_UPDATE_PUBKEY",
           "MORVENKAST_LABEL_SIGNING_KEY")


def b64(text):
    return base64.b64encode(text.encode()).decode()


def forms(public_text):
    """(what, option value) of one public key in every text form."""
    comment, line = public_text.splitlines()[:2]
    return (
        ("the file as minisign writes it", b64(public_text)),
        ("another comment line", b64("untrusted comment: our release key\n%s\n" % line)),
        ("an extra comment line", b64("%s\nuntrusted comment: 2026\n%s\n" % (comment, line))),
        ("a trailing space", b64("%s\n%s \n" % (comment, line))),
        ("a leading tab", b64("%s\n\t%s\n" % (comment, line))),
        ("CRLF line ends", b64(public_text.replace("\n", "\r\n"))),
        ("no line end at all", b64("%s\n%s" % (comment, line))),
        ("the key line alone", b64(line + "\n")),
        ("the bare key line", line),
        ("white space around the option", "  %s\n" % b64(public_text)),
        ("the Base64 wrapped", base64.encodebytes(public_text.encode()).decode()),
    )


def check(tree, option, value):
    done = subprocess.run(["cmake", "-DPROJECT_SOURCE_DIR=" + tree, "-D%s=%s" % (option, value),
                           "-P", CHECK], capture_output=True, text=True)
    # CMake wraps a message at spaces; the names hold none.
    return done.returncode, " ".join((done.stdout + done.stderr).split())


def read(path):
    with open(path, newline="") as f:
        return f.read()


def main():
    failures = []
    work = tempfile.mkdtemp()
    try:
        own = os.path.join(work, "tree")
        os.makedirs(os.path.join(own, "keys"))
        encrypted_public, _ = key_pair(os.path.join(own, "keys"), "signing", "pass phrase")
        encrypted_text = read(encrypted_public)
        # The tree's own copy of the public half with other line ends: read by what it is too.
        with open(encrypted_public, "w", newline="") as f:
            f.write(encrypted_text.replace("\n", "\r\n"))
        # An encrypted secret key whose public half went elsewhere, its comment naming its id.
        moved_public, moved_secret = key_pair(work, "moved", "pass phrase")
        moved_text = read(moved_public)
        with open(os.path.join(own, "keys", "moved.sec"), "w") as f:
            f.write("untrusted comment: release key %s\n" % moved_text.split()[5]
                    + read(moved_secret).splitlines()[1] + "\n")
        fresh_public, _ = key_pair(work, "fresh")

        test_key = read(os.path.join(FIXTURES, "test-update-key.pub"))
        secret_file = b64(read(os.path.join(FIXTURES, "test-update-key.sec")))
        # (the key, the tree, the secret file it must name or None for a key that passes)
        cases = (
            ("the tests' key", test_key, SOURCE, "tests/maintenance/fixtures/test-update-key.sec",
             (("the secret-key file given as the key", secret_file),)),
            ("an encrypted key beside its public half", encrypted_text, own, "keys/signing.sec",
             ()),
            ("an encrypted key that names its id", moved_text, own, "keys/moved.sec", ()),
            ("a fresh key", read(fresh_public), SOURCE, None, ()),
        )
        for who, public_text, tree, secret, extra in cases:
            for option in OPTIONS:
                for what, value in forms(public_text) + extra:
                    status, output = check(tree, option, value)
                    if secret is None:
                        if status != 0:
                            failures.append("%s, %s in %s: refused: %s"
                                            % (who, what, option, output[-600:]))
                    elif status == 0 or secret not in output or option not in output:
                        failures.append("%s, %s in %s: exit %d, %s"
                                        % (who, what, option, status, output[-600:]))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
