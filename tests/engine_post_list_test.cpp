// The run's posts listed with their places, answers and matching lines; posts read back from
// their logs; the post index of a tally run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "engine/line_kinds.h"
#include "engine/post_index.h"
#include "engine/post_list.h"
#include "engine/post_reader.h"
#include "engine/tally_run.h"
#include "engine/text_reader.h"
#include "engine_test_util.h"
#include "sjis/convert.h"

namespace {

using namespace engine_test;

// Found where the text holds the needle (CP932 bytes), as a pattern of plain characters is.
class SubstringMatcher : public engine::TQuoteMatcher {
public:
    // Match returns the 1-based byte position of the first occurrence, or 0 when there is none.
    // For example, needle "b" in "abc" gives 2.
    explicit SubstringMatcher(std::string needle) : needle_(std::move(needle)) {}
    int32_t Match(std::string_view line) const override {
        const size_t at = line.find(needle_);
        return at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1);
    }

private:
    std::string needle_;
};

// Builds a long header with the handle and title passed through J. The number and ID go in as
// given.
std::string Header(const char* number, const char* id, const char* handle, const char* title) {
    return LongHeader(number, id, J(handle), J(title));
}

// Log a: lines numbered as the reader cuts them (1-based).
std::vector<std::string> LogALines() {
    // Post 3's ID is all asterisks. Post 4 is in room 2. Post 5 quotes and answers the thread of
    // post 1.
    return {
        J("コマンド？ 1"),                                    // 1
        Header("00001", "AAA00001", "あさひ", "春の会"),      // 2
        DateLine(" 1", "98/04/01 10:00"),                     // 3
        J("本文です"),                                        // 4
        J("> 引用 オフ会"),                                   // 5
        "",                                                   // 6
        Header("00002", "BBB00002", "ゆうひ", "Re:春の会"),   // 7
        RoomLine(),                                           // 8
        DateLine(" 1", "98/04/02 11:00"),                     // 9
        J("オフ会に行きます"),                                // 10
        kEndMark,                                             // 11
        Header("00003", "********", "", "消された"),          // 12
        DateLine(" 1", "98/04/03 12:00"),                     // 13
        J("オフ会"),                                          // 14
        Header("00004", "CCC00003", "つき", "Re^2:春の会"),   // 15
        DateLine(" 2", "98/04/04 13:00"),                     // 16
        J("別室"),                                            // 17
        Header("00005", "AAA00001", "あさひ", "Re: 春の会"),  // 18
        DateLine(" 1", "98/05/01 12:00"),                     // 19
        J("> オフ会"),                                        // 20
        J("五月"),                                            // 21
        Header("00006", "BBB00002", "ゆうひ", "発言者削除"),  // 22
        DateLine(" 1", "98/05/02 12:00"),                     // 23
        J("消しました オフ会"),                               // 24
    };
}

std::vector<std::string> LogBLines() {
    return {
        Header("00007", "CCC00003", "つき", "Re:春の会"),  // 1
        DateLine(" 1", "98/04/05 09:00"),                  // 2
        J("別のログ 春"),                                  // 3
    };
}

// Copies what a listener receives into plain values, so the checks can run after ListPosts
// returns. Post and Matches are only reached through pointers during the call.
struct Listed {
    size_t file;
    int32_t number;
    engine::TPostPlace place;
    std::optional<engine::TAnsweredPost> answers;
    std::vector<int64_t> matches;
    std::vector<std::string> matchTexts;
};

// Keeps the posts in the order they are listed, along with the file indices of every LogBegins and
// LogEnds call and the reading passed to each LogEnds.
class Collect : public engine::TPostListener {
public:
    void LogBegins(size_t file) override { begun.push_back(file); }
    void Post(const engine::TListedPost& p) override {
        Listed l{p.File, p.Post->Number, p.Place, p.Answers, {}, {}};
        for (const engine::TMatchLine& m : *p.Matches) {
            l.matches.push_back(m.Line);
            l.matchTexts.push_back(m.Text);
        }
        posts.push_back(l);
    }
    void LogEnds(size_t file, const engine::TLogReading& r) override {
        ended.push_back(file);
        readings.push_back(r);
    }
    std::vector<Listed> posts;
    std::vector<size_t> begun, ended;
    std::vector<engine::TLogReading> readings;
};

