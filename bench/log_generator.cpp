// The log generator; see log_generator.h.
#include "bench/log_generator.h"

#include <iconv.h>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "sjis/convert.h"

namespace bench {
namespace {

// UTF-8 source words that GenerateLog converts to CP932. Full-width text, half-width katakana and
// ASCII are mixed, so body lines hold both one-byte and two-byte characters.
const char* const kWords[] = {
    "会議室",     "発言",       "ありがとう",   "ございます",
    "こんにちは", "今日は",     "昨日の",       "話題",
    "について",   "思います",   "ですが",       "でした",
    "ところで",   "なるほど",   "確かに",       "そうですね",
    "パソコン",   "モデム",     "通信",         "ソフト",
    "新しい",     "古い",       "速度",         "設定",
    "画面",       "ファイル",   "ダウンロード", "アップロード",
    "掲示板",     "電子メール", "週末",         "天気",
    "喫茶店",     "映画",       "音楽",         "旅行",
    "写真",       "料理",       "電車",         "会社",
    "学校",       "友達",       "質問",         "回答",
    "情報",       "参考",       "よろしく",     "お願いします",
    "ＯＫ",       "ＮＧ",       "ｶﾀｶﾅ",         "ﾃｽﾄ",
    "、",         "。",         "！",           "？",
    "（笑）",     "…",          "「",           "」",
    "　",         "ＰＣ－９８", "Windows95",    "28.8kbps",
    "1998年",     "3月",
};
// Quote heads in ASCII and full-width forms, some with a leading space, so quoted lines do not all
// begin the same way.
const char* const kQuoteHeads[] = {">", "> ", "＞", "　＞", "|", "｜", "》", "≫", " > "};
const char* const kNames[] = {"かもめ", "ひばり", "つばめ",   "すずめ", "うみねこ", "からす",
                              "たか",   "わし",   "ふくろう", "きじ",   "はと",     "めじろ"};
const char* const kScreen[] = {"コマンド？ N",       "会議室を終わります",
                               "未読発言を読みます", "番号？ 3",
                               "ｵﾂｶﾚｻﾏﾃﾞｼﾀ",         "会議室メニュー  1:雑談  2:相談"};

// Pads with ASCII spaces up to width bytes, not characters, and never cuts a longer string. A
// handle of three two-byte characters plus "42" is 8 bytes and gets 8 spaces.
std::string Pad(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

}  // namespace

void GenerateLog(const TLogShape& shape, const std::function<void(const std::string&)>& write) {
    // The only source of randomness is this engine seeded from shape.Seed, so the same shape gives
    // the same bytes. pick(n) returns rng() modulo n, in 0..n-1.
    std::mt19937 rng(shape.Seed);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };

    std::vector<std::string> words, quotes, screen;
    for (const char* w : kWords) words.push_back(sjis::Cp932(w));
    for (const char* q : kQuoteHeads) quotes.push_back(sjis::Cp932(q));
    for (const char* s : kScreen) screen.push_back(sjis::Cp932(s));
    struct Member {
        std::string id, handle;
    };
    // Member ids are three capital letters and five digits, as "QXA04711". Handles are a name plus
    // i % 100, so different members can share a handle.
    std::vector<Member> members(3000);
    for (size_t i = 0; i < members.size(); ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "%c%c%c%05u", 'A' + pick(26), 'A' + pick(26), 'A' + pick(26),
                      pick(100000));
        members[i].id = id;
        members[i].handle = sjis::Cp932(kNames[pick(12)]) + std::to_string(i % 100);
    }
    // The end mark begins with a space and a backspace byte (0x08), so the log holds a control
    // character inside a line.
    const std::string endMark = std::string(" \x08", 2) + sjis::Cp932("（以上）");
    const std::string room = sjis::Cp932("- 雑談フォーラム MES(5): 喫茶室 ");

