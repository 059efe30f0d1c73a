#!/usr/bin/env python3
"""velk-posts end to end, held against velk-tally and against the logs themselves.

- Every member's listed posts add up to the report's posts and characters (velk-tally's JSON),
  on the sample logs, with a period, and on a generated log; so do the answers to the thread
  figures of velk-tally's JSON.
- The JSON is valid against exports/posts.schema.json; the CSV reads back (both encodings) to the
  same posts; the text has a line per post and the matching lines under it.
- --full gives each post's lines as they stand in the log, in whichever encoding the log is kept,
  a long line cut with its mark.
- Exit statuses and bad input: none listed, usage, refused patterns, a log that fails midway (what
  was listed stays; -o creates nothing), standard input.

usage: cli_posts_test.py VELK_POSTS VELK_TALLY SCHEMA SAMPLES_DIR [VELK_GEN_LOG]
"""
import csv
import io
import json
import os
import pty
import subprocess
import sys
import tempfile
import tty
import xml.etree.ElementTree as ET
from collections import Counter

import jsonschema

POSTS, TALLY, SCHEMA, SAMPLES = sys.argv[1:5]
GEN_LOG = sys.argv[5] if len(sys.argv) > 5 else None
failures = []
passed = 0


def check(ok, what):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(what)
        print("FAIL: " + what)


def run(tool, *args, stdin=None):
    done = subprocess.run([tool, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=stdin)
    return done.returncode, done.stdout, done.stderr


def run_on_terminal(tool, *args):
    """The tool's standard output on a terminal (a pty in raw mode: its bytes as written)."""
    master, slave = pty.openpty()
    tty.setraw(slave)
    done = subprocess.Popen([tool, *args], stdout=slave, stderr=subprocess.DEVNULL,
                            stdin=subprocess.DEVNULL)
    os.close(slave)
    out = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the terminal's other end closed
            break
        if not chunk:
            break
        out += chunk
    os.close(master)
    return done.wait(), out


def posts_json(*args):
    code, out, err = run(POSTS, "--format", "json", *args)
    if code not in (0, 1):
        raise RuntimeError("velk-posts %s: %s" % (args, err.decode()))
    return json.loads(out)


schema = json.load(open(SCHEMA, encoding="utf-8"))
validator = jsonschema.Draft202012Validator(schema)


def valid(doc, name):
    errors = list(validator.iter_errors(doc))
    check(not errors, "%s: JSON against the schema: %s" % (name, [e.message for e in errors[:3]]))


def top_five(counter, order):
    """The five partners answered most, ties in report order, as velk-tally lists them."""
    ranked = sorted(counter.items(), key=lambda kv: (-kv[1], order[kv[0]]))
    return [(k, v) for k, v in ranked[:5]]


def check_invariants(name, args):
    """The listing against velk-tally's figures for the same logs and period."""
    code, out, err = run(TALLY, "--format", "json", *args)
    tally = json.loads(out)
    listing = posts_json(*args)
    valid(listing, name)
    posts = listing["posts"]
    check(len(posts) == tally["totals"]["posts"], "%s: every counted post listed" % name)
    order = {m["id"]: i for i, m in enumerate(tally["members"])}
    owner = {(p["file"], p["line"]): p["id"] for p in posts}
    given, received, pairs_by, pairs_to = Counter(), Counter(), {}, {}
    started = Counter()
    for p in posts:
        if p["answers"] is None:
            started[p["id"]] += 1
            continue
        a = p["answers"]
        check(a["file"] == p["file"] and a["line"] < p["line"],
              "%s: post %d answers an earlier post of its log" % (name, p["number"]))
        if (a["file"], a["line"]) not in owner:
            continue  # answered a post outside the filters: none here, the listing is whole
        to = owner[(a["file"], a["line"])]
        given[p["id"]] += 1
        received[to] += 1
        pairs_by.setdefault(p["id"], Counter())[to] += 1
        pairs_to.setdefault(to, Counter())[p["id"]] += 1
    members = tally["members"]
    # Listed one by one: every member of a small run, the first and last few of a large one.
    asked = members if len(members) <= 12 else members[:6] + members[-6:]
    for m in members:
        mp = [p for p in posts if p["id"] == m["id"]]
        if m in asked:
            mine = posts_json("--member", m["id"], *args)
            check(mine["posts"] == mp, "%s: --member %s lists the member's posts, answers "
                  "found before the filter" % (name, m["id"]))
        got = (len(mp), sum(p["own_chars"] for p in mp), sum(p["quoted_chars"] for p in mp))
        want = (m["posts"], m["own_chars"], m["quoted_chars"])
        check(got == want, "%s: %s's posts %s add up to the report's %s" % (name, m["id"], got, want))
        threads = (m["threads_started"], m["answers_given"], m["answers_received"])
        check(threads == (started[m["id"]], given[m["id"]], received[m["id"]]),
              "%s: %s's threads %s from the listing" % (name, m["id"], threads))
        for key, pairs in (("answered", pairs_by), ("answered_by", pairs_to)):
            want_top = top_five(pairs.get(m["id"], Counter()), order)
            got_top = [(x["id"], x["answers"]) for x in m[key]]
            check(got_top == want_top, "%s: %s's %s %s" % (name, m["id"], key, got_top))
    return listing


def sjis_lines(path):
    data = open(path, "rb").read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:].decode("utf-8").encode("cp932")
    out, i = [], 0
    while i < len(data):
        j = i
        while j < len(data) and data[j] not in b"\r\n":
            j += 1
        out.append(data[i:j])
        if j < len(data) and data[j:j + 2] == b"\r\n":
            j += 1
        i = j + 1
    return out


