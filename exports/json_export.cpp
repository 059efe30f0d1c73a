/*
 * Builds velk-tally's JSON result as one ordered nlohmann tree, so keys come out in the order they
 * are set. RequestJson describes the logs, kind, period and quote pattern. Then come the totals,
 * each member with months and, where present, thread counts, the two record posts, days,
 * weekday-hour cells and files. The tree is dumped once. When words were counted, the words object
 * is spliced into the dumped text just before the root's closing brace. PostJsonOf and
 * RequestJsonOf give velk-posts' listing the same post and request objects.
 */
#include "exports/json_export.h"

#include <nlohmann/json.hpp>

#include "exports/export_text.h"
#include "exports/json_request.h"
#include "exports/words_json.h"

namespace exports {
namespace {

using Json = nlohmann::ordered_json;

// The four count keys shared by months, days, weekday-hour cells and files. Callers merge them
// with update, so they follow the key each caller set first.
Json CountsJson(const engine::TCounts& c) {
    Json j;
    j["posts"] = c.Posts;
    j["own_chars"] = c.OwnChars;
    j["quoted_chars"] = c.QuotedChars;
    j["total_chars"] = c.TotalChars();
    return j;
}

Json StampJson(const engine::TPostStamp& s) {
    Json j;
    j["number"] = s.Number;
    j["room"] = s.RoomNo;
    j["posted"] = IsoMinute(s.Posted);
    return j;
}

// The ratio as the report rounds it, as a number (read here: the C library's reader follows the
// locale's decimal point).
double Ratio(int64_t quoted, int64_t total) {
    // Keeps only the digits of the report's rounded text and divides by 100, so the number always
    // equals what the report prints. For example, "12.34" collects 1234 and gives 12.34. Any
    // decimal point, whatever the locale, is skipped, and the division by 100 takes two decimals.
    int64_t hundredths = 0;
    for (char c : RatioNumber(quoted, total))
        if (c >= '0' && c <= '9') hundredths = hundredths * 10 + (c - '0');
    return static_cast<double>(hundredths) / 100.0;
}

// A record nobody set becomes JSON null rather than a zeroed post. The caller decides this from
// the record's own counts.
Json RecordJson(const engine::MesRecord& post, bool held) {
    if (!held) return nullptr;
    return PostJsonOf(post);
}

// p.Member indexes result.Members, so each partner is written with that member's id and handle
// beside the number of answers.
Json PartnersJson(const engine::TTallyResult& result,
                  const std::vector<engine::TThreadPartner>& partners) {
    Json list = Json::array();
    for (const engine::TThreadPartner& p : partners) {
        const engine::RankRecord& m = result.Members[p.Member];
        Json j;
        j["id"] = LogText(m.ID);
        j["handle"] = LogText(m.Handle);
        j["answers"] = p.Answers;
        list.push_back(std::move(j));
    }
    return list;
}

Json RequestJson(const engine::TTallyResult& result) {
    const engine::TallyRequest& r = result.Request;
    Json j;
    Json logs = Json::array();
    // labels is read at the same index as CheckedFiles, so FileLabels is relied on to give one
    // label per checked file.
    const std::vector<std::string> labels = FileLabels(r.CheckedFiles);
    for (size_t i = 0; i < r.CheckedFiles.size(); ++i) {
        Json log;
        log["path"] = PathText(r.CheckedFiles[i]);
        log["name"] = labels[i];
        // A negative StdinEntry marks no entry. The sign is tested first, so a negative value is
        // never converted to size_t, where it would become a huge index.
        log["stdin"] = r.StdinEntry >= 0 && static_cast<size_t>(r.StdinEntry) == i;
        logs.push_back(std::move(log));
    }
    j["logs"] = std::move(logs);
    j["kind"] = r.TallyKind == engine::ByChars ? "chars" : "posts";
    Json period;
    // Only the date and number modes carry bounds. Any other mode writes "none" with no from or to
    // keys.
    if (r.PeriodMode == engine::PeriodDate) {
        period["mode"] = "dates";
        period["from"] = LogText(r.DateFrom);
        period["to"] = LogText(r.DateTo);
    } else if (r.PeriodMode == engine::PeriodNumber) {
        period["mode"] = "numbers";
        period["from"] = LogText(r.NumberFrom);
        period["to"] = LogText(r.NumberTo);
    } else {
        period["mode"] = "none";
    }
    j["period"] = std::move(period);
    j["quote_pattern"] = LogText(result.QuotePattern);
    return j;
}

}  // namespace

std::string JsonExport(const engine::TTallyResult& result, const words::TWordsResult* words) {
    Json root;
    root["format"] = "velk-tally result";
    root["version"] = 1;
    root["request"] = RequestJson(result);
    // The key is only added when art posts were left out; otherwise it is absent rather than
    // false.
    if (words != nullptr && words->ExcludeArt) root["request"]["exclude_art"] = true;

    const engine::TCounts& t = result.Totals;
    Json totals;
    totals["members"] = result.Members.size();
    totals["posts"] = t.Posts;
    totals["own_chars"] = t.OwnChars;
    totals["quoted_chars"] = t.QuotedChars;
    totals["total_chars"] = t.TotalChars();
    // Integer division: 1000 characters over 3 posts gives 333. With no posts the average is 0
    // instead of a division by zero.
    totals["average"] = t.Posts == 0 ? 0 : t.TotalChars() / t.Posts;
    totals["quote_ratio"] = Ratio(t.QuotedChars, t.TotalChars());
    root["totals"] = std::move(totals);

    Json members = Json::array();
    for (size_t i = 0; i < result.Members.size(); ++i) {
        const engine::RankRecord& m = result.Members[i];
        const engine::TMemberTimes& times = result.Times[i];
        Json j;
        j["char_rank"] = m.CharRank;
        j["post_rank"] = m.MesRank;
        j["average_rank"] = m.AveRank;
        j["id"] = LogText(m.ID);
        j["handle"] = LogText(m.Handle);
        j["posts"] = m.Posts;
        // A member's own characters are derived from its total minus its quoted ones, while posts
        // and days carry own counts directly.
        j["own_chars"] = m.TotalChars - m.QuotedChars;
        j["quoted_chars"] = m.QuotedChars;
        j["total_chars"] = m.TotalChars;
        j["average"] = m.Average;
        j["quote_ratio"] = Ratio(m.QuotedChars, m.TotalChars);
        j["first_post"] = StampJson(times.First);
        j["last_post"] = StampJson(times.Last);
        Json months = Json::array();
        for (const engine::TMonthCounts& c : times.Months) {
            Json month;
            month["month"] = IsoMonth(c.Month);
            month.update(CountsJson(c.Counts));
            months.push_back(std::move(month));
        }
        j["months"] = std::move(months);
        // Threads may hold fewer entries than Members. Members past its end get no thread keys at
        // all, rather than zeros.
        if (i < result.Threads.size()) {
            const engine::TMemberThreads& threads = result.Threads[i];
            j["threads_started"] = threads.ThreadsStarted;
            j["answers_given"] = threads.AnswersGiven;
            j["answers_received"] = threads.AnswersReceived;
            j["answered"] = PartnersJson(result, threads.Answered);
            j["answered_by"] = PartnersJson(result, threads.AnsweredBy);
        }
        members.push_back(std::move(j));
    }
    root["members"] = std::move(members);

    Json records;
    records["most_chars"] = RecordJson(result.TopCharMes, result.TopCharMes.TotalChars > 0);
    records["most_quoted"] = RecordJson(result.TopQuoteMes, result.TopQuoteMes.QuotedChars > 0);
    root["records"] = std::move(records);

    Json days = Json::array();
    for (const engine::TDayCounts& d : result.Days) {
        Json day;
        day["date"] = IsoDate(d.Day);
        day.update(CountsJson(d.Counts));
        days.push_back(std::move(day));
    }
    root["days"] = std::move(days);

    Json weekHours = Json::array();
    // Seven weekdays, numbered 1 to 7 in the document. Each holds the hour cells of
    // result.WeekHours in their stored order.
    for (size_t w = 0; w < 7; ++w) {
        Json hours = Json::array();
        for (const engine::TCounts& c : result.WeekHours[w]) hours.push_back(CountsJson(c));
        Json weekday;
        weekday["weekday"] = w + 1;
        weekday["hours"] = std::move(hours);
        weekHours.push_back(std::move(weekday));
    }
    root["weekday_hours"] = std::move(weekHours);

    Json files = Json::array();
    const std::vector<std::string> labels = FileLabels(result.Request.CheckedFiles);
    // Rows follow result.Files, but their names come from the checked files' labels at the same
    // index.
    for (size_t i = 0; i < result.Files.size(); ++i) {
        Json file;
        file["name"] = labels[i];
        file.update(CountsJson(result.Files[i]));
        files.push_back(std::move(file));
    }
    root["files"] = std::move(files);
    // Two-space indent, non-ASCII left as UTF-8, and invalid UTF-8 replaced with U+FFFD instead of
    // making the dump throw.
    std::string out = root.dump(2, ' ', false, Json::error_handler_t::replace);
    // The dumped object ends in a newline and a brace. Cutting those two bytes lets the words key
    // follow "files" inside the root, and the brace is written again after it.
    if (words != nullptr && words->Counted) {
        // The last member of the root: its closing brace moves after it.
        out.resize(out.size() - 2);  // "\n}"
        out += ",\n  \"words\": ";
        AppendWordsJson(result, *words, out, 1);
        out += "\n}";
    }
    // The document ends in LF, which the dump itself does not add.
    out += "\n";
    // Runs after the splice, so it covers the words text as well.
    EscapeC1Controls(out);
    return out;
}

// Shared with velk-posts, which merges it into each listed post. Its own_chars is the post's
// PureChars as stored.
nlohmann::ordered_json PostJsonOf(const engine::MesRecord& post) {
    Json j;
    j["number"] = post.Number;
    j["room"] = post.RoomNo;
    j["posted"] = IsoMinute(post.Posted);
    j["id"] = LogText(post.ID);
    j["handle"] = LogText(post.Handle);
    j["title"] = LogText(post.Title);
    j["own_chars"] = post.PureChars;
    j["quoted_chars"] = post.QuotedChars;
    j["total_chars"] = post.TotalChars;
    return j;
}

// Public wrapper so other exports can reach the request object of the anonymous namespace.
nlohmann::ordered_json RequestJsonOf(const engine::TTallyResult& result) {
    return RequestJson(result);
}

}  // namespace exports
