// MakeTallyResult: the time aggregates of a run against sums worked out apart from the
// collector (from the whole post list, with the period and the deleted-post rules written again
// here and the calendar of <chrono>), on the sample logs and on generated ones; a period cuts
// every aggregate exactly; the report printed from the result is the report.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/log_generator.h"
#include "engine/date_time.h"
#include "engine/errors.h"
#include "engine/page_log.h"
#include "engine/report.h"
#include "engine/tally_run.h"
#include "engine/texts.h"
#include "engine_test_util.h"

using namespace engine;
using namespace engine_test;

namespace {

// A day number's date and weekday by <chrono>, apart from the engine's calendar.
struct TCalendar {
    int year, month, day;
    int weekday;  // Monday 0 .. Sunday 6
};

TCalendar CalendarOf(int64_t dayNumber) {
    using namespace std::chrono;
    const sys_days d = sys_days{1899y / December / 30} + days{dayNumber};
    const year_month_day ymd{d};
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day())),
            static_cast<int>(weekday{d}.iso_encoding()) - 1};
}

// A post's day and hour: Posted holds whole minutes.
void DayAndHour(const MesRecord& post, int64_t& day, int& hour) {
    const int64_t minutes = static_cast<int64_t>(post.Posted * 1440.0 + 0.5);
    day = minutes / 1440;
    hour = static_cast<int>(minutes % 1440 / 60);
}

// What the aggregates should be, from the posts of every file read apart.
struct TExpected {
    TCounts totals;
    std::map<int64_t, TCounts> days;
    TCounts weekHours[7][24];
    std::vector<TCounts> files;
    std::map<std::string, std::map<int32_t, TCounts>> months;  // by ID
    std::map<std::string, std::map<int64_t, int64_t>> memberDays;
    std::map<std::string, TPostStamp> first, last;
    std::map<std::string, TCounts> members;
};

bool Counted(const TallyRequest& r, const MesRecord& p) {
    if (p.ID == "********" || p.Title.rfind(J("発言者削除"), 0) == 0) return false;
    if (r.PeriodMode == PeriodDate)
        return p.Posted >= StrToDate(r.DateFrom) && p.Posted < StrToDate(r.DateTo) + 1;
    if (r.PeriodMode == PeriodNumber)
        return p.Number >= std::stoi(r.NumberFrom) && p.Number <= std::stoi(r.NumberTo);
    return true;
}

TExpected Expect(const TallyRequest& request) {
    TExpected e;
    e.files.resize(request.CheckedFiles.size());
    for (size_t f = 0; f < request.CheckedFiles.size(); ++f) {
        MesList posts;
        MakeMesListNew(request.QuoteMatcher, posts, request.CheckedFiles[f]);
        for (const MesRecord& p : posts) {
            if (!Counted(request, p)) continue;
            int64_t day;
            int hour;
            DayAndHour(p, day, hour);
            const TCalendar c = CalendarOf(day);
            e.totals.Add(p);
            e.days[day].Add(p);
            e.weekHours[c.weekday][hour].Add(p);
            e.files[f].Add(p);
            e.months[p.ID][c.year * 12 + c.month - 1].Add(p);
            e.memberDays[p.ID][day] += 1;
            e.members[p.ID].Add(p);
            const TPostStamp stamp{p.Number, p.RoomNo, p.Posted};
            if (!e.first.count(p.ID) || p.Posted < e.first[p.ID].Posted) e.first[p.ID] = stamp;
            if (!e.last.count(p.ID) || p.Posted >= e.last[p.ID].Posted) e.last[p.ID] = stamp;
        }
    }
    return e;
}

