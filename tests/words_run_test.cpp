// The word count of a run: posts whose words and expressions are known by hand (quoted lines,
// titles longer than kept, deleted, dropped and art posts), the keyness ordering of the two
// members, art posts left out, the same result on any number of threads, unknown words of one
// kind counted apart, and input MeCab finds hard: a NUL, bytes without a character, lines of
// 256 KiB of one character.
#include "words/words_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "engine_test_util.h"
#include "words/analyser.h"
#include "words/texts.h"

namespace {

using engine_test::DateLine;
using engine_test::J;
using engine_test::LongHeader;

// Two members, four counted posts in April and May 1998, and posts that must not count.
std::string FixtureLog() {
    return engine_test::Log({
        LongHeader("00001", "AAA00001", J("アリス"), J("映画の話")),
        DateLine(" 1", "98/04/01 10:00"),
        J("昨日は映画を見ました。面白いｗｗｗ"),
        J("> 音楽の話は別です？(笑)"),
        J("本当？(^^)"),
        LongHeader("00002", "BBB00002", J("ボブ"), J("Re:映画の話")),
        DateLine(" 1", "98/04/02 11:00"),
        J("映画は最高！(笑)"),
        J("音楽も好きです(T_T)"),
        // Deleted posts: neither their titles nor their bodies count.
        LongHeader("00003", "********", "", J("映画")),
        DateLine(" 1", "98/04/03 12:00"),
        J("映画"),
        LongHeader("00004", "CCC00003", J("キャロル"), J("発言者削除")),
        DateLine(" 1", "98/04/03 13:00"),
        J("映画"),
        // A header without its date line is dropped, and the line after it is not read.
        LongHeader("00005", "CCC00003", J("キャロル"), J("映画")),
        J("映画"),
        LongHeader("00006", "AAA00001", J("アリス"), J("旅行")),
        DateLine(" 1", "98/05/01 09:00"),
        J("週末は旅行です。(1) と (注) は顔文字ではない"),
        // An art post: counted as any post unless art is left out.
        LongHeader("00007", "BBB00002", J("ボブ"), J("絵")),
        DateLine(" 1", "98/05/02 09:00"),
        J("┏━━━┓"),
        J("┃　　┃"),
        J("┃　　┃"),
        J("┃　　┃"),
        J("┗━━━┛"),
        engine_test::kEndMark,
        // Words past the 42 bytes of the title that is kept count: the title is the header's.
        LongHeader("00008", "AAA00001", J("アリス"),
                   J("一二三四五六七八九十一二三四五六七八九十一写真")),
        DateLine(" 1", "98/05/03 09:00"),
    });
}

struct TFixture {
    engine_test::TempDir dir;
    engine_test::FakeQuoteMatcher quotes;
    engine::TallyRequest request;
    TFixture() {
        request.CheckedFiles = {dir.Write("fixture.log", FixtureLog())};
        request.QuoteMatcher = &quotes;
    }
};

words::TWordsRun CountWords(const engine::TallyRequest& request,
                            words::TWordsOptions options = {}) {
    options.StopList = "";  // the shipped list, whatever the machine's configuration folder holds
    return words::MakeWordsRun(request, options);
}

const words::TWordEntry* Entry(const words::TWordsResult& r, std::string_view word) {
    for (const words::TWordEntry& e : r.Words)
        if (e.Word == word) return &e;
    return nullptr;
}

size_t MemberOf(const engine::TTallyResult& tally, const std::string& id) {
    for (size_t i = 0; i < tally.Members.size(); ++i)
        if (tally.Members[i].ID == id) return i;
    ADD_FAILURE() << "no member " << id;
    return 0;
}

std::vector<std::string> Names(const std::vector<words::TKeyword>& keywords) {
    std::vector<std::string> out;
    for (const words::TKeyword& k : keywords) out.push_back(k.Word);
    return out;
}

TEST(WordsRun, WordsOfPostsKnownByHand) {
    TFixture f;
    const words::TWordsRun run = CountWords(f.request);
    const words::TWordsResult& w = run.Words;
    ASSERT_TRUE(w.Counted);
    EXPECT_FALSE(w.Dictionary.empty());
    EXPECT_EQ(run.Tally.Totals.Posts, 5);

    // Every word of the own text, by count, ties by bytes. 見る, ない, Re, ｗｗｗ and 笑 are on the
    // stop list; 室 of nothing, 一 .. 十 are numbers; ？(^^), T, (_ are symbols; the quoted
    // line's 音楽, 話 and 別, the deleted posts' and the dropped post's 映画 never count.
    const std::vector<std::pair<std::string, int64_t>> want = {
        {"映画", 4}, {"旅行", 2}, {"話", 2}, {"写真", 1}, {"好き", 1},   {"文字", 1}, {"昨日", 1},
        {"最高", 1}, {"本当", 1}, {"絵", 1}, {"週末", 1}, {"面白い", 1}, {"音楽", 1}, {"顔", 1}};
    std::vector<std::pair<std::string, int64_t>> got;
    for (const words::TWordEntry& e : w.Words) got.emplace_back(e.Word, e.Count);
    EXPECT_EQ(got, want);

    const words::TWordEntry* film = Entry(w, "映画");
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(film->Members, 2);
    EXPECT_EQ(film->FirstMonth, engine::MonthIndex(1998, 4));
    const words::TWordEntry* trip = Entry(w, "旅行");
    ASSERT_NE(trip, nullptr);
    EXPECT_EQ(trip->Members, 1);
    EXPECT_EQ(trip->FirstMonth, engine::MonthIndex(1998, 5));

    // Each month's words; a word's months add up to its count.
    ASSERT_EQ(w.Months.size(), 2u);
    EXPECT_EQ(w.Months[0].Month, engine::MonthIndex(1998, 4));
    ASSERT_GE(w.Months[0].Top.size(), 2u);
    EXPECT_EQ(w.Months[0].Top[0], (words::TWordCount{"映画", 4}));
    EXPECT_EQ(w.Months[0].Top[1], (words::TWordCount{"話", 2}));
    EXPECT_EQ(w.Months[1].Top[0], (words::TWordCount{"旅行", 2}));
    ASSERT_EQ(w.MonthStarts.size(), w.Words.size() + 1);
    for (size_t i = 0; i < w.Words.size(); ++i) {
        int64_t sum = 0;
        for (size_t k = w.MonthStarts[i]; k < w.MonthStarts[i + 1]; ++k)
            sum += w.MonthCounts[k].Count;
        EXPECT_EQ(sum, w.Words[i].Count) << w.Words[i].Word;
    }

    // The members, in report order, with their expressions: the quoted line's ？ and (笑), and
    // (1) and (注), count nowhere.
    ASSERT_EQ(w.Members.size(), 2u);
    const words::TMemberWords& alice = w.Members[MemberOf(run.Tally, "AAA00001")];
    const words::TMemberWords& bob = w.Members[MemberOf(run.Tally, "BBB00002")];
    EXPECT_EQ(alice.Tokens, 12);
    EXPECT_EQ(bob.Tokens, 7);
    EXPECT_EQ(alice.Expressions, (words::TExpressions{1, 1, 1, 0}));
    EXPECT_EQ(bob.Expressions, (words::TExpressions{1, 1, 0, 1}));
    ASSERT_GE(alice.Words.size(), 2u);
    EXPECT_EQ(alice.Words[0], (words::TWordCount{"旅行", 2}));
    EXPECT_EQ(alice.Words[1], (words::TWordCount{"映画", 2}));
    EXPECT_EQ(alice.ArtPosts, 0);
    EXPECT_EQ(bob.ArtPosts, 1);
    ASSERT_EQ(w.ArtPosts.size(), 1u);
    EXPECT_EQ(w.ArtPosts[0].Number, 7);
    EXPECT_EQ(w.ArtPosts[0].ID, "BBB00002");
}

// Keyness on the two members: Alice wrote 12 kept tokens, Bob 7. 旅行 is Alice's alone and twice,
// so it leads her words; 映画 (2 of her 12, 2 of his 7) and 話 (1 and 1) she uses at a lower
// rate than Bob, so they are not hers. Bob's words of his own (G² = 2 ln(19/7) each) come before
// 映画 and 話, which he uses at the same higher rate, 映画 first on twice the evidence.
TEST(WordsRun, KeynessOrdersTheTwoMembersWords) {
    TFixture f;
    const words::TWordsRun run = CountWords(f.request);
    const words::TMemberWords& alice = run.Words.Members[MemberOf(run.Tally, "AAA00001")];
    const words::TMemberWords& bob = run.Words.Members[MemberOf(run.Tally, "BBB00002")];
    EXPECT_EQ(Names(alice.Keywords), (std::vector<std::string>{"旅行", "写真", "文字", "昨日",
                                                               "本当", "週末", "面白い", "顔"}));
    EXPECT_EQ(Names(bob.Keywords),
              (std::vector<std::string>{"好き", "最高", "絵", "音楽", "映画", "話"}));
    ASSERT_EQ(bob.Keywords.size(), 6u);
    EXPECT_NEAR(bob.Keywords[0].Score, 2 * std::log(19.0 / 7), 1e-9);
    EXPECT_GT(bob.Keywords[4].Score, bob.Keywords[5].Score);
    for (const auto* list : {&alice.Keywords, &bob.Keywords})
        for (size_t i = 1; i < list->size(); ++i) EXPECT_GE((*list)[i - 1].Score, (*list)[i].Score);
}

TEST(WordsRun, ArtPostsLeftOutOfTheRankingAndTheWords) {
    TFixture f;
    words::TWordsOptions options;
    options.ExcludeArt = true;
    const words::TWordsRun run = CountWords(f.request, options);
    EXPECT_EQ(run.Tally.Totals.Posts, 4);
    EXPECT_EQ(run.Tally.Members[MemberOf(run.Tally, "BBB00002")].Posts, 1);
    EXPECT_EQ(Entry(run.Words, "絵"), nullptr);
    // Listed still, and counted for the member.
    ASSERT_EQ(run.Words.ArtPosts.size(), 1u);
    EXPECT_EQ(run.Words.Members[MemberOf(run.Tally, "BBB00002")].ArtPosts, 1);

    // Without words, only the art posts are looked for, and no dictionary is needed.
    options.Words = false;
    options.Dictionary = "/nonexistent";
    const words::TWordsRun plain = CountWords(f.request, options);
    EXPECT_FALSE(plain.Words.Counted);
    EXPECT_EQ(plain.Tally.Totals.Posts, 4);
    EXPECT_TRUE(plain.Words.Words.empty());
    EXPECT_EQ(plain.Words.ArtPosts.size(), 1u);
}

TEST(WordsRun, APeriodCountsTheRankingsPostsOnly) {
    TFixture f;
    f.request.PeriodMode = engine::PeriodNumber;
    f.request.NumberFrom = "00006";
    f.request.NumberTo = "00007";
    const words::TWordsRun run = CountWords(f.request);
    std::vector<std::string> got;
    for (const words::TWordEntry& e : run.Words.Words) got.push_back(e.Word);
    EXPECT_EQ(got, (std::vector<std::string>{"旅行", "文字", "絵", "週末", "顔"}));
}

TEST(WordsRun, TheSameResultOnAnyNumberOfThreads) {
    TFixture f;
    // Many posts, so that each thread gets many batches.
    std::string big;
    for (int i = 0; i < 300; ++i) big += FixtureLog();
    f.request.CheckedFiles = {f.dir.Write("big.log", big), f.request.CheckedFiles[0]};
    words::TWordsOptions options;
    options.Threads = 1;
    const words::TWordsRun one = CountWords(f.request, options);
    options.Threads = 3;
    const words::TWordsRun three = CountWords(f.request, options);
    ASSERT_EQ(one.Words.Words.size(), three.Words.Words.size());
    for (size_t i = 0; i < one.Words.Words.size(); ++i) {
        EXPECT_EQ(one.Words.Words[i].Word, three.Words.Words[i].Word);
        EXPECT_EQ(one.Words.Words[i].Count, three.Words.Words[i].Count);
        EXPECT_EQ(one.Words.Words[i].Members, three.Words.Words[i].Members);
    }
    EXPECT_EQ(one.Words.Words[0].Count, 301 * 4);
    for (size_t m = 0; m < one.Words.Members.size(); ++m) {
        EXPECT_EQ(one.Words.Members[m].Tokens, three.Words.Members[m].Tokens);
        EXPECT_EQ(one.Words.Members[m].Expressions, three.Words.Members[m].Expressions);
        EXPECT_EQ(Names(one.Words.Members[m].Keywords), Names(three.Words.Members[m].Keywords));
    }
    EXPECT_EQ(one.Words.ArtPosts.size(), 301u);
}

// No dictionary: the package to install, and what MeCab found missing or broken, since the
// package may be there and a folder or file named in a mecabrc be the cause: a folder that is
// not there, and the system's dictionary with its sys.dic cut short. (MeCab keeps 255 bytes of
// its reason, which may cut the file's name: the folder is looked for.)
TEST(WordsRun, NoDictionarySaysWhichPackageToInstallAndWhatIsWrong) {
    TFixture f;
    std::vector<std::pair<std::string, std::string>> cases;  // folder, what names it
    cases.emplace_back(f.dir.Path("no-dictionary"), f.dir.Path("no-dictionary") + "/dicrc)");
    std::string system;
    try {
        system = words::OpenDictionary()->Folder();
    } catch (const words::EWordsError&) {
    }
    if (!system.empty()) {
        const std::string broken = f.dir.Path("broken");
        std::filesystem::create_directory(broken);
        for (const char* name : {"dicrc", "char.bin", "unk.dic", "matrix.bin"})
            std::filesystem::create_symlink(system + "/" + name, broken + "/" + name);
        std::ifstream in(system + "/sys.dic", std::ios::binary);
        std::string head(4096, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        f.dir.Write("broken/sys.dic", head);
        cases.emplace_back(broken, broken + "/sys.d");
    }
    for (const auto& [folder, named] : cases) {
        SCOPED_TRACE(folder);
        words::TWordsOptions options;
        options.Dictionary = folder;
        try {
            CountWords(f.request, options);
            ADD_FAILURE() << "no error";
        } catch (const words::EWordsError& e) {
            EXPECT_EQ(e.Message().rfind(words::text::NoDictionary(), 0), 0u) << e.Message();
            EXPECT_NE(e.Message().find("mecab-ipadic-utf8"), std::string::npos);
            EXPECT_NE(e.Message().find(" (MeCab: "), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(named), std::string::npos) << e.Message();
        }
    }
}

// A NUL, bytes without a character, an escape sequence, and lines of 256 KiB (the most the
// reader keeps) of one kanji, one katakana, one letter and full-width spaces: MeCab groups runs
// of one kind of character at every start, which took a minute on such a line before lines were
// analysed in pieces. Each must end with the line's words counted.
TEST(WordsRun, TextMeCabFindsHard) {
    TFixture f;
    const std::string kanji(J("漢")), kata(J("ア")), space(J("　"));
    std::string a, b, c, d;
    for (size_t i = 0; i < 131072; ++i) {
        a += kanji;
        b += kata;
        d += space;
    }
    c.assign(262144, 'a');
    f.request.CheckedFiles = {f.dir.Write(
        "hard.log",
        engine_test::Log({LongHeader("00001", "AAA00001", J("アリス"), J("映画")),
                          DateLine(" 1", "98/04/01 10:00"), std::string("\0\0", 2) + J("映画"),
                          J("映画") + "\x81\xFF\xFD\xFE\x85\x40", "\x1B[31m" + J("映画"), a, b, c,
                          d}))};
    const words::TWordsRun run = CountWords(f.request);
    const words::TWordEntry* film = Entry(run.Words, "映画");
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(film->Count, 4);
    EXPECT_NE(Entry(run.Words, "漢"), nullptr);
}

// Unknown words of one kind share what the dictionary says of them, their part of speech, but
// each is its own word; a known word seen again is the same word.
TEST(WordsRun, UnknownWordsOfOneKindCountApart) {
    TFixture f;
    f.request.CheckedFiles = {f.dir.Write(
        "unknown.log",
        engine_test::Log({LongHeader("00001", "AAA00001", J("アリス"), J("映画")),
                          DateLine(" 1", "98/04/01 10:00"),
                          J("VelkとTarnelとVelk、ヴェルクとタルネル"), J("映画とVelk")}))};
    const words::TWordsRun run = CountWords(f.request);
    std::vector<std::pair<std::string, int64_t>> got;
    for (const words::TWordEntry& e : run.Words.Words) got.emplace_back(e.Word, e.Count);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int64_t>>{
                       {"Velk", 3}, {"映画", 2}, {"Tarnel", 1}, {"タルネル", 1}, {"ヴェルク", 1}}));
}

TEST(WordsRun, CancelStopsTheRun) {
    TFixture f;
    std::string big;
    for (int i = 0; i < 300; ++i) big += FixtureLog();
    f.request.CheckedFiles = {f.dir.Write("big.log", big)};
    std::atomic<bool> cancel{false};
    engine::TRunControl control;
    control.Cancel = &cancel;
    int blocks = 0;
    control.Progress = [&](uint64_t) {
        if (++blocks == 2) cancel = true;
    };
    words::TWordsOptions options;
    options.StopList = "";
    EXPECT_THROW(words::MakeWordsRun(f.request, options, control), engine::ERunCancelled);
}

}  // namespace
