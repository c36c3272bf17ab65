"""No minisign key from the source tree is in a program a user starts.

Usage: tree_keys_in_programs.py <source dir> --shipped <program>... --test-key <program>...

Every minisign public key in the tree (a .pub file, or the public half of an unencrypted secret
key file) is looked for in each shipped program in every form a build could carry it: the Base64
of the key file as the build option takes it, the key line of the file, the decoded key line
and the bare 32 key bytes. The tests' own builds, which trust the test key, must carry it: that
shows the search finds what it looks for.
"""

import base64
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
from tree_keys import PUBLIC_FIRST_LINE, key_files  # noqa: E402


def needles(text, lines):
    """(what, bytes) a program carrying this key would hold; empty for no minisign key."""
    try:
        blob = base64.b64decode(lines[1], validate=True)
    except ValueError:
        return []
    if lines[0].startswith(PUBLIC_FIRST_LINE) and len(blob) == 42 and blob[:2] == b"Ed":
        return [("the Base64 of the key file", base64.b64encode(text.encode())),
                ("the key line", lines[1].encode()),
                ("the decoded key line", blob),
                ("the key bytes", blob[10:])]
    # An unencrypted secret key file: signature, KDF and checksum algorithms, salt, limits, then
    # key id and the 64-byte secret key, whose second half is the public key.
    if len(blob) == 158 and blob[:2] == b"Ed" and blob[2:4] == b"\0\0":
        key_line = b"Ed" + blob[54:62] + blob[94:126]
        return [("the key line", base64.b64encode(key_line)),
                ("the decoded key line", key_line),
                ("the key bytes", blob[94:126])]
    return []


def main():
    args = sys.argv[1:]
    root = args[0]
    shipped = args[args.index("--shipped") + 1:args.index("--test-key")]
    test_key_builds = args[args.index("--test-key") + 1:]
    keys = [(path, needles(text, lines)) for path, text, lines in key_files(root)]
    keys = [(path, found) for path, found in keys if found]
    failures = []
    if not keys:
        failures.append("no minisign key found in the tree under " + root)
    for program in shipped:
        with open(program, "rb") as f:
            content = f.read()
        for path, found in keys:
            for what, needle in found:
                if needle in content:
                    failures.append("%s holds %s of %s" % (program, what,
                                                             os.path.relpath(path, root)))
    test_public = os.path.join(root, "tests", "maintenance", "fixtures", "test-update-key.pub")
    with open(test_public, "rb") as f:
        test_key = base64.b64encode(f.read())
    for program in test_key_builds:
        with open(program, "rb") as f:
            if test_key not in f.read():
                failures.append("%s, built with the test key, does not hold it: the search "
                                "would miss it" % program)
    for line in failures:
        print(line)
    if failures:
        return 1
    print("%d keys of the tree, in none of %d shipped programs" % (len(keys), len(shipped)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