// Checks every aggregate of a result against the expected sums and the report's figures.
void CheckAggregates(const TallyRequest& request, const TTallyResult& r) {
    const TExpected e = Expect(request);
    EXPECT_EQ(r.Totals, e.totals);

    // The report's totals are the members' sums; the aggregates add up to them.
    TCounts fromMembers, fromDays, fromWeekHours, fromFiles;
    for (const RankRecord& m : r.Members) {
        fromMembers.Posts += m.Posts;
        fromMembers.QuotedChars += m.QuotedChars;
        fromMembers.OwnChars += m.TotalChars - m.QuotedChars;
    }
    for (const TDayCounts& d : r.Days) fromDays.Add(d.Counts);
    for (const auto& row : r.WeekHours)
        for (const TCounts& c : row) fromWeekHours.Add(c);
    for (const TCounts& c : r.Files) fromFiles.Add(c);
    EXPECT_EQ(fromMembers, r.Totals);
    EXPECT_EQ(fromDays, r.Totals);
    EXPECT_EQ(fromWeekHours, r.Totals);
    EXPECT_EQ(fromFiles, r.Totals);

    // Cell by cell.
    ASSERT_EQ(r.Days.size(), e.days.size());
    size_t i = 0;
    for (const auto& [day, counts] : e.days) {
        EXPECT_EQ(r.Days[i].Day, day);
        EXPECT_EQ(r.Days[i].Counts, counts) << "day " << day;
        ++i;
    }
    for (int w = 0; w < 7; ++w)
        for (int h = 0; h < 24; ++h) EXPECT_EQ(r.WeekHours[w][h], e.weekHours[w][h]);
    ASSERT_EQ(r.Files.size(), e.files.size());
    for (size_t f = 0; f < e.files.size(); ++f) EXPECT_EQ(r.Files[f], e.files[f]);

    ASSERT_EQ(r.Members.size(), e.members.size());
    ASSERT_EQ(r.Times.size(), r.Members.size());
    int64_t span = 0;
    if (!e.days.empty()) span = e.days.rbegin()->first - e.days.begin()->first + 1;
    EXPECT_EQ(r.MemberDaysKept, span <= kMemberDaysSpan);
    for (size_t m = 0; m < r.Members.size(); ++m) {
        const RankRecord& member = r.Members[m];
        const TMemberTimes& t = r.Times[m];
        const std::string& id = member.ID;
        // Each member's months add up to the member's figures in the report.
        TCounts sum;
        std::map<int32_t, TCounts> months;
        for (const TMonthCounts& c : t.Months) {
            sum.Add(c.Counts);
            EXPECT_TRUE(months.emplace(c.Month, c.Counts).second) << "month twice";
        }
        EXPECT_EQ(sum.Posts, member.Posts) << id;
        EXPECT_EQ(sum.TotalChars(), member.TotalChars) << id;
        EXPECT_EQ(sum.QuotedChars, member.QuotedChars) << id;
        EXPECT_EQ(months, e.months.at(id)) << id;
        EXPECT_TRUE(std::is_sorted(t.Months.begin(), t.Months.end(),
                                   [](auto& a, auto& b) { return a.Month < b.Month; }));
        EXPECT_EQ(t.First, e.first.at(id)) << id;
        EXPECT_EQ(t.Last, e.last.at(id)) << id;
        if (r.MemberDaysKept) {
            std::map<int64_t, int64_t> days;
            for (const TDayPosts& d : t.Days) days[d.Day] += d.Posts;
            EXPECT_EQ(days, e.memberDays.at(id)) << id;
            EXPECT_EQ(days.size(), t.Days.size()) << "a day twice";
        } else {
            EXPECT_TRUE(t.Days.empty());
        }
    }
}

std::vector<std::string> Lines(const TTallyResult& r) {
    std::vector<std::string> lines;
    WriteReport(r, [&](const std::string& l) { lines.push_back(l); });
    return lines;
}

// The report of the post-list road: read everything, MakeRank, SortRank, WriteReport.
std::vector<std::string> ListReport(const TallyRequest& request) {
    MesList posts;
    for (const std::string& path : request.CheckedFiles)
        MakeMesListNew(request.QuoteMatcher, posts, path);
    RankList list;
    MesRecord topChar = StartingTopPost(), topQuote = StartingTopPost();
    MakeRank(request, posts, list, topChar, topQuote);
    SortRank(request, list);
    std::vector<std::string> lines;
    WriteReport(request.TallyKind, list, topChar, topQuote,
                [&](const std::string& l) { lines.push_back(l); });
    return lines;
}

std::string Generate(const TempDir& dir, const std::string& name, unsigned long long bytes,
                     unsigned seed, unsigned gap) {
    bench::TLogShape shape;
    shape.Bytes = bytes;
    shape.Seed = seed;
    shape.FlushBytes = 4096;
    shape.MaxGapMinutes = gap;
    std::string log;
    bench::GenerateLog(shape, [&](const std::string& block) { log += block; });
    return dir.Write(name, log);
}

