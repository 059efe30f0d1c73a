// The report: fixed-width CP932 lines, 77 bytes each while every value fits its field (a wider
// value is written whole and shifts the rest of its line), handed to a receiver one by one.
//
// Widths count bytes. Numbers with commas come from FormatComma; the quote ratio is
// "%5.2f%%" of quoted × 100 / total, computed exactly with integers and rounded half up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/post_records.h"
#include "engine/ranking.h"
#include "engine/tally_result.h"

namespace engine {

using ReportReceiver = std::function<void(const std::string&)>;

// Decimal text with a comma before every group of three digits from the right.
std::string FormatComma(int64_t value);
// "%5.2f%%" of quoted * 100 / total, an exact half rounding up; "00.00" when total is 0.
std::string QuoteRatioText(int64_t quoted, int64_t total);

std::string MemberLine(int32_t tallyKind, const RankRecord& member);
std::string TotalsLine(int32_t tallyKind, const RankList& list);
std::string TopCharLine(const MesRecord& post);
std::string TopQuoteLine(const MesRecord& post);

// Every line of the report, title to closing rule, in order.
void WriteReport(int32_t tallyKind, const RankList& list, const MesRecord& topCharMes,
                 const MesRecord& topQuoteMes, const ReportReceiver& receiver);
// The report of a run's result.
void WriteReport(const TTallyResult& result, const ReportReceiver& receiver);

}  // namespace engine
