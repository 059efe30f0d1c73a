// The settings file's INI text on bytes: reading, writing in place and the round trip.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/ini_file.h"
#include "app_test_util.h"

namespace {

using app::TIniFile;
using app_test::J;

// Each line end, CR LF, lone LF or lone CR, counts as one end and is written back as CR LF; a
// missing final end is added, so "[A]\r\nk=v" comes back as "[A]\r\nk=v\r\n", while empty text
// stays empty.
TEST(IniFile, LineEndsOfEveryKindAreReadAndWrittenAsCrLf) {
    struct Case {
        const char* name;
        std::string in, out;
    } cases[] = {
        {"CR LF", "[A]\r\nk=v\r\n", "[A]\r\nk=v\r\n"},
        {"LF only", "[A]\nk=v\n\nx\n", "[A]\r\nk=v\r\n\r\nx\r\n"},
        {"CR only", "[A]\rk=v\r\rx", "[A]\r\nk=v\r\n\r\nx\r\n"},
        {"no final line end", "[A]\r\nk=v", "[A]\r\nk=v\r\n"},
        {"LF CR is two ends", "a\n\rb", "a\r\n\r\nb\r\n"},
        {"empty", "", ""},
        {"one empty line", "\r\n", "\r\n"},
    };
    for (const Case& c : cases) {
        const TIniFile ini = TIniFile::Parse(c.in);
        EXPECT_EQ(ini.Bytes(), c.out) << c.name;
        // Only the cases holding "k=v" have that key under [A], so only they check that the line
        // ends did not spoil the read.
        if (c.in.find("k=v") != std::string::npos) {
            EXPECT_EQ(ini.Read("A", "k").value_or("?"), "v") << c.name;
        }
    }
}

// A value is every byte after the first '=' up to the line end. Blanks, quotes, comment marks,
// high bytes and NUL are all kept as they are.
TEST(IniFile, ValuesReadBackByteForByte) {
    const std::string text =
        "[ENV]\r\n"
        "QUOTE=^[;#]\r\n"
        "EQ=a=b=c\r\n"
        "BLANKS=  padded \t \r\n"
        "QUOTED=\"x\"\r\n"
        "EMPTY=\r\n"
        "HIGH=\x80\xff\x81\x40\xfc\xfc\r\n"
        "NUL=a" +
        std::string(1, '\0') +
        "b\r\n"
        " SPACED = v\r\n";
    const TIniFile ini = TIniFile::Parse(text);
    EXPECT_EQ(ini.Read("ENV", "QUOTE"), "^[;#]");
    EXPECT_EQ(ini.Read("ENV", "EQ"), "a=b=c");
    EXPECT_EQ(ini.Read("ENV", "BLANKS"), "  padded \t ");
    EXPECT_EQ(ini.Read("ENV", "QUOTED"), "\"x\"");
    EXPECT_EQ(ini.Read("ENV", "EMPTY"), "");
    EXPECT_EQ(ini.Read("ENV", "HIGH"), "\x80\xff\x81\x40\xfc\xfc");
    EXPECT_EQ(ini.Read("ENV", "NUL"), std::string("a\0b", 3));
    // Names are not trimmed either: the key is " SPACED ".
    EXPECT_EQ(ini.Read("ENV", " SPACED "), " v");
    // A key or section that is absent gives nullopt, which differs from the "" that EMPTY gives.
    EXPECT_EQ(ini.Read("ENV", "SPACED"), std::nullopt);
    EXPECT_EQ(ini.Read("ENV", "MISSING"), std::nullopt);
    EXPECT_EQ(ini.Read("NOPE", "QUOTE"), std::nullopt);
}

// Section and key names match without regard to the case of ASCII letters, but the byte after a
// lead byte is compared exactly.
TEST(IniFile, NamesIgnoreAsciiCaseButNotTheSecondByteOfACharacter) {
    const TIniFile ini =
        TIniFile::Parse("[pOs]\r\ntOp=5\r\n[" + J("設定") + "]\r\n" + J("ッ") + "=small tsu\r\n");
    EXPECT_EQ(ini.Read("POS", "TOP"), "5");
    EXPECT_EQ(ini.Read("pos", "top"), "5");
    EXPECT_EQ(ini.Read(J("設定"), J("ッ")), "small tsu");
    // "ッ" is 83 62; folding its second byte would make it 83 42, "イ".
    EXPECT_EQ(ini.Read(J("設定"), J("イ")), std::nullopt);
}

// With duplicate sections or keys, reads and writes use only the first match. Write("a","K","9")
// replaces the first k line and stores the name as written ("K"). "only" is appended to the first
// [A], after k=2.
TEST(IniFile, TheFirstSectionAndTheFirstKeyOfANameCount) {
    TIniFile ini = TIniFile::Parse("[A]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\nonly=4\r\n");
    EXPECT_EQ(ini.Read("A", "k"), "1");
    EXPECT_EQ(ini.Read("A", "only"), std::nullopt) << "the second [a] is not read";
    ini.Write("A", "only", "5");
    ini.Write("a", "K", "9");
    EXPECT_EQ(ini.Bytes(), "[A]\r\nK=9\r\nk=2\r\nonly=5\r\n[a]\r\nk=3\r\nonly=4\r\n");
}

// A write to an existing key rewrites that line in place, using the caller's spelling ("left"). A
// new key goes after the section's last line that is not blank, so NEW lands before the empty
// line. An unknown section is appended at the end of the file. Comment lines and junk lines
// survive.
TEST(IniFile, WritesReplaceInPlaceAndAppendAtTheEndOfTheSectionOrFile) {
    TIniFile ini = TIniFile::Parse(
        "; comment\r\n"
        "[POS]\r\n"
        "TOP=1\r\n"
        "junk line\r\n"
        "LEFT=2\r\n"
        "\r\n"
        "[OTHER]\r\n"
        "x=y\r\n");
    ini.Write("pos", "left", "20");
    ini.Write("POS", "NEW", "n");
    ini.Write("ENV", "QUOTE", "^[;#]");
    ini.Write("ENV", "AC97", "");
    EXPECT_EQ(ini.Bytes(),
              "; comment\r\n"
              "[POS]\r\n"
              "TOP=1\r\n"
              "junk line\r\n"
              "left=20\r\n"
              "NEW=n\r\n"
              "\r\n"
              "[OTHER]\r\n"
              "x=y\r\n"
              "[ENV]\r\n"
              "QUOTE=^[;#]\r\n"
              "AC97=\r\n");
}

// Lines before the first header belong to no section, so even the "" section cannot read them, and
// a write to S leaves the stray line alone.
TEST(IniFile, KeysBeforeTheFirstSectionAreNoOnesKeys) {
    TIniFile ini = TIniFile::Parse("k=stray\r\n[S]\r\n");
    EXPECT_EQ(ini.Read("", "k"), std::nullopt);
    ini.Write("S", "k", "v");
    EXPECT_EQ(ini.Bytes(), "k=stray\r\n[S]\r\nk=v\r\n");
}

// Write throws on CR or LF anywhere, on "]" in a section, on "=" in a key and on a key starting
// with "[", before anything changes.
TEST(IniFile, WriteRefusesWhatWouldNotReadBack) {
    struct Case {
        std::string section, key, value;
    } cases[] = {
        {"S", "k", "a\rb"}, {"S", "k", "a\nb"}, {"S\r", "k", "v"}, {"S", "k\n", "v"},
        {"S]", "k", "v"},   {"S", "k=", "v"},   {"S", "[k", "v"},
    };
    for (const Case& c : cases) {
        TIniFile ini = TIniFile::Parse("[S]\r\nk=old\r\n");
        EXPECT_THROW(ini.Write(c.section, c.key, c.value), std::invalid_argument)
            << c.section << "/" << c.key << "/" << c.value;
        EXPECT_EQ(ini.Bytes(), "[S]\r\nk=old\r\n") << "nothing written";
    }
    // "[" inside a key and "]" or "=" elsewhere are fine.
    TIniFile ini;
    // A default-constructed file starts empty, and the first write creates the section header.
    ini.Write("[S", "k[1]", "]=[");
    EXPECT_EQ(TIniFile::Parse(ini.Bytes()).Read("[S", "k[1]"), "]=[");
}

// Writes into awkward starting texts (no line end, lone CRs, duplicate sections, high bytes) must
// read back after Bytes and Parse.
TEST(IniFile, EveryWrittenValueReadsBackAfterBytesAndParse) {
    const std::string starts[] = {
        "",
        "[ENV]\r\nQUOTE=old\r\n",
        "no line end at all",
        "[env]\rquote=x\r[ENV]\rQUOTE=y\r",
        "\n\n[A]\n\n\n",
        "\x80\xff=\xfe\r\n[\x81]\r\n=\r\n",
    };
    struct W {
        std::string section, key, value;
    } writes[] = {
        {"ENV", "QUOTE", "^[;#]"}, {"ENV", "quote", " =; [x] "},
        {"ENV", "", "empty key"},  {"", "k", "empty section"},
        {"A", ";k", "#v"},         {"\x81", "\x82\xa0", std::string("\0\x7f\xff", 3)},
        {"ENV", "AC97", ""},
    };
    for (const std::string& start : starts) {
        TIniFile ini = TIniFile::Parse(start);
        for (const W& w : writes) ini.Write(w.section, w.key, w.value);
        // Parsing the output and serializing it again must give the same bytes.
        const TIniFile again = TIniFile::Parse(ini.Bytes());
        EXPECT_EQ(again.Bytes(), ini.Bytes());
        // The last write to a name wins: QUOTE and quote are one key.
        EXPECT_EQ(again.Read("ENV", "QUOTE"), " =; [x] ");
        // The loop starts at 2 because writes 0 and 1 hit the same key, which is checked just
        // above.
        for (size_t i = 2; i < std::size(writes); ++i)
            EXPECT_EQ(again.Read(writes[i].section, writes[i].key), writes[i].value)
                << "start " << start.size() << " bytes, write " << i;
    }
}

}  // namespace
