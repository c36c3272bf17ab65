"""The minisign keys a source tree holds, and the refusal of a build key from among them.

Usage: tree_keys.py <source dir> <option>=<value>...
Each value is a key option as the build was given it: the Base64 of a minisign public-key file,
or the key line itself. It is decoded to what it is (the key's algorithm, key id and key bytes),
whatever the text around it: other or extra comment lines, white space, CRLF line ends, the key
line alone. Exits 1, naming the option and the file, when the tree holds the secret half of
such a key: anyone with the sources could sign packages the station installs. The secret half
is an unencrypted secret-key file, whose public half it carries, or an encrypted one beside a
public-key file of the same name or whose comment names the key's id. A value that holds no
minisign key is left alone.
"""

import base64
import binascii
import os
import re
import sys

SKIPPED_FOLDERS = {".git", "node_modules"}
PUBLIC_FIRST_LINE = "untrusted comment: minisign public key"
FILE_SIZE_LIMIT = 4096
PUBLIC_BLOB = 42   # algorithm "Ed", key id (8), key (32)
SECRET_BLOB = 158  # algorithms, salt, limits, then key id, secret key and checksum


def build_folder(path):
    return os.path.exists(os.path.join(path, "CMakeCache.txt"))


def small_text_files(root):
    """(path, text) of every small UTF-8 file below root; build folders, .git and
    node_modules are left out."""
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = [s for s in subfolders if s not in SKIPPED_FOLDERS
                         and not build_folder(os.path.join(folder, s))]
        for name in files:
            path = os.path.join(folder, name)
            try:
                if os.path.getsize(path) > FILE_SIZE_LIMIT:
                    continue
                with open(path, "rb") as f:
                    yield path, f.read().decode("utf-8")
            except (OSError, UnicodeDecodeError):
                continue


def key_files(root):
    """(path, text, lines) of every small text file below root that looks like a minisign key
    file as the minisign tool writes it."""
    for path, text in small_text_files(root):
        lines = text.splitlines()
        if len(lines) >= 2 and lines[0].startswith("untrusted comment:"):
            yield path, text, lines


def decoded(text):
    """The bytes of a Base64 text with all white space in it ignored, or None."""
    compact = "".join(text.split())
    if not compact:
        return None
    try:
        return base64.b64decode(compact, validate=True)
    except (ValueError, binascii.Error):
        return None


class Key:
    """A minisign key by what it is: key id and key bytes (the algorithm is always "Ed")."""

    def __init__(self, key_id, key):
        self.key_id, self.key = key_id, key

    def same_as(self, other):
        # The key id is not covered by a signature, so the same key bytes under another id
        # verify the same signatures; a shared id is refused too. An encrypted secret key known
        # by its id alone has no key bytes.
        return (self.key is not None and self.key == other.key) or self.key_id == other.key_id


def blob_key(blob):
    """(kind, Key or None) of a decoded key line: "public", "secret" (unencrypted, whose second
    half of the secret key is the public key), "encrypted" (key id and all after scrambled)."""
    if blob is None or blob[:2] != b"Ed":
        return None, None
    if len(blob) == PUBLIC_BLOB:
        return "public", Key(blob[2:10], blob[10:42])
    if len(blob) == SECRET_BLOB:
        if blob[2:4] == b"\0\0":
            return "secret", Key(blob[54:62], blob[94:126])
        return "encrypted", None
    return None, None


# The lengths of a key line in Base64 (a public and a secret key's), white space left out: a
# line of another length is no key line, and is not decoded at all (a tree holds tens of
# thousands of lines, and every configure reads them all).
KEY_LINE_LENGTHS = {4 * ((PUBLIC_BLOB + 2) // 3), 4 * ((SECRET_BLOB + 2) // 3)}


def keys_in_text(text):
    """(kind, Key) of every key line in a text, whatever comment lines, white space and line
    ends stand around it; the whole text is tried as one key line too."""
    found = []
    shortest = min(KEY_LINE_LENGTHS)
    for line in text.splitlines() + [text]:
        if len(line) < shortest:
            continue
        compact = "".join(line.split())
        if len(compact) not in KEY_LINE_LENGTHS:
            continue
        kind, key = blob_key(decoded(compact))
        if kind:
            found.append((kind, key))
    return found


def option_keys(value):
    """The public keys a key option's value names: the value as a key line, or as the Base64
    of a key file's text (a secret-key file given by mistake names its public half)."""
    texts = [value]
    blob = decoded(value)
    if blob is not None:
        texts.append(blob.decode("utf-8", "replace"))
    return [key for text in texts for kind, key in keys_in_text(text) if key]


def comment_key_ids(text):
    """The key ids a file's comment lines name, as minisign prints them: the id read as a
    little-endian number in hex, without its leading zeros."""
    return [Key(bytes.fromhex(hex_id.zfill(16))[::-1], None)
            for line in text.splitlines() if "comment:" in line
            for hex_id in re.findall(r"\b[0-9A-Fa-f]{8,16}\b", line)]


def secret_halves(root):
    """(secret-key file, Key) of every key pair whose secret half is in the tree: an encrypted
    one is known by the public-key file of the same name beside it and by a key id its own
    comment names."""
    public, encrypted = {}, []
    for path, text in small_text_files(root):
        for kind, key in keys_in_text(text):
            if kind == "public":
                public.setdefault(os.path.splitext(path)[0], []).append(key)
            elif kind == "secret":
                yield path, key
            elif kind == "encrypted":
                encrypted.append((path, text))
    for path, text in encrypted:
        for key in public.get(os.path.splitext(path)[0], []) + comment_key_ids(text):
            yield path, key


def main():
    root, options = sys.argv[1], sys.argv[2:]
    given = []
    for option in options:
        name, _, value = option.partition("=")
        given.extend((name, key) for key in option_keys(value))
    if not given:
        return 0
    for path, found in secret_halves(root):
        for name, key in given:
            if key.same_as(found):
                print("%s is a key whose secret half is in the source tree, %s: anyone with the "
                      "sources can sign packages for it. Make a release key of your own "
                      "(minisign -G) and keep its secret half off the build machine."
                      % (name, os.path.relpath(path, root)))
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
