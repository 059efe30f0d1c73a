#!/usr/bin/env python3
"""Writes samples/aircraft/: a small made-up installation of the terminal program, for trying the
log folder browser and velk-rooms at once:

    ./build/cli/velk-rooms --main-folder samples/aircraft forums
    ./build/cli/velk-rooms --main-folder samples/aircraft rooms FTEST

Global.Dat names the log folder C:\\AC97\\Log as it would on the old PC; on this machine the
folder is found as Log/ below the main folder. The forum FTEST holds the two sample logs as
rooms 1 and 3 and a further log, named by MES.LOG and ARLIST.DAT; fhobby is a forum folder in
lower case; MAIL and OLD.BAK are never forums; PATIO holds one room.

Run from anywhere: python3 samples/make_aircraft_sample.py
"""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "aircraft")
LOG = os.path.join(ROOT, "Log")


def sj(text):
    return text.encode("cp932")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def lines(*items):
    return b"".join((i if isinstance(i, bytes) else sj(i)) + b"\r\n" for i in items)


def sample_log(name):
    with open(os.path.join(HERE, name), "rb") as f:
        return f.read()


def room_line(number, posts, name):
    # The room name starts at byte 29, under the header's 会議室名.
    head = b"%2d  %5d (%4d) 98/05/12 " % (number, posts, 0)
    return head + b" " * (28 - len(head)) + sj(name)


def main():
    if os.path.isdir(ROOT):
        shutil.rmtree(ROOT)
    path = sj("C:\\AC97\\Log")
    write(os.path.join(ROOT, "Global.Dat"), b"\x01\x00" + bytes([len(path)]) + path + b"\x00" * 16)
    write(os.path.join(ROOT, "FLIST.DAT"), lines(
        "テストフォーラム (GO FTEST) nifty:FTEST",
        "趣味のフォーラム（GO FHOBBY） Nifty:FHOBBY",
    ))

    forum = os.path.join(LOG, "FTEST")
    write(os.path.join(forum, "MES_01.LOG"), sample_log("cafe_1998-04.log"))
    write(os.path.join(forum, "MES_03.LOG"), sample_log("gear_1998-05.log"))
    write(os.path.join(forum, "AR_00001.LOG"), sample_log("gear_1998-05.log"))
    write(os.path.join(forum, "MES.LOG"), lines(
        "テストフォーラム 会議室一覧",
        "番号　発言 (未読) 　最新　　会議室名",
        room_line(1, 6, "喫茶室"),
        room_line(2, 0, "自己紹介"),
        "＞ 3 は機材の会議室です",
        room_line(3, 3, "機材相談"),
    ))
    write(os.path.join(forum, "ARLIST.DAT"), lines(
        '98/05/12,N,AR_00001.LOG,"機材相談（過去ログ）"',
    ))

    write(os.path.join(LOG, "fhobby", "Mes_02.Log"), sample_log("cafe_1998-04.log"))
    write(os.path.join(LOG, "MAIL", "MES_01.LOG"), b"")
    write(os.path.join(LOG, "OLD.BAK", "MES_01.LOG"), b"")
    write(os.path.join(LOG, "PATIO", "星空の部屋", "MES_01.LOG"), sample_log("gear_1998-05.log"))


if __name__ == "__main__":
    main()
