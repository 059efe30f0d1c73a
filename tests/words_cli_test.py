#!/usr/bin/env python3
"""velk-tally --words end to end: the JSON valid against the schema in the repository and in the
orders it promises, the CSV word table the same words as the JSON, the HTML's ことば section,
--exclude-art, and the bad input the word count meets: no dictionary, a user's stop list that
cannot be used, --words with the text report.

usage: words_cli_test.py VELK_TALLY SCHEMA SAMPLES_DIR
"""
import csv
import io
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import jsonschema

TALLY, SCHEMA, SAMPLES = sys.argv[1:4]
failures = []
passed = 0


def check(ok, what):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(what)
        print("FAIL: " + what)


def run(*args, env=None, status=0):
    done = subprocess.run([TALLY, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=env)
    if done.returncode != status:
        raise RuntimeError("velk-tally %s: status %d: %s" % (args, done.returncode,
                                                             done.stderr.decode()))
    return done.stdout, done.stderr.decode()


def sjis_log(posts):
    """A log of posts (number, id, handle, title, date, body lines) in CP932 with CR LF."""
    lines = []
    for number, ident, handle, title, stamp, body in posts:
        hb = handle.encode("cp932")
        lines.append(b"%05d/00099 %s  %s %s" % (number, ident.encode(), hb + b" " * (16 - len(hb)),
                                                 title.encode("cp932")))
        lines.append(b"( 1)   " + stamp.encode() + b"  (3)")
        lines.extend(l.encode("cp932") for l in body)
    return b"".join(l + b"\r\n" for l in lines)


ART = ["┏━━━┓", "┃　　┃", "┃　　┃", "┃　　┃", "┗━━━┛"]

with tempfile.TemporaryDirectory() as tmp:
    # Config folder of its own, so that the machine's stop list plays no part.
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(tmp, "config"))
    hand = os.path.join(tmp, "hand.log")
    with open(hand, "wb") as f:
        f.write(sjis_log([
            (1, "AAA00001", "アリス", "映画", "98/04/01 10:00",
             ["映画を見ました。面白いｗｗｗ", "> 音楽の話は別？(笑)", "本当？(^^)"]),
            (2, "BBB00002", "ボブ", "Re:映画", "98/04/02 11:00", ["映画は最高！(笑)", "(1) と (注)"]),
            (3, "BBB00002", "ボブ", "絵", "98/05/02 09:00", ART),
            (4, "AAA00001", "アリス", "旅行", "98/05/03 09:00", ["週末は旅行です"]),
        ]))
    samples = [os.path.join(SAMPLES, n) for n in ("cafe_1998-04.log", "gear_1998-05.log")]
    schema = json.load(open(SCHEMA, encoding="utf-8"))
    validator = jsonschema.Draft202012Validator(schema)

    for name, args in (("samples", samples), ("by hand", [hand]),
                       ("by hand, art left out", ["--exclude-art", hand])):
        doc = json.loads(run("--words", "--format", "json", *args, env=env)[0])
        errors = list(validator.iter_errors(doc))
        check(not errors, "%s: JSON against the schema: %s" % (name, [e.message for e in errors[:3]]))
        w = doc["words"]
        check(w["dictionary"] != "", name + ": the dictionary named")
        order = lambda e: (-e["count"], e["word"].encode("utf-8"))
        check(w["top"] == sorted(w["top"], key=order), name + ": top by count, ties by bytes")
        for m in w["months"]:
            check(m["top"] == sorted(m["top"], key=order), name + ": a month's words in order")
        check([m["month"] for m in w["months"]] == sorted({m["month"] for m in w["months"]}),
              name + ": months once each, in order")
        check([m["id"] for m in w["members"]] == [m["id"] for m in doc["members"]],
              name + ": members in the report's order")
        for m in w["members"]:
            scores = [k["score"] for k in m["keywords"]]
            check(scores == sorted(scores, reverse=True), name + ": keywords by score")
        # A word's count is the sum of its members' counts, where every member lists it.
        for e in w["top"]:
            users = [m for m in w["members"] if any(x["word"] == e["word"] for x in m["words"])]
            if len(users) == e["members"]:
                got = sum(x["count"] for m in users for x in m["words"] if x["word"] == e["word"])
                check(got == e["count"], "%s: %s counted by its members" % (name, e["word"]))

        # The CSV is the word table, the JSON's top its first rows.
        rows = list(csv.reader(io.StringIO(
            run("--words", "--format", "csv", *args, env=env)[0].decode("utf-8-sig"), newline="")))
        check(rows[0] == ["word", "count", "members", "first_month"], name + ": CSV header")
        check([[e["word"], str(e["count"]), str(e["members"]), e["first_month"]]
               for e in w["top"]] == rows[1:1 + len(w["top"])], name + ": CSV rows are the words")

        # The HTML keeps the report's sections and adds the words with their charts.
        root = ET.fromstring(run("--words", "--format", "html", *args, env=env)[0])
        ns = {"h": "http://www.w3.org/1999/xhtml", "s": "http://www.w3.org/2000/svg"}
        check(root.find(".//h:section[@id='words']", ns) is not None, name + ": HTML ことば section")
        for chart in ("chart-members", "chart-words", "chart-word-months"):
            figure = root.find(".//h:figure[@id='%s']" % chart, ns)
            check(figure is not None and figure.find("s:svg", ns) is not None,
                  "%s: %s drawn" % (name, chart))

    # The hand log's words, known by hand: the quoted line's 音楽, 話 and (笑) and ？ count
    # nowhere, nor (1) and (注); 見る, ｗｗｗ and Re are on the shipped stop list.
    doc = json.loads(run("--words", "--format", "json", hand, env=env)[0])
    top = {e["word"]: (e["count"], e["members"], e["first_month"]) for e in doc["words"]["top"]}
    check(top == {"映画": (4, 2, "1998-04"), "旅行": (2, 1, "1998-05"), "週末": (1, 1, "1998-05"),
                  "面白い": (1, 1, "1998-04"), "本当": (1, 1, "1998-04"), "最高": (1, 1, "1998-04"),
                  "絵": (1, 1, "1998-05")}, "hand: the words %s" % top)
    members = {m["id"]: m for m in doc["words"]["members"]}
    expressions = lambda m: (m["laughs"], m["kaomoji"], m["questions"], m["exclamations"],
                             m["art_posts"])
    check(expressions(members["AAA00001"]) == (1, 1, 1, 0, 0), "hand: Alice's expressions")
    check(expressions(members["BBB00002"]) == (1, 0, 0, 1, 1), "hand: Bob's expressions")
    check(doc["words"]["art_posts"] == [{"file": 0, "number": 3, "id": "BBB00002"}],
          "hand: the art post listed")
    check("exclude_art" not in doc["request"] and doc["totals"]["posts"] == 4,
          "hand: art counted by default")
    left = json.loads(run("--words", "--exclude-art", "--format", "json", hand, env=env)[0])
    check(left["request"].get("exclude_art") is True and left["totals"]["posts"] == 3 and
          left["words"]["art_posts"] == doc["words"]["art_posts"] and
          "絵" not in [e["word"] for e in left["words"]["top"]],
          "hand: --exclude-art leaves the art post out of the ranking and the words")

    # Without --words the export has no words, and is the same as before.
    plain = run("--format", "json", hand, env=env)[0]
    check("words" not in json.loads(plain), "no words without --words")

    # No dictionary: the package named, status 1, nothing on standard output; the tally without
    # --words is unaffected. (MeCab reads a ~/.mecabrc before $MECABRC: the home has none.)
    nodict = dict(env, MECABRC=os.path.join(tmp, "none"), HOME=tmp)
    out, err = run("--words", "--format", "json", hand, env=nodict, status=1)
    check(out == b"" and "mecab-ipadic-utf8" in err, "no dictionary: %r" % err)
    check(run("--format", "json", hand, env=nodict)[0] == plain, "no dictionary: the tally works")

    # A user's stop list that is not UTF-8: said, and the shipped list used.
    os.makedirs(os.path.join(tmp, "config", "velk"))
    user = os.path.join(tmp, "config", "velk", "stopwords.txt")
    with open(user, "wb") as f:
        f.write("映画\r\n".encode("cp932"))
    out, err = run("--words", "--format", "json", hand, env=env)
    check(user in err and "UTF-8" in err, "a CP932 stop list is said: %r" % err)
    check(json.loads(out)["words"] == doc["words"], "a CP932 stop list: the shipped one used")
    with open(user, "w", encoding="utf-8") as f:
        f.write("# mine\n映画\n")
    out, err = run("--words", "--format", "json", hand, env=env)
    words = [e["word"] for e in json.loads(out)["words"]["top"]]
    check(err == "" and "映画" not in words and "見る" in words, "the user's list replaces the shipped one")

    # --words with the text report is a usage error.
    out, err = run("--words", hand, env=env, status=2)
    check(out == b"" and "--words needs --format" in err, "--words with the text report")

print("%d passed, %d failed" % (passed, len(failures)))
sys.exit(1 if failures else 0)
