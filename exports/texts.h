// Every text of the exports and the charts that a user can see, in UTF-8 (CSV in CP932 converts
// its header once). The window's charts take their titles from the chart data, so both say the
// same.
#pragma once

#include <string_view>

namespace exports::text {

// Tally kinds and period modes, as the window's radio groups name them.
inline constexpr std::string_view kByChars = "発言文字数順";
inline constexpr std::string_view kByPosts = "発言数順";
inline constexpr std::string_view kPeriodNone = "しない";
inline constexpr std::string_view kPeriodDate = "日付指定";
inline constexpr std::string_view kPeriodNumber = "番号指定";
inline constexpr std::string_view kRangeMark = "〜";

// The members' columns of the CSV and the HTML table, in their order.
inline constexpr std::string_view kMemberColumns[] = {
    "文字数順位",   "発言数順位", "平均文字数順位", "ID",     "ハンドル",
    "引用外文字数", "引用文字数", "発言文字数",     "発言数", "平均文字数",
    "引用率",       "最初の発言", "最後の発言"};

// The members' thread columns of the HTML table, after kMemberColumns.
inline constexpr std::string_view kThreadColumns[] = {"スレッド開始", "返信した数", "返信された数",
                                                      "主な返信先", "主な返信元"};

// The columns of velk-posts' CSV: every post's, then with a grep its matching lines, and with the
// text its text.
inline constexpr std::string_view kPostColumns[] = {
    "ログ", "行",           "番号",       "会議室",     "日時",       "ID",      "ハンドル",
    "題名", "引用外文字数", "引用文字数", "発言文字数", "返信先番号", "返信先行"};
inline constexpr std::string_view kMatchesColumn = "一致行";
inline constexpr std::string_view kTextColumn = "本文";

// Charts.
inline constexpr std::string_view kActivityTitle = "発言の推移";
inline constexpr std::string_view kHeatmapTitle = "曜日・時間帯別の発言数";
inline constexpr std::string_view kMembersTitle = "メンバー別の文字数（引用外・引用）";
inline constexpr std::string_view kFilesTitle = "ログファイル別の発言数";
inline constexpr std::string_view kOthers = "その他";
inline constexpr std::string_view kStepDay = "日ごと";
inline constexpr std::string_view kStepWeek = "週ごと、月曜から";
inline constexpr std::string_view kStepMonth = "月ごと";
inline constexpr std::string_view kStepYear = "年ごと";
inline constexpr std::string_view kWeekdays[7] = {"月", "火", "水", "木", "金", "土", "日"};
inline constexpr std::string_view kPostsAxis = "発言数";
inline constexpr std::string_view kCharsAxis = "文字数";
inline constexpr std::string_view kOwnChars = "引用外";
inline constexpr std::string_view kQuotedChars = "引用";
inline constexpr std::string_view kTotal = "計";
inline constexpr std::string_view kHourUnit = "時";
inline constexpr std::string_view kNoPosts = "集計された発言はありません";

// The HTML page.
inline constexpr std::string_view kPageTitle = "Velk Tarnel 集計結果";
inline constexpr std::string_view kParameters = "集計の条件";
inline constexpr std::string_view kLogs = "ログ";
inline constexpr std::string_view kKind = "種別";
inline constexpr std::string_view kPeriod = "期間集計";
inline constexpr std::string_view kQuotePattern = "引用行のパターン";
inline constexpr std::string_view kSpan = "集計された発言の日付";
inline constexpr std::string_view kMembers = "メンバー";
inline constexpr std::string_view kRecords = "最高記録";
inline constexpr std::string_view kCharts = "グラフ";
inline constexpr std::string_view kReport = "集計結果";
inline constexpr std::string_view kTopChars = "最高文字数発言";
inline constexpr std::string_view kTopQuoted = "最高引用文字発言";
inline constexpr std::string_view kNone = "なし";
inline constexpr std::string_view kRecordColumns[] = {"",   "番号",     "会議室", "日時",
                                                      "ID", "ハンドル", "題名",   "文字数"};
inline constexpr std::string_view kTotals = "合計";
inline constexpr std::string_view kPersons = "人";

// The word count (--words): the HTML's ことば section and its charts.
inline constexpr std::string_view kWords = "ことば";
inline constexpr std::string_view kWordBarsTitle = "よく使われたことば";
inline constexpr std::string_view kWordMonthsTitle = "ことばの月ごとの使用回数";
inline constexpr std::string_view kWordsByMonth = "月ごとのことば";
inline constexpr std::string_view kMemberWords = "メンバーのことば";
inline constexpr std::string_view kArtPosts = "アスキーアートの発言";
inline constexpr std::string_view kDictionary = "MeCab の辞書";
inline constexpr std::string_view kArtLeftOut = "集計から除外";
inline constexpr std::string_view kArtCounted = "集計に含む";
inline constexpr std::string_view kTimes = "回";
inline constexpr std::string_view kSince = "から";
inline constexpr std::string_view kMonth = "月";
inline constexpr std::string_view kMemberWordColumns[] = {
    "ID",   "ハンドル", "発言数", "よく使うことば", "特徴的なことば",
    "笑い", "顔文字",   "疑問",   "感嘆",           "アスキーアート"};
inline constexpr std::string_view kPer100Posts = "（100 発言あたり）";
inline constexpr std::string_view kArtColumns[] = {"ログ", "番号", "ID"};
inline constexpr std::string_view kKeynessNote =
    "特徴的なことば: そのメンバーがほかのメンバーより高い割合で使ったことば、対数尤度比 (G²) の"
    "大きい順";

}  // namespace exports::text
