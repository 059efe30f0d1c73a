// Every text of the window's logic, written once in UTF-8 and held as CP932.
#include "app/app_texts.h"

#include "sjis/convert.h"

namespace app::text {

// Each line gives the text behind the accessor of the same name in app_texts.h. The %s marks are
// left in place for the caller to fill.
VELK_CP932_TEXT(CannotWrite, "%s に書き込めません")
VELK_CP932_TEXT(NotADate, "'%s' は日付ではありません")
VELK_CP932_TEXT(BadPattern, "正規表現が不正です")
VELK_CP932_TEXT(AppTitle, "Velk Tarnel Ver 0.02")
VELK_CP932_TEXT(AboutText, "Ｖｅｌｋ Tarnel for AirCraft 97\r\n  Ver 0.02")
VELK_CP932_TEXT(NoHelpViewer, "ﾍﾙﾌﾟﾌｧｲﾙ %s を表示するﾌﾟﾛｸﾞﾗﾑがありません")
VELK_CP932_TEXT(ReportFontMissing,
                "等幅の日本語ﾌｫﾝﾄ (IPAGothic など) がありません (ﾊﾟｯｹｰｼﾞ fonts-ipafont-gothic)\r\n"
                "集計結果の桁が揃いません")
VELK_CP932_TEXT(NoRunResult,
                "CSV・JSON・HTML は実行した集計の結果から書き出します\r\n何も保存していません")
VELK_CP932_TEXT(RunCancelled, "集計をｷｬﾝｾﾙしました")
VELK_CP932_TEXT(PassedOverKeptIn, "読み込まず、書き換えもしません。設定は %s に保存します")
VELK_CP932_TEXT(PassedOverNotKept, "読み込まず、書き換えもしません。設定は保存しません")
VELK_CP932_TEXT(FolderOfOtherUser, "%s は他のﾕｰｻﾞｰのものです")
VELK_CP932_TEXT(FolderOpenToOthers, "%s には他のﾕｰｻﾞｰも書き込めます")
VELK_CP932_TEXT(FolderNotPrivate, "%s のｱｸｾｽ権が 0700 ではありません")
VELK_CP932_TEXT(FolderIsLink, "%s はｼﾝﾎﾞﾘｯｸﾘﾝｸです")
VELK_CP932_TEXT(FolderIsNoFolder, "%s はﾌｫﾙﾀﾞではありません")
VELK_CP932_TEXT(FolderCannotMake, "%s を作成できません")
VELK_CP932_TEXT(FolderTakesNoLock, "%s にﾛｯｸを作成できません")
VELK_CP932_TEXT(InstanceFallback, "二重起動の確認には代わりに %s を使います")
VELK_CP932_TEXT(InstanceUnguarded,
                "二重起動を確認できません\r\n"
                "次に起動すると別のｳｨﾝﾄﾞｳが開き、Velk.INI は最後に閉じたｳｨﾝﾄﾞｳの設定になります")
VELK_CP932_TEXT(ReadAsTip, "%s として読み込みました")
VELK_CP932_TEXT(Utf8WithBom, "UTF-8 (BOM付き)")
VELK_CP932_TEXT(NoFormNote, "Shift-JISにない文字 %s 個")
VELK_CP932_TEXT(InvalidNote, "不正なﾊﾞｲﾄ列 %s 個")
VELK_CP932_TEXT(FirstOnLineNote, " (最初は %s 行目)")
VELK_CP932_TEXT(NoteSeparator, "、")
VELK_CP932_TEXT(ShownAsGetaNote, " を〓で表示")

std::string WithClosingDot(const std::string& cp932Message) {
    // The last byte is compared as unsigned, so CP932 bytes of 0x80 and up count as above '.'.
    // CP932 trail bytes all lie above '.', so a message ending in a Japanese character gains the
    // dot. An empty message, or one ending in '.', a space or a lower byte, is returned unchanged.
    // For example, "...ません" gains "." but "...行目)" does not, since ')' is below '.'.
    if (!cp932Message.empty() && static_cast<unsigned char>(cp932Message.back()) > '.')
        return cp932Message + ".";
    return cp932Message;
}

}  // namespace app::text
