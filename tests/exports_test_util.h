// Results for the exports' tests, made by the run's own collector from posts written here.
#pragma once

#include <string>
#include <vector>

#include "engine/date_time.h"
#include "engine/tally_result.h"
#include "sjis/convert.h"

namespace exports_test {

// Log text is CP932, so tests write handles and ids in UTF-8 and convert them here.
inline std::string J(std::string_view utf8) {
    return sjis::Cp932(utf8);
}

// Brace lists in the tests fill these fields in order; trailing ones left out take the defaults:
// 10 own chars, none quoted, file 0, number 1.
struct TPost {
    std::string id;      // CP932
    std::string handle;  // CP932
    int year, month, day, hour, minute;
    int64_t own = 10, quoted = 0;
    size_t file = 0;
    int32_t number = 1;
    std::string title = "t";
};

// The total is own plus quoted, and every record gets the same room number.
inline engine::MesRecord Record(const TPost& p) {
    engine::MesRecord r;
    r.Number = p.number;
    r.ID = p.id;
    r.Handle = p.handle;
    r.Title = p.title;
    r.RoomNo = 3;
    r.Posted = engine::EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute);
    r.PureChars = p.own;
    r.QuotedChars = p.quoted;
    r.TotalChars = p.own + p.quoted;
    return r;
}

// Each post goes through the collector with its file index, then Finish builds the result; one log
// and the by-chars kind unless given.
inline engine::TTallyResult Result(const std::vector<TPost>& posts,
                                   std::vector<std::string> files = {"/logs/MES_01.LOG"},
                                   int32_t kind = engine::ByChars) {
    engine::TallyRequest request;
    request.CheckedFiles = std::move(files);
    request.TallyKind = kind;
    engine::TResultCollector collector(request);
    for (const TPost& p : posts) collector.Add(Record(p), p.file);
    return collector.Finish();
}

}  // namespace exports_test