class PostListTest : public ::testing::Test {
protected:
    // Every test starts with fresh a.log and b.log in its own directory.
    void SetUp() override {
        a = dir.Write("a.log", Log(LogALines()));
        b = dir.Write("b.log", Log(LogBLines()));
    }
    // A request names only the files and the quote matcher, and leaves every other field at its
    // default.
    engine::TallyRequest Request(std::vector<std::string> files) const {
        engine::TallyRequest r;
        r.CheckedFiles = std::move(files);
        r.QuoteMatcher = &quotes;
        return r;
    }
    std::vector<int32_t> Numbers(const std::vector<Listed>& posts) const {
        std::vector<int32_t> out;
        for (const Listed& p : posts) out.push_back(p.number);
        return out;
    }

    TempDir dir;
    std::string a, b;
    FakeQuoteMatcher quotes;
};

// Each case sets some of member, grep and title. The listed post numbers, and with a grep the
// matched log lines per post, must follow.
TEST_F(PostListTest, FiltersCombine) {
    const SubstringMatcher off(J("オフ会")), spring(J("春")), re("Re"), dateText("98/04/01"),
        room("MES("), endText(J("ここまで"));
    struct Case {
        const char* name;
        const char* member;  // nullptr: no member filter
        const engine::TQuoteMatcher* grep;
        const engine::TQuoteMatcher* title;
        std::vector<int32_t> numbers;
        // These are log lines within each post's own log. For post 7 they are lines of b.log.
        std::vector<std::vector<int64_t>> matches;  // with a grep, per post
    };
    // Posts 3 and 6 appear in no case, whatever the filter. Post 7 comes from b.log, after a's
    // posts.
    const std::vector<Case> cases = {
        {"all the run's posts, deleted ones left out",
         nullptr,
         nullptr,
         nullptr,
         {1, 2, 4, 5, 7},
         {}},
        {"one member", "AAA00001", nullptr, nullptr, {1, 5}, {}},
        {"the ID byte for byte", "aaa00001", nullptr, nullptr, {}, {}},
        {"an ID with a blank is no ID", "AAA00001 ", nullptr, nullptr, {}, {}},
        {"grep in body lines, quoted or not", nullptr, &off, nullptr, {1, 2, 5}, {{5}, {10}, {20}}},
        {"grep in titles: the header's line",
         nullptr,
         &spring,
         nullptr,
         {1, 2, 4, 5, 7},
         {{2}, {7}, {15}, {18}, {1, 3}}},
        {"grep never in the date line", nullptr, &dateText, nullptr, {}, {}},
        {"grep never in a room line", nullptr, &room, nullptr, {}, {}},
        {"grep never in the end mark", nullptr, &endText, nullptr, {}, {}},
        {"title", nullptr, nullptr, &re, {2, 4, 5, 7}, {}},
        {"member and grep", "BBB00002", &off, nullptr, {2}, {{10}}},
        {"grep and title", nullptr, &off, &re, {2, 5}, {{10}, {20}}},
        {"title adds no matches", nullptr, &spring, &re, {2, 4, 5, 7}, {{7}, {15}, {18}, {1, 3}}},
    };
    for (const Case& c : cases) {
        engine::TPostFilter filter;
        if (c.member != nullptr) {
            filter.HasMember = true;
            filter.Member = c.member;
        }
        filter.Grep = c.grep;
        filter.Title = c.title;
        Collect got;
        // The returned count must equal the number of posts handed to the listener.
        const int64_t n = engine::ListPosts(Request({a, b}), filter, got);
        EXPECT_EQ(Numbers(got.posts), c.numbers) << c.name;
        EXPECT_EQ(n, static_cast<int64_t>(c.numbers.size())) << c.name;
        // Matches are compared post by post only when the counts agree, because a wrong count has
        // already failed above.
        if (c.grep != nullptr && got.posts.size() == c.matches.size()) {
            for (size_t i = 0; i < got.posts.size(); ++i)
                EXPECT_EQ(got.posts[i].matches, c.matches[i]) << c.name << " post " << i;
        }
        for (const Listed& p : got.posts) {
            // Without a grep no match lines are reported. Without MatchTexts every match text is
            // empty.
            if (c.grep == nullptr) {
                EXPECT_TRUE(p.matches.empty()) << c.name;
            }
            for (const std::string& text : p.matchTexts) EXPECT_EQ(text, "") << c.name;
        }
    }
}