// The collector's cell logs: growing by remapping keeps every entry; a tail given back and
// written again holds what is written; a moved log takes the entries and leaves none behind.
TEST(PageLog, GrowsGivesBackAndMoves) {
    struct Cell {
        uint32_t a;
        int64_t b;
    };
    engine::TPageLog<Cell> log;
    constexpr uint32_t kMany = 300000;  // several doublings past the first mapping
    for (uint32_t i = 0; i < kMany; ++i) log.push_back({i, -static_cast<int64_t>(i)});
    ASSERT_EQ(log.size(), kMany);
    for (uint32_t i = 0; i < kMany; i += 997) ASSERT_EQ(log[i].a, i);
    log.resize(1000);
    log.ReleaseTail();
    for (uint32_t i = 1000; i < 5000; ++i) log.push_back({i + 7, 0});
    ASSERT_EQ(log.size(), 5000u);
    for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(log[i].b, -static_cast<int64_t>(i));
    for (uint32_t i = 1000; i < 5000; ++i) ASSERT_EQ(log[i].a, i + 7);
    engine::TPageLog<Cell> moved;
    moved = std::move(log);
    EXPECT_EQ(moved.size(), 5000u);
    EXPECT_EQ(moved[4999].a, 4999u + 7);
    EXPECT_TRUE(log.empty());
}

TEST(TallyResultCalendar, WeekdaysFromMonday) {
    EXPECT_EQ(WeekdayOfDay(0), 5);                      // 1899-12-30, a Saturday
    EXPECT_EQ(WeekdayOfDay(DayNumber(1998, 4, 1)), 2);  // a Wednesday
    EXPECT_EQ(WeekdayOfDay(DayNumber(2000, 1, 3)), 0);  // a Monday
    EXPECT_EQ(WeekdayOfDay(DayNumber(1987, 4, 5)), 6);  // a Sunday
    for (int64_t d = DayNumber(1987, 1, 1); d <= DayNumber(2086, 12, 31); d += 13) {
        const TCalendar c = CalendarOf(d);
        ASSERT_EQ(WeekdayOfDay(d), c.weekday) << d;
        int y, m, day;
        DecodeDayNumber(d, y, m, day);
        ASSERT_EQ(y * 10000 + m * 100 + day, c.year * 10000 + c.month * 100 + c.day) << d;
    }
}

class TallyResultRuns : public ::testing::Test {
protected:
    TallyRequest Request(std::vector<std::string> files) {
        TallyRequest r;
        r.CheckedFiles = std::move(files);
        r.QuoteMatcher = &matcher;
        return r;
    }
    TempDir dir;
    FakeQuoteMatcher matcher;
};

TEST_F(TallyResultRuns, SampleLogs) {
    const std::string samples = VELK_SAMPLES_DIR;
    TallyRequest request = Request({samples + "/cafe_1998-04.log", samples + "/gear_1998-05.log"});
    for (int32_t kind : {ByChars, ByPosts}) {
        request.TallyKind = kind;
        const TTallyResult r = MakeTallyResult(request);
        ASSERT_FALSE(r.Members.empty());
        CheckAggregates(request, r);
        EXPECT_EQ(Lines(r), ListReport(request));
        EXPECT_TRUE(r.MemberDaysKept);
        EXPECT_EQ(r.Request.QuoteMatcher, nullptr);
        EXPECT_EQ(r.Request.CheckedFiles, request.CheckedFiles);
    }
    // The period of April 1998 leaves out the May log's posts, and only those.
    request.PeriodMode = PeriodDate;
    request.DateFrom = "1998/04/01";
    request.DateTo = "1998/04/30";
    const TTallyResult april = MakeTallyResult(request);
    CheckAggregates(request, april);
    EXPECT_EQ(april.Files[1].Posts, 0);
    EXPECT_GT(april.Files[0].Posts, 0);
}

// Generated logs: dense (minutes apart, a few days), and sparse (a day or two apart, more than
// a year), each whole and through a date and a number period.
struct TGenerated {
    const char* name;
    unsigned long long bytes;
    unsigned gap;
    bool longerThanMemberDays;
};