def check_full(name, log, *args):
    """--full gives each post's lines as they stand in the log."""
    lines = sjis_lines(log)
    doc = posts_json("--full", *args, log)
    valid(doc, name + " --full")
    check(len(doc["posts"]) > 0, name + ": posts listed with --full")
    for i, p in enumerate(doc["posts"]):
        text = p["text"]
        end = doc["posts"][i + 1]["line"] if i + 1 < len(doc["posts"]) else None
        first = p["line"] - 1
        shown = text.split("\n")[:-1]
        want = [l.decode("cp932", "replace") for l in lines[first:first + len(shown)]]
        check(shown == want, "%s: post %d's text is its lines" % (name, p["number"]))
        check(end is None or first + len(shown) < end,
              "%s: post %d's text stops before the next post" % (name, p["number"]))
    return doc


samples = [os.path.join(SAMPLES, n) for n in ("cafe_1998-04.log", "gear_1998-05.log")]
listing = check_invariants("samples", samples)

# The HTML members table shows the JSON's threads in its last five columns.
tally = json.loads(run(TALLY, "--format", "json", *samples)[1])
page = ET.fromstring(run(TALLY, "--format", "html", *samples)[1])
ns = {"h": "http://www.w3.org/1999/xhtml"}
heads = ["".join(th.itertext()) for th in page.findall(".//h:table[@class='members']//h:th", ns)]
check(heads[-5:] == ["スレッド開始", "返信した数", "返信された数", "主な返信先", "主な返信元"],
      "HTML: the thread columns")
for m, row in zip(tally["members"], page.findall(".//h:tr[@class='member']", ns)):
    cells = [td for td in row.findall("h:td", ns)]
    numbers = ["".join(td.itertext()) for td in cells[-5:-2]]
    partners = [["".join(td.itertext())] for td in cells[-2:]]
    want = [", ".join("%s %s (%d)" % (x["id"], x["handle"], x["answers"]) for x in m[key])
            for key in ("answered", "answered_by")]
    got = [", ".join(t.strip() for t in td.itertext()) for td in cells[-2:]]
    check(numbers == [str(m["threads_started"]), str(m["answers_given"]),
                      str(m["answers_received"])] and got == want,
          "HTML: %s's threads %s %s" % (m["id"], numbers, got))