    std::string buf;
    unsigned long long written = 0;
    unsigned number = 1;
    int year = 96, month = 1, day = 1, hour = 0, minute = 0;
    // Each flush hands the whole buffer to write and adds its size to written. The main loop only
    // checks written, so the output runs past shape.Bytes by up to one block.
    auto flush = [&] {
        write(buf);
        written += buf.size();
        buf.clear();
    };
    auto line = [&](const std::string& s) {
        buf += s;
        buf += "\r\n";
    };
    // Adds words only while the text is at least 13 bytes short of maxBytes, so a word of at most
    // 12 bytes keeps the result below maxBytes.
    auto text = [&](size_t maxBytes) {
        std::string s;
        while (s.size() + 12 < maxBytes) s += words[pick(static_cast<unsigned>(words.size()))];
        return s;
    };
    char tmp[128];
    while (written < shape.Bytes) {
        // Posts 1, 121, 241 and so on are preceded by a room line carrying the date and a line of
        // screen text.
        if (number % 120 == 1) {
            std::snprintf(tmp, sizeof tmp, "%02d/%02d/%02d -", year, month, day);
            line(room + tmp);
            line(screen[pick(static_cast<unsigned>(screen.size()))]);
        }
        const Member& m = members[pick(static_cast<unsigned>(members.size()))];
        // The post number wraps at 100000: post 100001 prints as 00001.
        std::snprintf(tmp, sizeof tmp, "%05u/%05u ", number % 100000, 99999u);
        line(tmp + m.id + "  " + Pad(m.handle, 16) + " " + text(30));
        // Each post is 1 to MaxGapMinutes minutes after the last. Minutes carry into hours and
        // hours into days. Past day 28 the month turns, and after month 12 the two-digit year
        // wraps, 99 to 00.
        minute += 1 + static_cast<int>(pick(shape.MaxGapMinutes));
        hour += minute / 60;
        minute %= 60;
        day += hour / 24;
        hour %= 24;
        if (day > 28) {
            day = 1;
            if (++month > 12) {
                month = 1;
                year = (year + 1) % 100;
            }
        }
        std::snprintf(tmp, sizeof tmp, "(%2u)   %02d/%02d/%02d %02d:%02d", 5u, year, month, day,
                      hour, minute);
        line(tmp);
        // 3 to 40 body lines per post: r below 15 gives a quoted line (15%), 15 to 21 an empty
        // line (7%), the rest plain text.
        const unsigned bodyLines = 3 + pick(38);
        for (unsigned i = 0; i < bodyLines; ++i) {
            const unsigned r = pick(100);
            if (r < 15)
                line(quotes[pick(static_cast<unsigned>(quotes.size()))] + text(70));
            else if (r < 22)
                line("");
            else
                line(text(76));
        }
        if (pick(4) == 0) line(endMark);
        if (pick(10) == 0) line(screen[pick(static_cast<unsigned>(screen.size()))]);
        ++number;
        // Buffers are flushed once they pass FlushBytes, so blocks come out a little over
        // FlushBytes. With Bytes 0 the loop never runs and write receives one empty block.
        if (buf.size() > shape.FlushBytes) flush();
    }
    flush();
}

std::string ToEucJp(const std::string& cp932) {
    // Opens a converter on each call and closes it before returning or throwing.
    const iconv_t cd = iconv_open("EUC-JP-MS", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no EUC-JP-MS");
    // Twice the input plus 16 bytes: a half-width katakana byte becomes two EUC-JP bytes, and a
    // two-byte character becomes at most three.
    std::string out(cp932.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(cp932.data());
    size_t srcLeft = cp932.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    // One call converts the whole string. Any failure, including output that does not fit, returns
    // -1 and is thrown after the converter is closed.
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) throw std::runtime_error("not convertible to EUC-JP");
    // Shrinks the string to the bytes actually written.
    out.resize(out.size() - dstLeft);
    return out;
}

}  // namespace bench