TEST_F(TallyResultRuns, GeneratedLogs) {
    for (const TGenerated& g :
         {TGenerated{"dense", 400000, 50, false}, TGenerated{"sparse", 700000, 2600, true}}) {
        SCOPED_TRACE(g.name);
        const std::string a = Generate(dir, std::string(g.name) + "-a.log", g.bytes, 7, g.gap);
        const std::string b = Generate(dir, std::string(g.name) + "-b.log", g.bytes / 3, 8, g.gap);
        // b twice: a log read twice counts twice, per file entry.
        TallyRequest request = Request({a, b, b});
        const TTallyResult whole = MakeTallyResult(request);
        CheckAggregates(request, whole);
        EXPECT_EQ(Lines(whole), ListReport(request));
        EXPECT_EQ(whole.Files[1], whole.Files[2]);
        ASSERT_GT(whole.Days.size(), 3u);
        EXPECT_EQ(!whole.MemberDaysKept, g.longerThanMemberDays);

        // A date period from the second counted day to the one before the last: the days
        // inside are the whole run's, untouched, and nothing else is there.
        int y1, m1, d1, y2, m2, d2;
        const int64_t from = whole.Days[1].Day, to = whole.Days[whole.Days.size() - 2].Day;
        DecodeDayNumber(from, y1, m1, d1);
        DecodeDayNumber(to, y2, m2, d2);
        char bounds[2][16];
        std::snprintf(bounds[0], sizeof bounds[0], "%04d/%02d/%02d", y1, m1, d1);
        std::snprintf(bounds[1], sizeof bounds[1], "%04d/%02d/%02d", y2, m2, d2);
        request.PeriodMode = PeriodDate;
        request.DateFrom = bounds[0];
        request.DateTo = bounds[1];
        const TTallyResult cut = MakeTallyResult(request);
        CheckAggregates(request, cut);
        EXPECT_EQ(Lines(cut), ListReport(request));
        std::vector<TDayCounts> inside;
        for (const TDayCounts& d : whole.Days)
            if (d.Day >= from && d.Day <= to) inside.push_back(d);
        ASSERT_EQ(cut.Days.size(), inside.size());
        for (size_t i = 0; i < inside.size(); ++i) {
            EXPECT_EQ(cut.Days[i].Day, inside[i].Day);
            EXPECT_EQ(cut.Days[i].Counts, inside[i].Counts);
        }

        request.PeriodMode = PeriodNumber;
        request.NumberFrom = "00020";
        request.NumberTo = "00060";
        const TTallyResult numbers = MakeTallyResult(request);
        CheckAggregates(request, numbers);
        EXPECT_EQ(Lines(numbers), ListReport(request));
        // Posts 20 to 60 of each of the three file entries, none deleted by the generator.
        EXPECT_EQ(numbers.Totals.Posts, 3 * 41);
    }
}

TEST_F(TallyResultRuns, FirstAndLastByTimeNotByReadingOrder) {
    // The later log is read first; of two posts at the same minute the first read is first and
    // the last read is last.
    const std::string later = dir.Write(
        "later.log",
        Log({LongHeader("00020", "ABC01234", J("たろう"), "late"), DateLine(" 1", "98/05/02 10:00"),
             "x", LongHeader("00021", "ABC01234", J("たろう"), "late2"),
             DateLine(" 1", "98/05/02 10:00"), "y"}));
    const std::string earlier =
        dir.Write("earlier.log", Log({LongHeader("00005", "ABC01234", J("たろう"), "early"),
                                      DateLine(" 2", "98/04/01 08:00"), "z",
                                      LongHeader("00006", "ABC01234", J("たろう"), "early2"),
                                      DateLine(" 2", "98/04/01 08:00"), "w"}));
    const TallyRequest request = Request({later, earlier});
    const TTallyResult r = MakeTallyResult(request);
    ASSERT_EQ(r.Times.size(), 1u);
    EXPECT_EQ(r.Times[0].First, (TPostStamp{5, 2, EncodeDateTime(1998, 4, 1, 8, 0)}));
    EXPECT_EQ(r.Times[0].Last, (TPostStamp{21, 1, EncodeDateTime(1998, 5, 2, 10, 0)}));
    ASSERT_EQ(r.Times[0].Months.size(), 2u);
    EXPECT_EQ(r.Times[0].Months[0].Month, MonthIndex(1998, 4));
    EXPECT_EQ(r.Times[0].Months[1].Month, MonthIndex(1998, 5));
    CheckAggregates(request, r);
}

