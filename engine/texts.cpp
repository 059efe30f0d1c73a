// Every text of the tally engine, written once in UTF-8 and held as CP932.
#include "engine/texts.h"

#include "engine/errors.h"
#include "sjis/convert.h"

namespace engine::text {


VELK_CP932_TEXT(FileCannotOpen, "ﾌｧｲﾙ %s は開けません")
VELK_CP932_TEXT(FileCannotRead, "ﾌｧｲﾙ %s を読み込めません")
VELK_CP932_TEXT(LogIsUtf16, "ﾌｧｲﾙ %s は UTF-16 のため読み込めません。UTF-8 に変換してください")
VELK_CP932_TEXT(NotDateTime, "'%s' は日付または時刻ではありません")
VELK_CP932_TEXT(NotInteger, "'%s' は整数ではありません")
VELK_CP932_TEXT(NothingChecked, "集計対象がチェックされていません")
VELK_CP932_TEXT(CannotCreate, "ﾌｧｲﾙ %s を作成できません")
VELK_CP932_TEXT(OthersFile, "%s は他のﾕｰｻﾞｰ (%s) のﾌｧｲﾙです")
VELK_CP932_TEXT(OthersLink, "%s は他のﾕｰｻﾞｰ (%s) のﾘﾝｸです")
VELK_CP932_TEXT(AtLine, " (%s の %d 行目)")
VELK_CP932_TEXT(LogChanged, "ﾌｧｲﾙ %s は読み込んだ後に変更されています")
VELK_CP932_TEXT(LineCutMark, "〔以下省略〕")

VELK_CP932_TEXT(TitleByChars, "【発言文字数順集計】")
VELK_CP932_TEXT(TitleByPosts, "【発言数順集計】")
VELK_CP932_TEXT(RuleEquals,
          "=============================================================================")
VELK_CP932_TEXT(RuleStarHyphens,
          "*---------------------------------------------------------------------------*")
VELK_CP932_TEXT(RuleHyphens,
          "-----------------------------------------------------------------------------")
VELK_CP932_TEXT(ColumnsByChars,
          "順位     ＩＤ ハンドル           発言文字数        発言数   平均文字数 引用率")
VELK_CP932_TEXT(ColumnsByPosts,
          "順位     ＩＤ ハンドル          発言数         発言文字数   平均文字数 引用率")
VELK_CP932_TEXT(TotalsHead, "合計")
VELK_CP932_TEXT(TotalsPersons, " 人")
VELK_CP932_TEXT(TopCharsHead, "最高文字数発言   #")
VELK_CP932_TEXT(TopQuotedHead, "最高引用文字発言 #")
VELK_CP932_TEXT(CharsUnit, "文字")
VELK_CP932_TEXT(DeletedTitleHead, "発言者削除")


std::string Substitute(const std::string& fmt, std::string_view arg) {
    // '%' (0x25) is never the second byte of a CP932 character, so a byte search is safe.
    const size_t at = fmt.find("%s");
    if (at == std::string::npos) return fmt;
    std::string out;
    out.reserve(fmt.size() + arg.size());
    out.append(fmt, 0, at);
    out.append(arg);
    out.append(fmt, at + 2);
    return out;
}

}  // namespace engine::text

namespace engine {

EFileError::EFileError(const std::string& cp932Format, const std::string& path)
    : EVelkError(text::Substitute(cp932Format, path)), TPathInMessage{cp932Format, path, {}, {}} {}

namespace {

// The message, then where its line is, with "%s" for the path. The message is a date line's
// stamp and fixed text: no "%s" in it.
std::string AtLineFormat(const std::string& cp932Message, int64_t line) {
    std::string where = text::AtLine();
    where.replace(where.find("%d"), 2, std::to_string(line));
    return cp932Message + where;
}

}  // namespace

ELogDateError::ELogDateError(const std::string& cp932Message, const std::string& path, int64_t line)
    : EConvertError(text::Substitute(AtLineFormat(cp932Message, line), path)),
      TPathInMessage{AtLineFormat(cp932Message, line), path, {}, {}},
      Line(line) {}

}  // namespace engine
