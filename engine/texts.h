// Every text of the tally engine that a user can see: messages and the report's fixed pieces,
// as CP932 bytes, written once in texts.cpp.
#pragma once

#include <string>
#include <string_view>

namespace engine::text {

// Messages; "%s" stands for the path or the text that failed.
const std::string& FileCannotOpen();  // "ﾌｧｲﾙ %s は開けません"
const std::string& FileCannotRead();  // "ﾌｧｲﾙ %s を読み込めません"
// A log recognised as UTF-16 by its byte order mark, which is not read.
const std::string& LogIsUtf16();  // "ﾌｧｲﾙ %s は UTF-16 のため読み込めません。..."
const std::string& NotDateTime();     // "'%s' は日付または時刻ではありません"
const std::string& NotInteger();      // "'%s' は整数ではありません"
const std::string& NothingChecked();  // "集計対象がチェックされていません"
const std::string& CannotCreate();    // "ﾌｧｲﾙ %s を作成できません"
// What refused a write, the second "%s" standing for the other user's name.
const std::string& OthersFile();  // "%s は他のﾕｰｻﾞｰ (%s) のﾌｧｲﾙです"
const std::string& OthersLink();  // "%s は他のﾕｰｻﾞｰ (%s) のﾘﾝｸです"
// After a message about a line of a log.
const std::string& AtLine();  // " (%s の %d 行目)"
// A post read back from its log is no longer where the run found it.
const std::string& LogChanged();  // "ﾌｧｲﾙ %s は読み込んだ後に変更されています"
// Ends a line shown only as far as the reader keeps of a line.
const std::string& LineCutMark();  // "〔以下省略〕"

// Report pieces.
const std::string& TitleByChars();
const std::string& TitleByPosts();
const std::string& RuleEquals();
const std::string& RuleStarHyphens();
const std::string& RuleHyphens();
const std::string& ColumnsByChars();
const std::string& ColumnsByPosts();
const std::string& TotalsHead();        // "合計"
const std::string& TotalsPersons();     // " 人"
const std::string& TopCharsHead();      // "最高文字数発言   #"
const std::string& TopQuotedHead();     // "最高引用文字発言 #"
const std::string& CharsUnit();         // "文字"
const std::string& DeletedTitleHead();  // "発言者削除"

// The deleted-post ID and the first day of the service, the top posts' starting date.
inline constexpr std::string_view kHiddenID = "********";
inline constexpr std::string_view kStartDateTime = "1987/04/01 00:00:00";

// fmt with its first "%s" replaced by arg (bytes, NULs included).
std::string Substitute(const std::string& fmt, std::string_view arg);

}  // namespace engine::text
