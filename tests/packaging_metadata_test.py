#!/usr/bin/env python3
"""What the desktop reads of an installed Velk: the desktop entry passes desktop-file-validate
and starts velk with its icon; the AppStream metadata passes appstreamcli validate, names the
project's version as its release and every installed program among what it provides; the icon's
PNGs are 48 and 256 pixels square and are what velk.svg renders to now (rsvg-convert), so the
drawing and the pictures cannot drift apart. A check whose tool is missing is skipped (exit 77
when any was).

usage: packaging_metadata_test.py PACKAGING_DIR VERSION PROGRAM...
"""
import configparser
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

failures, skipped = [], []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAIL: " + message)


def tool(name, package):
    if shutil.which(name) is None:
        skipped.append(name)
        print(f"SKIP: {name} is missing (package {package})")
        return False
    return True


def png_pixels(path):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA PNG, as rsvg-convert writes it."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert (depth, colour, interlace) == (8, 6, 0), f"{path}: not 8-bit RGBA, non-interlaced"
    raw, stride, rows, previous = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = previous[x]
            c = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def main():
    folder, version, programs = sys.argv[1], sys.argv[2], set(sys.argv[3:])

    desktop = os.path.join(folder, "velk.desktop")
    if tool("desktop-file-validate", "desktop-file-utils"):
        run = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
        check(run.returncode == 0 and not run.stdout.strip(),
              f"desktop-file-validate: {run.stdout.strip()} {run.stderr.strip()}")
    entry = configparser.RawConfigParser(strict=True)
    entry.optionxform = str
    entry.read(desktop, encoding="utf-8")
    section = entry["Desktop Entry"]
    check(section.get("Exec", "").split()[0] == "velk", "the desktop entry does not start velk")
    check(section.get("Icon") == "velk", "the desktop entry's icon is not velk's")
    check(section.get("Name[ja]", "") != "", "the desktop entry has no Japanese name")

    (metainfo,) = glob.glob(os.path.join(folder, "*.metainfo.xml"))
    if tool("appstreamcli", "appstream"):
        run = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo],
                             capture_output=True, text=True)
        check(run.returncode == 0, f"appstreamcli validate: {run.stdout.strip()}")
    root = ET.parse(metainfo).getroot()
    lang = "{http://www.w3.org/XML/1998/namespace}lang"
    check(root.findtext("launchable") == "velk.desktop", "the metadata launches no velk.desktop")
    check(os.path.basename(metainfo) == root.findtext("id") + ".metainfo.xml",
          "the metadata's file is not named by its id")
    releases = [r.get("version") for r in root.iter("release")]
    check(releases[:1] == [version], f"the newest release is {releases[:1]}, not {version}")
    provided = {b.text for b in root.iter("binary")}
    check(provided == programs, f"the metadata provides {sorted(provided)}, "
                                f"the installation {sorted(programs)}")
    for tag in ("name", "summary"):
        check(any(e.get(lang) == "ja" for e in root.iter(tag)), f"the metadata has no Japanese {tag}")
    check(any(s.findtext("image", "").startswith("https://") for s in root.iter("screenshot")),
          "the metadata refers to no screenshot")

    icons = os.path.join(folder, "icons")
    for size in (48, 256):
        png = os.path.join(icons, f"velk-{size}.png")
        width, height, rows = png_pixels(png)
        check((width, height) == (size, size), f"{png} is {width}x{height}")
        if not tool("rsvg-convert", "librsvg2-bin"):
            continue
        with tempfile.TemporaryDirectory() as scratch:
            fresh = os.path.join(scratch, "icon.png")
            subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size),
                            os.path.join(icons, "velk.svg"), "-o", fresh], check=True)
            _, _, now = png_pixels(fresh)
        worst = max((abs(p - q) for r, s in zip(rows, now) for p, q in zip(r, s)), default=0)
        # A renderer's rounding may move a channel by a step or two; a changed drawing, far more.
        check(worst <= 8, f"{png} is not what velk.svg renders to now (a channel off by {worst}):"
                          " run packaging/icons/render")

    if failures:
        print(f"0 passed, {len(failures)} failed")
        return 1
    if skipped:
        return 77
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
