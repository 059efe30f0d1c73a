#!/usr/bin/env python3
"""velk-tally's CSV, JSON and HTML read back with standard readers and held against its text
report: the CSV through the csv module (UTF-8 with its mark, and CP932), the JSON validated
against the schema in the repository (jsonschema), the HTML parsed as XML (every member row,
every chart, no script). Cases: the sample logs, a log of handles that need escaping (, " < &,
NEC and IBM extension characters, text a spreadsheet would take for a formula), and a log
without posts.

usage: exports_cli_test.py VELK_TALLY SCHEMA SAMPLES_DIR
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


def run(*args):
    done = subprocess.run([TALLY, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise RuntimeError("velk-tally %s: %s" % (args, done.stderr.decode()))
    return done.stdout


def report_members(sjis_report):
    """Members of a by-characters report, read by byte columns of the CP932 lines."""
    lines = sjis_report.split(b"\r\n")
    rules = [i for i, l in enumerate(lines) if l == b"*" + b"-" * 75 + b"*"]
    members = []
    for line in lines[rules[0] + 1:rules[1] - 2]:
        def col(a, b):
            return line[a - 1:b].decode("cp932").strip()
        members.append({
            "char_rank": int(col(1, 4)),
            "id": col(6, 13),
            "handle": line[14:30].rstrip(b" ").decode("cp932"),
            "total_chars": int(col(32, 43).replace(",", "")),
            "posts": int(col(45, 51).replace(",", "")),
            "post_rank": int(col(53, 56)),
            "average": int(col(59, 64).replace(",", "")),
            "average_rank": int(col(66, 69)),
            "quote_ratio": float(col(72, 76)),
        })
    totals = lines[rules[1] - 1].decode("cp932").split()
    return members, totals


FORMULA_HEADS = "=+-@\uff1d\uff0b\uff0d\uff20"  # and their full-width forms ＝＋－＠


def looks_like_formula(text):
    """Whether a spreadsheet would take a cell for a formula: a head of FORMULA_HEADS, also
    after blanks, or a TAB or CR first."""
    rest = text.lstrip(" \u3000")
    return text[:1] in ("\t", "\r") or (rest[:1] != "" and rest[:1] in FORMULA_HEADS)


def unguard(text):
    """A CSV text field without the apostrophe that keeps spreadsheets from taking it as a formula."""
    if text.startswith("'") and looks_like_formula(text[1:]):
        return text[1:]
    return text


def check_case(name, args):
    text = run("--encoding", "sjis", *args)
    members, totals = report_members(text)

    # CSV, UTF-8 with its mark and CP932: the same rows, and the report's figures.
    csv_utf8 = run("--format", "csv", *args)
    csv_sjis = run("--format", "csv", "--encoding", "sjis", *args)
    check(csv_utf8.startswith(b"\xef\xbb\xbf"), name + ": CSV begins with the byte order mark")
    check(not csv_sjis.startswith(b"\xef\xbb\xbf"), name + ": CP932 CSV has no mark")
    for data in (csv_utf8, csv_sjis):
        check(data.endswith(b"\r\n") and data.count(b"\n") == data.count(b"\r\n"),
              name + ": CSV lines end in CR LF")
    rows = list(csv.reader(io.StringIO(csv_utf8.decode("utf-8-sig"), newline="")))
    rows_sjis = list(csv.reader(io.StringIO(csv_sjis.decode("cp932"), newline="")))
    check(rows == rows_sjis, name + ": both CSV encodings read the same")
    check(len(rows) == len(members) + 1 and len(rows[0]) == 13, name + ": CSV header and rows")
    for m, row in zip(members, rows[1:]):
        got = {
            "char_rank": int(row[0]), "post_rank": int(row[1]), "average_rank": int(row[2]),
            "id": unguard(row[3]), "handle": unguard(row[4]), "total_chars": int(row[7]),
            "posts": int(row[8]), "average": int(row[9]), "quote_ratio": float(row[10]),
        }
        check(got == m, "%s: CSV row %s is the report's %s" % (name, got, m))
        check(row[4].startswith("'") == looks_like_formula(m["handle"]),
              "%s: CSV handle %r guarded as a formula's head needs" % (name, row[4]))
        check(int(row[5]) + int(row[6]) == int(row[7]), name + ": own + quoted = total")
        check(row[11] <= row[12], name + ": first post not after the last")

    # JSON: valid against the schema, and the report's figures.
    doc = json.loads(run("--format", "json", *args))
    schema = json.load(open(SCHEMA, encoding="utf-8"))
    errors = list(jsonschema.Draft202012Validator(schema).iter_errors(doc))
    check(not errors, "%s: JSON against the schema: %s" % (name, [e.message for e in errors[:3]]))
    check(len(doc["members"]) == len(members), name + ": JSON members")
    for m, j in zip(members, doc["members"]):
        got = {k: j[k] for k in m if k != "average"}
        got["average"] = int(j["average"])
        check(got == m, "%s: JSON member %s is the report's %s" % (name, got, m))
        check(sum(c["posts"] for c in j["months"]) == j["posts"], name + ": months add up")
    t = doc["totals"]
    check(totals[1] == format(t["members"], ","), name + ": JSON totals, members")
    check(sum(d["posts"] for d in doc["days"]) == t["posts"], name + ": days add up")
    check(sum(h["posts"] for w in doc["weekday_hours"] for h in w["hours"]) == t["posts"],
          name + ": weekday hours add up")
    check(sum(f["posts"] for f in doc["files"]) == t["posts"], name + ": files add up")

    # HTML: well-formed, a row per member with its ID and handle, four charts, no script.
    html = run("--format", "html", *args)
    try:
        root = ET.fromstring(html)
    except ET.ParseError as e:
        check(False, "%s: HTML is not well-formed: %s" % (name, e))
        return
    ns = {"h": "http://www.w3.org/1999/xhtml", "s": "http://www.w3.org/2000/svg"}
    rows = root.findall(".//h:tr[@class='member']", ns)
    check(len(rows) == len(members), name + ": an HTML row per member")
    for m, row in zip(members, rows):
        cells = ["".join(td.itertext()) for td in row.findall("h:td", ns)]
        check(cells[3] == m["id"] and cells[4] == m["handle"],
              "%s: HTML row %s names %s" % (name, cells[3:5], m["handle"]))
    for chart in ("chart-activity", "chart-heatmap", "chart-members", "chart-files"):
        figure = root.find(".//h:figure[@id='%s']" % chart, ns)
        check(figure is not None and figure.find("s:svg", ns) is not None,
              "%s: %s drawn" % (name, chart))
    check(not root.findall(".//h:script", ns) and not root.findall(".//s:script", ns),
          name + ": no script")
    pre = "".join(root.find(".//h:pre", ns).itertext())
    check(pre == text.decode("cp932").replace("\r\n", "\n"), name + ": the report in <pre>")

    # -o writes the chosen format, and standard output then shows the report.
    with tempfile.TemporaryDirectory() as tmp:
        for fmt, want in (("csv", csv_utf8), ("html", html)):
            out = os.path.join(tmp, "out." + fmt)
            shown = run("--format", fmt, "-o", out, *args)
            check(open(out, "rb").read() == want, "%s: -o %s" % (name, fmt))
            check(shown == run(*args), "%s: stdout with -o %s shows the report" % (name, fmt))


def sjis_log(posts):
    """A log of posts (number, id, handle, title, date, body lines) in CP932 with CR LF."""
    lines = []
    for number, ident, handle, title, stamp, body in posts:
        hb = handle if isinstance(handle, bytes) else handle.encode("cp932")
        lines.append(b"%05d/00099 %s  %s %s" % (number, ident.encode(), hb + b" " * (16 - len(hb)),
                                                 title.encode("cp932")))
        lines.append(b"( 1)   " + stamp.encode() + b"  (3)")
        lines.extend(l.encode("cp932") for l in body)
    return b"".join(l + b"\r\n" for l in lines)


with tempfile.TemporaryDirectory() as tmp:
    tricky = os.path.join(tmp, "tricky.log")
    with open(tricky, "wb") as f:
        f.write(sjis_log([
            (1, "AAA00001", "a,b", "t", "98/04/01 10:00", ["hello", "> quoted"]),
            (2, "BBB00002", 'say "hi"', "t", "98/04/02 11:00", ["x"]),
            (3, "CCC00003", "<b>&amp;", "<i>", "98/04/03 12:00", ["yy"]),
            # NEC special ①㈱ and IBM extension ⅰ髙, as their CP932 codes (Python's own codec
            # would write the NEC-selected copies of the latter two).
            (4, "DDD00004", b"\x87\x40\x87\x8a\xfa\x40\xfb\xfc", "t", "98/04/04 13:00", ["zzz"]),
            (5, "EEE00005", "=SUM(A1)", "t", "98/04/05 14:00", ["wwww"]),
            (6, "FFF00006", "-ぽち-", "t", "98/04/06 15:00", ["vvvvv"]),
            (7, "GGG00007", "＋ぽち", "t", "98/04/07 16:00", ["uuuuuu"]),
            (8, "HHH00008", " =x", "t", "98/04/08 17:00", ["ttttttt"]),
            (9, "III00009", "　＠x", "t", "98/04/09 18:00", ["ssssssss"]),
        ]))
    empty = os.path.join(tmp, "empty.log")
    open(empty, "wb").close()
    samples = [os.path.join(SAMPLES, n) for n in ("cafe_1998-04.log", "gear_1998-05.log")]
    for name, args in (
        ("samples", samples),
        ("samples, April", ["--dates", "1998/04/01..1998/04/30", *samples]),
        ("escaping", [tricky]),
        ("no posts", [empty]),
    ):
        check_case(name, args)

    # The HTML names the logs as the files chart does, without the user's folders, unless
    # --full-paths; a name that is not UTF-8 shows converted from CP932, as the window shows it.
    sjis_name = os.path.join(tmp.encode(), "会議室".encode("cp932") + b".log")
    with open(sjis_name, "wb") as f:
        f.write(open(tricky, "rb").read())
    for full in (False, True):
        html = run("--format", "html", *(["--full-paths"] if full else []), tricky, sjis_name).decode()
        items = [("".join(li.itertext())) for li in ET.fromstring(html).iter(
            "{http://www.w3.org/1999/xhtml}li")]
        want = [tricky, tmp + "/会議室.log"] if full else ["tricky.log", "会議室.log"]
        check(items == want, "HTML log list %s with full paths %s" % (items, full))
        check((tmp in html) == full, "HTML tells the folder %s only with --full-paths" % tmp)
        check("\ufffd" not in html, "HTML shows the CP932 name converted")
    doc = json.loads(run("--format", "json", tricky, sjis_name))
    check([l["name"] for l in doc["request"]["logs"]] == ["tricky.log", "会議室.log"] and
          doc["request"]["logs"][1]["path"] == tmp + "/会議室.log", "JSON log names and paths")

print("%d passed, %d failed" % (passed, len(failures)))
sys.exit(1 if failures else 0)
