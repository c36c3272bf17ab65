"""The minisign keys a source tree holds, and the refusal of a release key from among them.

Usage: tree_keys.py <source dir> <release key>
<release key> is the build option's value, the Base64 of a minisign public-key file. Exits 1,
naming the file, when the tree holds the secret half of that key: anyone with the sources could
sign packages the station installs. The secret half is an unencrypted secret-key file, whose
public half it carries, or an encrypted one beside a public-key file of the same name.
"""

import base64
import binascii
import os
import sys

SKIPPED_FOLDERS = {".git", "node_modules"}
PUBLIC_FIRST_LINE = "untrusted comment: minisign public key"


def build_folder(path):
    return os.path.exists(os.path.join(path, "CMakeCache.txt"))


def key_files(root):
    """(path, text, lines) of every small text file below root that looks like a minisign key
    file; build folders, .git and node_modules are left out."""
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = [s for s in subfolders if s not in SKIPPED_FOLDERS
                         and not build_folder(os.path.join(folder, s))]
        for name in files:
            path = os.path.join(folder, name)
            try:
                if os.path.getsize(path) > 4096:
                    continue
                with open(path, "rb") as f:
                    text = f.read().decode("utf-8")
            except (OSError, UnicodeDecodeError):
                continue
            lines = text.splitlines()
            if len(lines) >= 2 and lines[0].startswith("untrusted comment:"):
                yield path, text, lines


def decoded(line):
    try:
        return base64.b64decode(line, validate=True)
    except (ValueError, binascii.Error):
        return None


def public_key_bytes(lines):
    """The 32 key bytes of a public-key file's lines, or None."""
    blob = decoded(lines[1])
    if lines[0].startswith(PUBLIC_FIRST_LINE) and blob and len(blob) == 42 and blob[:2] == b"Ed":
        return blob[10:]
    return None


def secret_key_blob(lines):
    """The decoded key line of a secret-key file, or None. It holds the signature, KDF and
    checksum algorithms, salt, limits, then key id and the 64-byte secret key, whose second
    half is the public key; encrypted (KDF "Sc"), all from the key id on is scrambled."""
    blob = decoded(lines[1])
    if blob and len(blob) == 158 and blob[:2] == b"Ed":
        return blob
    return None


def secret_halves(root):
    """(secret-key file, public key bytes) of every key pair whose secret half is in the tree."""
    files = list(key_files(root))
    public = {}
    for path, _, lines in files:
        key = public_key_bytes(lines)
        if key:
            public.setdefault(os.path.splitext(path)[0], []).append(key)
    for path, _, lines in files:
        blob = secret_key_blob(lines)
        if blob is None:
            continue
        if blob[2:4] == b"\0\0":
            yield path, blob[94:126]
        for key in public.get(os.path.splitext(path)[0], []):
            yield path, key


def main():
    root, option = sys.argv[1], sys.argv[2]
    text = decoded(option.strip())
    lines = text.decode("utf-8", "replace").splitlines() if text else []
    key = public_key_bytes(lines) if len(lines) >= 2 else None
    if key is None:
        return 0
    for path, found in secret_halves(root):
        if found == key:
            print("MORVENKAST_UPDATE_PUBLIC_KEY is a key whose secret half is in the source "
                  "tree, %s: anyone with the sources can sign packages for it. Make a release "
                  "key of your own (minisign -G) and keep its secret half off the build "
                  "machine." % os.path.relpath(path, root))
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