TEST_F(PostListTest, MatchTextsAreTheWholeLines) {
    const SubstringMatcher spring(J("春"));
    engine::TPostFilter filter;
    filter.Grep = &spring;
    filter.MatchTexts = true;
    Collect got;
    engine::ListPosts(Request({b}), filter, got);
    ASSERT_EQ(got.posts.size(), 1u);
    EXPECT_EQ(got.posts[0].matchTexts, (std::vector<std::string>{LogBLines()[0], LogBLines()[2]}));
}

TEST_F(PostListTest, PlacesAndAnswers) {
    Collect got;
    // Giving a.log twice makes file indices 0, 1 and 2, where index 2 is the second reading of
    // a.log.
    engine::ListPosts(Request({a, b, a}), {}, got);
    ASSERT_EQ(Numbers(got.posts), (std::vector<int32_t>{1, 2, 4, 5, 7, 1, 2, 4, 5}));
    const std::vector<std::string> lines = LogALines();
    std::vector<uint64_t> offsets = {0};
    for (const std::string& l : lines) offsets.push_back(offsets.back() + l.size() + 2);
    struct Want {
        int64_t line, lines;
        std::optional<engine::TAnsweredPost> answers;
    };
    const std::vector<Want> want = {
        {2, 5, std::nullopt},
        {7, 4, engine::TAnsweredPost{1, 2}},   // a room line between header and date line
        {15, 3, std::nullopt},                 // room 2: no post of its topic there
        {18, 4, engine::TAnsweredPost{2, 7}},  // the nearest, itself an answer
    };
    for (size_t i = 0; i < got.posts.size(); ++i) {
        const Listed& p = got.posts[i];
        if (p.file == 1) {
            // Log b's answer would be in log a: no thread crosses logs.
            EXPECT_EQ(p.place.Line, 1);
            EXPECT_EQ(p.place.Lines, 3);
            EXPECT_FALSE(p.answers.has_value());
            continue;
        }
        // i runs over 0 to 3 for the first reading of a.log, 4 for b.log (handled above), and 5 to
        // 8 for the second reading. For example, i = 6 takes want[1].
        const Want& w = want[i < 4 ? i : i - 5];
        EXPECT_EQ(p.file, i < 4 ? 0u : 2u);
        EXPECT_EQ(p.place.Line, w.line) << i;
        EXPECT_EQ(p.place.Lines, w.lines) << i;
        // The offset is the byte position of the post's header line.
        EXPECT_EQ(p.place.Offset, offsets[static_cast<size_t>(w.line - 1)]) << i;
        // The same log given again is a log of its own: its first post answers nothing there.
        EXPECT_EQ(p.answers, w.answers) << i;
    }
    // Each file index is begun and ended once, in the order given.
    EXPECT_EQ(got.begun, (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(got.ended, (std::vector<size_t>{0, 1, 2}));
}

TEST_F(PostListTest, PostsOutsideThePeriodAreNotAnswered) {
    engine::TallyRequest r = Request({a});
    // The date period holds posts 2, 4 and 5 of a.log. Post 2's thread starts at post 1, which
    // falls outside the period, so post 2 answers nothing.
    r.PeriodMode = engine::PeriodDate;
    r.DateFrom = "1998/04/02";
    r.DateTo = "1998/05/31";
    Collect got;
    engine::ListPosts(r, {}, got);
    ASSERT_EQ(Numbers(got.posts), (std::vector<int32_t>{2, 4, 5}));
    EXPECT_FALSE(got.posts[0].answers.has_value());  // post 1 is before the period
    EXPECT_EQ(got.posts[2].answers, (engine::TAnsweredPost{2, 7}));

    // The number range 00003 to 00005 leaves posts 4 and 5, since post 3 is not listed. Post 5
    // then has no answer, because post 2 is outside the range.
    r.PeriodMode = engine::PeriodNumber;
    r.NumberFrom = "00003";
    r.NumberTo = "00005";
    got = Collect();
    engine::ListPosts(r, {}, got);
    ASSERT_EQ(Numbers(got.posts), (std::vector<int32_t>{4, 5}));
    EXPECT_FALSE(got.posts[1].answers.has_value());
}

// A deleted post takes no part: the answer to it answers the one before it.
TEST_F(PostListTest, DeletedPostsAreNotAnswered) {
    const std::string log = dir.Write(
        "deleted.log",
        Log({Header("00001", "AAA00001", "あ", "話題"), DateLine(" 1", "98/04/01 10:00"), "x",
             Header("00002", "********", "", "話題"), DateLine(" 1", "98/04/01 11:00"), "y",
             Header("00003", "BBB00002", "い", "Re:話題"), DateLine(" 1", "98/04/01 12:00"), "z"}));
    Collect got;
    engine::ListPosts(Request({log}), {}, got);
    ASSERT_EQ(Numbers(got.posts), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(got.posts[1].answers, (engine::TAnsweredPost{1, 1}));
}

TEST_F(PostListTest, FailuresEndTheListingWhereMet) {
    Collect got;
    // b.log is listed first, then the missing file throws. So post 7 has already reached the
    // listener, and a.log is never read.
    EXPECT_THROW(engine::ListPosts(Request({b, dir.Path("missing.log"), a}), {}, got),
                 engine::EFOpenError);
    EXPECT_EQ(Numbers(got.posts), (std::vector<int32_t>{7}));

    engine::TallyRequest r = Request({a});
    r.PeriodMode = engine::PeriodDate;
    // Month 13 fails to convert before any log is read, so no post is listed.
    r.DateFrom = "1998/13/01";
    got = Collect();
    EXPECT_THROW(engine::ListPosts(r, {}, got), engine::EConvertError);
    EXPECT_TRUE(got.posts.empty());

    // The second post's date does not exist, so the error comes after post 1 has been handed out.
    const std::string badDate = dir.Write(
        "bad.log",
        Log({Header("00001", "AAA00001", "あ", "題名"), DateLine(" 1", "98/04/01 10:00"), "x",
             Header("00002", "AAA00001", "あ", "題名"), DateLine(" 1", "98/02/30 10:00"), "y"}));
    got = Collect();
    EXPECT_THROW(engine::ListPosts(Request({badDate}), {}, got), engine::EConvertError);
    EXPECT_EQ(Numbers(got.posts), (std::vector<int32_t>{1}));
}

// Every listed post read back is its lines of the log, in whichever encoding the log is kept.
TEST_F(PostListTest, PostsReadBack) {
    const std::vector<std::string> lines = LogALines();
    // The same log converted to UTF-8, both with a BOM and without one, must read back the same
    // CP932 lines.
    const std::string utf8 = sjis::Cp932ToUtf8(Log(lines));
    const std::vector<std::pair<std::string, engine::TInputEncoding>> logs = {
        {a, engine::TInputEncoding::Auto},
        {a, engine::TInputEncoding::Cp932},
        {dir.Write("u.log", utf8), engine::TInputEncoding::Auto},
        {dir.Write("bom.log", "\xEF\xBB\xBF" + utf8), engine::TInputEncoding::Auto},
        {dir.Path("u.log"), engine::TInputEncoding::Utf8},
    };
    for (const auto& [path, encoding] : logs) {
        engine::TallyRequest r = Request({path});
        r.InputEncoding = encoding;
        Collect got;
        engine::ListPosts(r, {}, got);
        ASSERT_EQ(got.posts.size(), 4u) << path;
        engine::TPostReader reader(path, encoding);
        // Backwards as well as forwards: a converted log is read again from its start.
        for (const bool backwards : {false, true}) {
            for (size_t k = 0; k < got.posts.size(); ++k) {
                const Listed& p = got.posts[backwards ? got.posts.size() - 1 - k : k];
                std::vector<std::string> read;
                // No ID is passed here, and each line must come back without being cut.
                reader.Read(p.place, p.number, "", [&](std::string_view line, bool cut) {
                    EXPECT_FALSE(cut);
                    read.emplace_back(line);
                });
                // The expected lines are Lines log lines starting at the post's 1-based Line.
                const auto first = lines.begin() + (p.place.Line - 1);
                EXPECT_EQ(read, std::vector<std::string>(first, first + p.place.Lines))
                    << path << " post " << p.number;
            }
        }
    }
}

// The body line is 1000 bytes longer than kLineKeep. The listing still counts the post as 4 lines.
TEST_F(PostListTest, LongLineReadBackCut) {
    const std::string longLine(engine::kLineKeep + 1000, 'x');
    const std::string log =
        dir.Write("long.log", Log({Header("00001", "AAA00001", "あ", "題名"),
                                   DateLine(" 1", "98/04/01 10:00"), longLine, "after"}));
    Collect got;
    engine::ListPosts(Request({log}), {}, got);
    ASSERT_EQ(got.posts.size(), 1u);
    EXPECT_EQ(got.posts[0].place.Lines, 4);
    engine::TPostReader reader(log, engine::TInputEncoding::Auto);
    std::vector<std::pair<size_t, bool>> read;
    reader.Read(got.posts[0].place, 1, "AAA00001",
                [&](std::string_view line, bool cut) { read.emplace_back(line.size(), cut); });
    // The long line comes back as its first kLineKeep bytes, flagged as cut. The other lines come
    // back whole and not flagged.
    EXPECT_EQ(read, (std::vector<std::pair<size_t, bool>>{
                        {Header("00001", "AAA00001", "あ", "題名").size(), false},
                        {DateLine(" 1", "98/04/01 10:00").size(), false},
                        {engine::kLineKeep, true},
                        {5, false}}));
}

// A log changed since the run: never another post's text, always the message.
TEST_F(PostListTest, ChangedLogsAreSaid) {
    Collect got;
    engine::ListPosts(Request({a}), {}, got);
    ASSERT_EQ(got.posts.size(), 4u);
    const Listed second = got.posts[1];
    const auto read = [&](const std::string& path, int32_t number, std::string_view id,
                          engine::TPostPlace place) {
        engine::TPostReader reader(path, engine::TInputEncoding::Auto);
        reader.Read(place, number, id, [](std::string_view, bool) {});
    };
    // With the right number, ID and place, the read succeeds. A wrong number, a wrong ID, an
    // offset moved by one byte or one line too many each throws ELogChanged.
    EXPECT_NO_THROW(read(a, 2, "BBB00002", second.place));
    EXPECT_THROW(read(a, 3, "", second.place), engine::ELogChanged);
    EXPECT_THROW(read(a, 2, "AAA00001", second.place), engine::ELogChanged);
    engine::TPostPlace moved = second.place;
    moved.Offset += 1;
    EXPECT_THROW(read(a, 2, "", moved), engine::ELogChanged);
    engine::TPostPlace longer = second.place;
    longer.Lines += 1;
    EXPECT_THROW(read(a, 2, "", longer), engine::ELogChanged);

    std::vector<std::string> lines = LogALines();
    // A line inserted above: the post stands elsewhere.
    lines.insert(lines.begin(), "new");
    const std::string shifted = dir.Write("a.log", Log(lines));
    EXPECT_THROW(read(shifted, 2, "BBB00002", second.place), engine::ELogChanged);
    // Shortened in the middle of the post.
    const std::string full = Log(LogALines());
    // First the file is cut 10 bytes into post 2, then exactly at its start. Both must throw
    // ELogChanged rather than return a partial post.
    dir.Write("a.log", full.substr(0, second.place.Offset + 10));
    EXPECT_THROW(read(a, 2, "BBB00002", second.place), engine::ELogChanged);
    dir.Write("a.log", full.substr(0, second.place.Offset));
    EXPECT_THROW(read(a, 2, "BBB00002", second.place), engine::ELogChanged);
    // Gone.
    std::filesystem::remove(a);
    EXPECT_THROW(read(a, 2, "BBB00002", second.place), engine::EFOpenError);
}

// A post read back as a record is the run's own: the same fields and the same counts (quoted
// lines apart, a line longer than the reader keeps counted whole), in every encoding, entered
// from line marks or converted through, in any order.
TEST_F(PostListTest, RecordsReadBackAreTheRunsOwn) {
    std::vector<std::string> lines = LogALines();
    // A line longer than kept, ending in a pair cut by the keep, in post 4's body.
    lines.insert(lines.begin() + 16,
                 std::string(engine::kLineKeep - 1, 'x') + J("あいう") + "  " + J("えお"));
    const std::string cp932 = Log(lines);
    const std::string utf8 = sjis::Cp932ToUtf8(cp932);
    struct Case {
        std::string path;
        engine::TInputEncoding encoding;
        bool marks;
    };
    // The cases cover CP932 and UTF-8 read by Auto, UTF-8 with line marks, and a BOM file read as
    // Utf8 with marks.
    const std::vector<Case> cases = {
        {dir.Write("r.log", cp932), engine::TInputEncoding::Auto, false},
        {dir.Write("ru.log", utf8), engine::TInputEncoding::Auto, false},
        {dir.Path("ru.log"), engine::TInputEncoding::Auto, true},
        {dir.Write("rb.log", "\xEF\xBB\xBF" + utf8), engine::TInputEncoding::Utf8, true},
    };
    for (const Case& c : cases) {
        engine::TallyRequest r = Request({c.path});
        r.InputEncoding = c.encoding;
        std::vector<std::pair<engine::MesRecord, engine::TPostPlace>> run;
        // Keeps each listed record together with its place, for reading back below.
        class Keep : public engine::TPostListener {
        public:
            explicit Keep(decltype(run)& out) : out_(out) {}
            void Post(const engine::TListedPost& p) override {
                out_.emplace_back(*p.Post, p.Place);
            }

        private:
            decltype(run)& out_;
        } keep(run);
        engine::ListPosts(r, {}, keep);
        ASSERT_EQ(run.size(), 4u) << c.path;
        engine::TPostReader reader(c.path, c.encoding);
        // Marks every few bytes, so that each post is entered from one.
        if (c.marks) reader.SetLineMarks(engine::MarkLines(c.path, 7));
        for (const bool backwards : {true, false}) {
            for (size_t k = 0; k < run.size(); ++k) {
                const auto& [want, place] = run[backwards ? run.size() - 1 - k : k];
                engine::TPostPlace at = place;
                // ReadRecord gets the place with its line count zeroed. It must still return the
                // run's record, including the counts of the long line.
                at.Lines = 0;
                const engine::MesRecord got = reader.ReadRecord(at, want.Number, want.ID, &quotes);
                EXPECT_EQ(got.Number, want.Number) << c.path;
                EXPECT_EQ(got.ID, want.ID);
                EXPECT_EQ(got.Handle, want.Handle);
                EXPECT_EQ(got.Title, want.Title);
                EXPECT_EQ(got.RoomNo, want.RoomNo);
                EXPECT_EQ(got.Posted, want.Posted);
                EXPECT_EQ(got.PureChars, want.PureChars) << c.path << " post " << want.Number;
                EXPECT_EQ(got.QuotedChars, want.QuotedChars);
                EXPECT_EQ(got.TotalChars, want.TotalChars);
            }
        }
    }
}

// Marks name lines where they begin among the stored bytes, whatever ends the lines before.
TEST_F(PostListTest, LineMarksStandAtLineStarts) {
    // The starts are 0, 3, 6, 10, 11, 17, 19 and 25. CR LF, lone CR, lone LF and empty lines each
    // end a line here.
    const std::string bytes = "a\r\nbb\rccc\n\ndddd\r\n\r\neeeee\rf";
    const std::string path = dir.Write("ends.log", bytes);
    // The lines' starts as the reader cuts them.
    const std::vector<uint64_t> starts = {0, 3, 6, 10, 11, 17, 19, 25};
    for (const uint64_t every : {1u, 2u, 5u, 64u}) {
        const engine::TLineMarks marks = engine::MarkLines(path, every);
        uint64_t next = every;
        std::vector<engine::TLineMark> want;
        for (size_t i = 0; i < starts.size(); ++i)
            if (starts[i] >= next && starts[i] < bytes.size()) {
                want.push_back({static_cast<int64_t>(i + 1), starts[i]});
                while (next <= starts[i]) next += every;
            }
        EXPECT_EQ(marks, want) << every;
    }
    // Across the scanner's stretches, a CR LF split between two of them.
    std::string big(65535, 'x');
    big += "\r\nnext\r\n";
    const engine::TLineMarks marks = engine::MarkLines(dir.Write("big.log", big), 60000);
    EXPECT_EQ(marks, (engine::TLineMarks{{2, 65537}}));
}

// Every pair of cut points splits the line into three pieces, including cuts inside characters and
// a last piece that is a lone 0x82. The counter's total must equal CountChars of the whole line.
TEST(CharCounter, PiecesCountAsTheWhole) {
    const std::string line = J("あ い") + "\x81\x40" + J("う") + "ab c\x81" + J("ｶﾅ") + "\x82";
    for (size_t cut1 = 0; cut1 <= line.size(); ++cut1)
        for (size_t cut2 = cut1; cut2 <= line.size(); ++cut2) {
            engine::TCharCounter count;
            count.Add(std::string_view(line).substr(0, cut1));
            count.Add(std::string_view(line).substr(cut1, cut2 - cut1));
            count.Add(std::string_view(line).substr(cut2));
            EXPECT_EQ(count.Total(), engine::CountChars(line)) << cut1 << " " << cut2;
        }
}

// A FIFO is refused at once (its bytes belong to the run), without waiting for a writer.
TEST_F(PostListTest, ReaderRefusesWhatCannotBeReadTwice) {
    const std::string fifo = dir.Path("fifo.log");
    // A FIFO with no writer must be refused without blocking. /dev/null read as Cp932 is also
    // refused. dir.Path("") fails to open.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(engine::TPostReader(fifo, engine::TInputEncoding::Auto), engine::EReadError);
    EXPECT_THROW(engine::TPostReader("/dev/null", engine::TInputEncoding::Cp932),
                 engine::EReadError);
    EXPECT_THROW(engine::TPostReader(dir.Path(""), engine::TInputEncoding::Auto),
                 engine::EFOpenError);
}

// The log open in a reader stays the one read, whatever is put under its name.
TEST_F(PostListTest, ReaderKeepsTheLogItOpened) {
    Collect got;
    engine::ListPosts(Request({a}), {}, got);
    engine::TPostReader reader(a, engine::TInputEncoding::Auto);
    std::filesystem::remove(a);
    dir.Write("a.log", "something else\r\n");
    std::vector<std::string> read;
    reader.Read(got.posts[0].place, 1, "AAA00001",
                [&](std::string_view line, bool) { read.emplace_back(line); });
    EXPECT_EQ(read.front(), LogALines()[1]);
}

TEST_F(PostListTest, TheIndexOfATallyRun) {
    engine::TPostIndex index;
    // Passing the index makes the tally run record one entry per counted post, in the order the
    // posts were read.
    const engine::TTallyResult result = engine::MakeTallyResult(Request({a, b, a}), {}, &index);
    const std::vector<engine::TIndexedPost>& posts = index.Posts();
    ASSERT_EQ(static_cast<int64_t>(posts.size()), result.Totals.Posts);
    std::vector<int64_t> perMember(result.Members.size(), 0);
    std::vector<std::string> paths = {a, b, a};
    for (const engine::TIndexedPost& e : posts) {
        ASSERT_LT(e.Member, result.Members.size());
        perMember[e.Member] += 1;
        engine::TPostReader reader(paths[e.File], engine::TInputEncoding::Auto);
        std::string header;
        // Each entry's place, number and member ID must read back without ELogChanged. The first
        // line handed out is the header.
        reader.Read(e.Place(), e.Number, result.Members[e.Member].ID,
                    [&](std::string_view line, bool) {
                        if (header.empty()) header = line;
                    });
        // The header must begin with the number, zero-padded to five digits. For example, 7
        // becomes "00007".
        EXPECT_EQ(header.substr(0, 5),
                  std::string(5 - std::to_string(e.Number).size(), '0') + std::to_string(e.Number));
    }
    // Each member's count of index entries must equal the post count in the tally result.
    for (size_t i = 0; i < result.Members.size(); ++i)
        EXPECT_EQ(perMember[i], result.Members[i].Posts) << result.Members[i].ID;
    EXPECT_EQ(posts[0].File, 0u);
    EXPECT_EQ(posts[0].Line, 2u);
    EXPECT_EQ(posts.back().File, 2u);
}

}  // namespace

namespace {

// Where each line begins, by the reader's rules, walked byte by byte.
std::vector<uint64_t> LineStarts(const std::string& bytes) {
    // Reference start offsets that follow the same line-end rules as Split. For example, "a\r\nb"
    // gives {0, 3}, and a file ending just after a line end adds no start.
    std::vector<uint64_t> starts;
    size_t i = 0;
    while (i < bytes.size()) {
        starts.push_back(i);
        while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') ++i;
        if (i < bytes.size()) {
            // A CR directly followed by an LF is stepped over as one end.
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            ++i;
        }
    }
    return starts;
}

// Line offsets through block boundaries, CR LF split between blocks, lines longer than a block
// and than the reader keeps, on one thread and two, and in a converted log.
TEST(LineOffsetsTest, EveryLineWhereItBegins) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        // Lines run from 0 to 52 bytes, and their ends rotate through CR LF, LF and CR. Every 50th
        // line is followed by a 700-byte line, longer than the keep of 300.
        bytes += std::string(static_cast<size_t>(i * 7 % 53), 'a' + i % 26);
        bytes += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r";
        if (i % 50 == 0) bytes += std::string(700, 'L') + "\r\n";
    }
    // An LF, a lone CR, then CR LF put three ends close together before a last line that has no
    // end.
    bytes += "\n\r\r\nlast";
    TempDir dir;
    const std::string cp932 = dir.Write("offsets.log", bytes);
    // The bytes are all ASCII, so the BOM file holds the same text. It is expected to report the
    // same starts, which means the three BOM bytes are not counted in at.
    const std::string utf8 = dir.Write("offsets.utf8", "\xEF\xBB\xBF" + bytes);
    const std::vector<uint64_t> want = LineStarts(bytes);
    for (const size_t block : {size_t{7}, size_t{64}, size_t{100}, size_t{4096}}) {
        for (const auto threads :
             {engine::TLogStream::TThreads::One, engine::TLogStream::TThreads::Two}) {
            for (const std::string& path : {cp932, utf8}) {
                engine::TLogStream log(path, block, engine::TScanKind::Bytes, threads, nullptr, 300,
                                       engine::TInputEncoding::Auto);
                std::vector<uint64_t> got;
                std::string_view line;
                int64_t chars;
                uint8_t tag;
                uint64_t at;
                while (log.Next(line, chars, tag, at)) got.push_back(at);
                EXPECT_EQ(got, want) << "block " << block << " " << path;
            }
        }
    }
}

}  // namespace

