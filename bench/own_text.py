#!/usr/bin/env python3
"""The own text of a generated benchmark log, as UTF-8 lines: for each post (a header line
followed by its date line), the title of the header line, then the body lines that are not
quoted (the default quote pattern's heads), up to the next header. What velk-tally --words hands
to MeCab, near enough for a reference: the few screen lines between posts are kept.

usage: own_text.py LOG OUTPUT
"""
import re
import sys

HEADER = re.compile(rb"^\d{5}/\d{5} ")
DATE = re.compile(rb"^\( ?\d+\) ")
QUOTE = re.compile(r"^[ 　]*[>|＞｜》〉≫]")

log, output = sys.argv[1:3]
with open(log, "rb") as f, open(output, "w", encoding="utf-8", newline="\n") as out:
    title = None
    in_post = False
    for raw in f:
        line = raw.rstrip(b"\r\n")
        if HEADER.match(line):
            title = line[38:]
            in_post = False
            continue
        if title is not None and DATE.match(line):
            out.write(title.decode("cp932", "replace") + "\n")
            title = None
            in_post = True
            continue
        title = None
        if in_post:
            text = line.decode("cp932", "replace")
            if not QUOTE.match(text):
                out.write(text + "\n")
