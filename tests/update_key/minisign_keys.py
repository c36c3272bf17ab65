"""What the key tests share: key pairs made by the minisign tool, and the report of failures."""

import os
import subprocess


def key_pair(folder, name, password=None):
    """A minisign key pair made by the minisign tool: (public file, secret file); encrypted with
    `password` when one is given."""
    public, secret = os.path.join(folder, name + ".pub"), os.path.join(folder, name + ".sec")
    args = ["minisign", "-G", "-p", public, "-s", secret] + ([] if password else ["-W"])
    subprocess.run(args, check=True, input=("%s\n%s\n" % (password, password)).encode()
                   if password else b"", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return public, secret


def report(failures):
    """Prints every failure; the test's exit status."""
    for line in failures:
        print("FAILED: " + line)
    return 1 if failures else 0