check_invariants("samples, April", ["--dates", "1998/04/01..1998/04/30", *samples])
check_invariants("samples, numbers", ["--numbers", "00041..00103", *samples])
check_invariants("a log given twice", [samples[0], samples[0]])

with tempfile.TemporaryDirectory() as tmp:
    if GEN_LOG:
        generated = os.path.join(tmp, "generated.log")
        subprocess.run([GEN_LOG, generated, "2"], check=True)
        big = check_invariants("generated", [generated])
        check(len(big["posts"]) > 1000, "generated: a log of many posts")
        check_full("generated", generated, "--member", big["posts"][7]["id"])

    # Text: a line per post; with --grep the matching lines under it, numbered as in the log.
    code, text, err = run(POSTS, *samples)
    rows = text.decode("utf-8").split("\n")[:-1]
    check(code == 0 and len(rows) == len(listing["posts"]), "text: a line per post")
    check(all(r.split()[1].startswith("#") for r in rows), "text: number after the log's name")
    code, text, err = run(POSTS, "--grep", "オフ会|モデム", *samples)
    grep = posts_json("--grep", "オフ会|モデム", *samples)
    valid(grep, "grep")
    shown = [l for l in text.decode("utf-8").split("\n")[:-1] if l.startswith("    ")]
    want = sum(len(p["matches"]) for p in grep["posts"])
    check(code == 0 and len(shown) == want and want > 0, "text: each matching line shown")
    log_lines = {i: sjis_lines(s) for i, s in enumerate(samples)}
    for p in grep["posts"]:
        for n in p["matches"]:
            line = log_lines[p["file"]][n - 1].decode("cp932")
            check(("    %d: %s" % (n, line)) in shown, "text: match line %d shown" % n)
    code, sj, err = run(POSTS, "--encoding", "sjis", *samples)
    check(sj.decode("cp932").replace("\r\n", "\n") == run(POSTS, *samples)[1].decode("utf-8"),
          "text: --encoding sjis is the same listing in the logs' bytes, CR LF")

    # CSV: both encodings, a row per post, the JSON's figures.
    for extra in ([], ["--grep", "オフ会", "--full"]):
        c8 = run(POSTS, "--format", "csv", *extra, *samples)[1]
        cs = run(POSTS, "--format", "csv", "--encoding", "sjis", *extra, *samples)[1]
        check(c8.startswith(b"\xef\xbb\xbf") and not cs.startswith(b"\xef\xbb\xbf"),
              "CSV: the byte order mark with UTF-8 only")
        r8 = list(csv.reader(io.StringIO(c8.decode("utf-8-sig"), newline="")))
        rs = list(csv.reader(io.StringIO(cs.decode("cp932"), newline="")))
        check(r8 == rs, "CSV: both encodings read the same %s" % extra)
        doc = posts_json(*extra, *samples)
        check(len(r8) == len(doc["posts"]) + 1, "CSV: a row per post %s" % extra)
        for p, row in zip(doc["posts"], r8[1:]):
            check([int(row[1]), int(row[2]), row[5], int(row[8]), int(row[9]), int(row[10])] ==
                  [p["line"], p["number"], p["id"], p["own_chars"], p["quoted_chars"],
                   p["total_chars"]], "CSV: row of post %d" % p["number"])
            if extra:
                check(row[-1].replace("\r\n", "\n") == p["text"], "CSV: the post's text")
                check(row[-2] == " ".join(str(n) for n in p["matches"]), "CSV: the matches")

    # A log of odd texts: a formula for a handle, control bytes in a title, a long line.
    def header(number, ident, handle, title):
        return b"%05d/00099 %s  %s %s" % (number, ident, handle + b" " * (16 - len(handle)), title)
    odd_lines = [
        header(1, b"AAA00001", "=SUM(A1)".encode(), b"esc\x1b]0;owned\x07 title"),
        b"( 1)   98/04/01 10:00  (3)",
        b"body",
        b"L" * 300000,
        b"after the long line",
        header(2, b"BBB00002", "－ぽち".encode("cp932"), "Ｒｅ：esc\x1b]0;owned\x07 title".encode("cp932")),
        b"( 1)   98/04/01 11:00  (1)",
        b"reply",
    ]
    odd = os.path.join(tmp, "odd.log")
    open(odd, "wb").write(b"".join(l + b"\r\n" for l in odd_lines))
    code, text, err = run(POSTS, odd)
    check(b"\x1b" not in text and b"\x07" not in text and b"esc?]0;owned? title" in text,
          "text: control bytes shown as '?'")
    # A log named by another user with C1 controls in UTF-8 (OSC, ST, CSI): no control character
    # of its name reaches the terminal, in the listing or in a message.
    c1_name = os.path.join(tmp, "x\u009d0;owned\u009c\u009b2J.log")
    open(c1_name, "wb").write(open(odd, "rb").read())
    code, text, err = run(POSTS, "--verbose", c1_name)
    shown = "x?0;owned??2J.log".encode()
    check(code == 0 and all(b"\xc2" + bytes([c]) not in text + err for c in range(0x80, 0xA0)) and
          text.startswith(shown) and b"/" + shown + b": read as sjis" in err,
          "text and messages: a name's C1 controls shown as '?'")
    # In JSON they are escaped as JSON escapes the other control characters: the same strings
    # for a reader, nothing raw for a terminal.
    for tool, args in ((POSTS, ["--format", "json"]), (TALLY, ["--format", "json"])):
        code, out, err = run(tool, *args, c1_name)
        doc = json.loads(out)
        check(code == 0 and all(b"\xc2" + bytes([c]) not in out for c in range(0x80, 0xA0)) and
              b"x\\u009d0;owned\\u009c\\u009b2J.log" in out and
              doc["files"][0]["name"] == os.path.basename(c1_name),
              "%s JSON: a name's C1 controls escaped" % os.path.basename(tool))
    # CSV on a terminal, as velk-tally's: control characters as '?', the rows and their CR LF
    # kept; piped, the log's bytes.
    code, shown = run_on_terminal(POSTS, "--format", "csv", "--full", odd, c1_name)
    piped = run(POSTS, "--format", "csv", "--full", odd, c1_name)[1]
    check(code == 0 and b"\x1b" not in shown and b"\x07" not in shown and b"\xc2\x9b" not in shown and
          b"esc?]0;owned? title" in shown and b"x?0;owned??2J.log," in shown and
          shown.count(b"\r\n") == piped.count(b"\r\n") and b"\x1b" in piped,
          "CSV on a terminal: control characters shown as '?'")
    doc = posts_json("--full", odd)
    valid(doc, "odd")
    check(doc["posts"][1]["answers"] == {"file": 0, "number": 1, "line": 1},
          "a full-width reply mark answers the half-width topic")
    full_lines = doc["posts"][0]["text"].split("\n")
    check(full_lines[3] == "L" * 262144 + "〔以下省略〕" and full_lines[4] == "after the long line",
          "--full: a line longer than the reader keeps is cut, with its mark")
    rows = list(csv.reader(io.StringIO(run(POSTS, "--format", "csv", odd)[1].decode("utf-8-sig"),
                                       newline="")))
    check(rows[1][6] == "'=SUM(A1)", "CSV: a handle that would be a formula is guarded")
    check(rows[2][11:13] == ["1", "1"], "CSV: the answered post's number and line")

    # The same log kept in UTF-8 and EUC-JP: the same listing and the same texts.
    for enc, suffix in (("utf-8", "utf8"), ("euc-jp", "euc")):
        converted = os.path.join(tmp, "cafe." + suffix)
        data = open(samples[0], "rb").read().decode("cp932")
        open(converted, "wb").write(data.encode(enc))
        a = posts_json("--full", samples[0])["posts"]
        b = posts_json("--full", converted)["posts"]
        check(a == b, "--full: the %s log lists as its Shift-JIS original" % enc)

    # Exit statuses.
    code, out, err = run(POSTS, "--member", "ZZZ99999", *samples)
    check(code == 1 and out == b"", "none listed: status 1, nothing written")
    for args in (["--grep", "(", *samples], ["--title", "[", *samples],
                 ["--quote", "a**(", *samples], ["--format", "xml", *samples],
                 ["--bogus", *samples], [], ["--full", "-"]):
        code, out, err = run(POSTS, *args)
        check(code == 2 and out == b"" and err != b"", "status 2, nothing listed: %s" % args)
    code, out, err = run(POSTS, "--grep", "(", *samples)
    check(b"--grep: " in err and b"(position " in err, "a refused pattern: its message")
    code, out, err = run(POSTS, "--x\x1b[2J\x07", *samples)
    check(code == 2 and err.split(b"\n")[0] == b"velk-posts: unknown option: --x?[2J?",
          "a usage error shows an argument's control bytes as ?")
    check(run(POSTS, "--help")[0] == 0 and run(POSTS, "--version")[1].startswith(b"velk-posts "),
          "--help and --version")

    # A failure midway: what was listed stands; -o creates nothing and keeps an old file.
    missing = os.path.join(tmp, "missing.log")
    code, out, err = run(POSTS, samples[0], missing, samples[1])
    first = run(POSTS, samples[0])[1]
    check(code == 1 and out == first and "開けません" in err.decode(),
          "a log that cannot be opened: status 1 after the posts before it")
    code, out, err = run(POSTS, "--format", "json", samples[0], missing)
    check(code == 1 and out.startswith(b"{") and not out.endswith(b"]\n}\n") and
          out.count(b'"own_chars"') == len(posts_json(samples[0])["posts"]),
          "JSON left unfinished at a failure, after the posts before it")
    target = os.path.join(tmp, "out.json")
    code, out, err = run(POSTS, "--format", "json", "-o", target, samples[0], missing)
    check(code == 1 and not os.path.exists(target) and os.listdir(tmp).count("out.json") == 0,
          "-o: nothing created when the run fails")
    check(not [n for n in os.listdir(tmp) if n.startswith(".out.json")], "-o: no file left over")
    open(target, "wb").write(b"old")
    run(POSTS, "-o", target, samples[0], missing)
    check(open(target, "rb").read() == b"old", "-o: an old file stays when the run fails")
    code, out, err = run(POSTS, "--format", "json", "-o", target, *samples)
    check(code == 0 and out == b"" and
          open(target, "rb").read() == run(POSTS, "--format", "json", *samples)[1],
          "-o: the listing in FILE, nothing on standard output")
    code, out, err = run(POSTS, "-o", samples[0], samples[0])
    check(code == 2 and "itself" in err.decode(), "-o that is a log: a usage error")
    bad_date = os.path.join(tmp, "bad.log")
    open(bad_date, "wb").write(open(samples[1], "rb").read().replace(b"98/05/11", b"98/02/30"))
    code, out, err = run(POSTS, bad_date)
    check(code == 1 and "日付" in err.decode() and out.count(b"\n") == 1,
          "an invalid date: the posts before it, then status 1")
    code, out, err = run(POSTS, "--dates", "1998/13/01..1998/12/31", *samples)
    check(code == 1 and out == b"" and "日付" in err.decode(), "an unreadable bound: status 1")

    # Standard input, once, where it stands among the logs.
    with open(samples[1], "rb") as f:
        code, out, err = run(POSTS, "--format", "json", samples[0], "-", stdin=f)
    doc = json.loads(out)
    check(code == 0 and doc["posts"] == posts_json(*samples)["posts"] and
          doc["request"]["logs"][1]["stdin"], "standard input as a log")

print("%d passed, %d failed" % (passed, len(failures)))
sys.exit(1 if failures else 0)