TEST(TallyResultCollector, MonthsAndDaysOutOfOrderAtScale) {
    // 2,000 members each posting on days that jump back and forth over three months, many
    // times: the cells left behind repeat and are merged along the way; every member still ends
    // with one ascending cell per month and per day, adding up to its posts.
    TallyRequest request;
    TResultCollector collector(request);
    std::map<std::string, std::map<int32_t, int64_t>> months;
    std::map<std::string, std::map<int64_t, int64_t>> days;
    const int64_t first = DayNumber(1998, 1, 1);
    const int64_t jumps[] = {70, 3, 40, 3, 85, 12, 40};
    for (int round = 0; round < 6; ++round) {
        for (int m = 0; m < 2000; ++m) {
            MesRecord post;
            char id[16];
            std::snprintf(id, sizeof id, "ABC%05d", m);
            post.ID = id;
            post.Number = m;
            const int64_t day = first + jumps[(round + m) % 7];
            post.Posted = static_cast<double>(day) + 0.5;
            post.PureChars = 1;
            post.TotalChars = 1;
            collector.Add(post, 0);
            const TCalendar c = CalendarOf(day);
            months[id][c.year * 12 + c.month - 1] += 1;
            days[id][day] += 1;
        }
    }
    const TTallyResult r = collector.Finish();
    ASSERT_EQ(r.Members.size(), 2000u);
    EXPECT_TRUE(r.MemberDaysKept);
    for (size_t i = 0; i < r.Members.size(); ++i) {
        std::map<int32_t, int64_t> gotMonths;
        for (const TMonthCounts& c : r.Times[i].Months) gotMonths[c.Month] += c.Counts.Posts;
        EXPECT_EQ(gotMonths.size(), r.Times[i].Months.size());
        EXPECT_EQ(gotMonths, months.at(r.Members[i].ID));
        std::map<int64_t, int64_t> gotDays;
        for (const TDayPosts& d : r.Times[i].Days) gotDays[d.Day] += d.Posts;
        EXPECT_EQ(gotDays.size(), r.Times[i].Days.size());
        EXPECT_EQ(gotDays, days.at(r.Members[i].ID));
        EXPECT_TRUE(std::is_sorted(r.Times[i].Days.begin(), r.Times[i].Days.end(),
                                   [](auto& a, auto& b) { return a.Day < b.Day; }));
    }
}

TEST_F(TallyResultRuns, UncountedPostsCountNowhere) {
    const std::string log = dir.Write(
        "mixed.log",
        Log({LongHeader("00001", "********", "", J("消えた")), DateLine(" 1", "98/04/01 23:30"),
             J("本文"), LongHeader("00002", "ABC01234", J("たろう"), J("発言者削除")),
             DateLine(" 1", "98/04/01 23:40"), J("本文"),
             LongHeader("00003", "XYZ00001", J("はなこ"), "ok"), DateLine(" 1", "98/04/02 00:10"),
             "> q", "own"}));
    const TTallyResult r = MakeTallyResult(Request({log}));
    ASSERT_EQ(r.Members.size(), 1u);
    ASSERT_EQ(r.Days.size(), 1u);
    EXPECT_EQ(r.Days[0].Day, DayNumber(1998, 4, 2));
    EXPECT_EQ(r.Days[0].Counts, (TCounts{1, 5, 2}));
    EXPECT_EQ(r.WeekHours[WeekdayOfDay(DayNumber(1998, 4, 2))][0], (TCounts{1, 5, 2}));
    EXPECT_EQ(r.Files[0], (TCounts{1, 5, 2}));
    CheckAggregates(Request({log}), r);
}

TEST_F(TallyResultRuns, EmptyRun) {
    const std::string log = dir.Write("empty.log", "");
    const TTallyResult r = MakeTallyResult(Request({log}));
    EXPECT_TRUE(r.Members.empty());
    EXPECT_TRUE(r.Days.empty());
    EXPECT_TRUE(r.MemberDaysKept);
    EXPECT_EQ(r.Totals, TCounts{});
    ASSERT_EQ(r.Files.size(), 1u);
    EXPECT_EQ(r.Files[0], TCounts{});
    EXPECT_EQ(r.TopCharMes.Number, 0);
    EXPECT_EQ(Lines(r).size(), 10u);
}

TEST_F(TallyResultRuns, UnreadableBoundStillFailsTheRun) {
    const std::string log =
        dir.Write("one.log", Log({LongHeader("00010", "ABC01234", J("たろう"), "tt"),
                                  DateLine(" 1", "98/04/01 10:00"), "x"}));
    TallyRequest request = Request({log});
    request.PeriodMode = PeriodNumber;
    request.NumberFrom = "00001";
    request.NumberTo = "x";
    EXPECT_THROW(MakeTallyResult(request), EConvertError);
}

}  // namespace