namespace {

// A listing is followed and stopped as a run is: progress in bytes, up to the logs' sizes, and a
// cancel that ends it with ERunCancelled.
TEST(PostListControlTest, ProgressAndCancel) {
    TempDir dir;
    const std::string a = dir.Write("a.log", Log(LogALines()));
    const std::string b = dir.Write("b.log", Log(LogBLines()));
    engine::TallyRequest r;
    r.CheckedFiles = {a, b};
    std::vector<uint64_t> seen;
    engine::TRunControl control;
    // Progress reports running byte totals for all the logs of the listing.
    control.Progress = [&seen](uint64_t bytes) { seen.push_back(bytes); };
    Collect got;
    engine::ListPosts(r, {}, got, control);
    ASSERT_FALSE(seen.empty());
    // The totals never go down, and the last one equals the two files' sizes added together.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), std::filesystem::file_size(a) + std::filesystem::file_size(b));

    // The flag is already set before the listing starts, so ListPosts throws ERunCancelled before
    // any post is listed.
    std::atomic<bool> cancel{true};
    engine::TRunControl stop;
    stop.Cancel = &cancel;
    got = Collect();
    EXPECT_THROW(engine::ListPosts(r, {}, got, stop), engine::ERunCancelled);
    EXPECT_TRUE(got.posts.empty());
}

}  // namespace
