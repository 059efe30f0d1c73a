#!/usr/bin/env python3
"""Writes the sample conference-room logs of this folder (Shift-JIS, CR LF).

The logs are made up: members, handles and posts are invented. They show what a screen log of
the service holds: room lines, menus and prompts between posts, long (five-digit) and short
(three-digit) post headers, date lines, quoted lines of several kinds, a deleted post, a post of
an ID shown as "********", and end marks.

Run from anywhere: python3 samples/make_samples.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
END_MARK = " \x08"


def sj(text):
    return text.encode("cp932")


def pad(text, width):
    b = sj(text)
    return b + b" " * (width - len(b))


def long_header(number, member, handle, title):
    return b"%05d/%05d %s  %s %s" % (number, 250, sj(member), pad(handle, 16), sj(title))


def short_header(number, member, handle, title):
    return b"%03d/%03d   %s  %s  %s" % (number, 250, sj(member), pad(handle, 16), sj(title))


def date_line(room, stamp, lines):
    return b"(%2d)   %s  %s" % (room, sj(stamp), sj("（%d行）" % lines))


def room_line(forum, room, name, date):
    return sj("- %s MES(%d): %s %s -" % (forum, room, name, date))


def post(header, room, stamp, body):
    return [header, date_line(room, stamp, len(body))] + [sj(line) for line in body]


def write(name, lines):
    with open(os.path.join(HERE, name), "wb") as f:
        for line in lines:
            f.write((line if isinstance(line, bytes) else sj(line)) + b"\r\n")


def cafe():
    lines = [
        "会議室メニュー  1:喫茶室  2:自己紹介  3:機材相談",
        "番号？ 1",
        room_line("ﾃｽﾄﾌｫｰﾗﾑ", 1, "喫茶室", "98/04/01"),
        "未読発言を読みます",
    ]
    lines += post(long_header(101, "KTA01234", "かもめ", "春の新メニュー"), 1, "98/04/01 09:15", [
        "こんにちは、かもめです。",
        "駅前の喫茶店で桜のパフェが始まりました。",
        "",
        "ｼｮｰﾄｹｰｷも おすすめ です。",
    ])
    lines += post(long_header(102, "MRB20001", "ひばり", "Re:春の新メニュー"), 1,
                  "98/04/01 21:40", [
        "> 駅前の喫茶店で桜のパフェが始まりました。",
        "　＞ｼｮｰﾄｹｰｷも おすすめ です。",
        "",
        "週末に行ってみます。",
        "情報ありがとう。",
    ])
    lines += [END_MARK.encode("ascii") + sj("（続きはありません）"), "コマンド？ N"]
    lines.append(room_line("ﾃｽﾄﾌｫｰﾗﾑ", 1, "喫茶室", "98/04/03"))
    lines += post(long_header(103, "KTA01234", "かもめ＠外出中", "Re^2:春の新メニュー"), 1,
                  "98/04/03 07:02", [
        "｜週末に行ってみます。",
        "|情報ありがとう。",
        "ぜひ感想を聞かせてください。",
    ])
    lines += post(long_header(104, "********", "", "（この発言は表示できません）"), 1,
                  "98/04/03 12:00", ["xxxxxxxx"])
    lines += post(long_header(105, "SNW00777", "つばめ", "発言者削除"), 1, "98/04/04 18:30",
                  ["この発言は発言者によって削除されました"])
    lines += post(long_header(106, "SNW00777", "つばめ", "はじめまして"), 1, "98/04/05 23:59", [
        "つばめと申します。よろしくお願いします。",
        "》かもめさん",
        "〉ひばりさん",
        "≫みなさん",
        "   > 半角空白のあとの引用",
        "quote > not at the head",
    ])
    lines += [END_MARK.encode("ascii"), "会議室を終わります", "ｵﾂｶﾚｻﾏﾃﾞｼﾀ"]
    write("cafe_1998-04.log", lines)


def gear():
    # Short headers, as some terminal programs show them, and a header not followed by a date
    # line (the service cut the screen), which is not a post.
    lines = [
        room_line("ﾃｽﾄﾌｫｰﾗﾑ", 3, "機材相談", "98/05/10"),
        short_header(41, "MRB20001", "ひばり", "モデムの速度"),
        date_line(3, "98/05/10 22:05", 3),
        "28.8kbpsのモデムを買いました。",
        "つながりが速くて快適です。",
        ">33.6kは？",
        short_header(42, "KTA01234", "かもめ", "Re:モデムの速度"),
        "（画面が乱れました）",
        short_header(43, "NKT00042", "うみねこ", "Re:モデムの速度"),
        date_line(3, "98/05/11 06:30", 2),
        "＞28.8kbpsのモデムを買いました。",
        "うちは14.4kです。そろそろ買い替えたい。",
        END_MARK.encode("ascii") + sj("［次の発言］"),
        "コマンド？ E",
    ]
    write("gear_1998-05.log", lines)


if __name__ == "__main__":
    cafe()
    gear()
