#!/usr/bin/python3
# An armored age text whose passphrase stanza asks for the given work factor, as anyone may
# write one: random salt, body, MAC and payload, so that no key opens it, and opening it
# stretches the key that far first.
#
#   crafted-armor.py WORKFACTOR
import base64
import os
import sys

if len(sys.argv) != 2 or not sys.argv[1].isdigit():
    sys.exit("usage: crafted-armor.py WORKFACTOR")


def b64(data):
    return base64.b64encode(data).decode().rstrip("=")


header = "age-encryption.org/v1\n-> scrypt %s %s\n%s\n--- %s\n" % (
    b64(os.urandom(16)), sys.argv[1], b64(os.urandom(32)), b64(os.urandom(32)))
text = base64.b64encode(header.encode() + os.urandom(16 + 40)).decode()
lines = [text[i:i + 64] for i in range(0, len(text), 64)]
sys.stdout.write("-----BEGIN AGE ENCRYPTED FILE-----\n" + "\n".join(lines) +
                 "\n-----END AGE ENCRYPTED FILE-----\n")
