// Every text of the window's logic, written once in UTF-8 and held as CP932.
#include "app/app_texts.h"

#include "sjis/convert.h"

namespace app::text {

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
VELK_CP932_TEXT(ReadAsTip, "%s として読み込みました")
VELK_CP932_TEXT(Utf8WithBom, "UTF-8 (BOM付き)")
VELK_CP932_TEXT(NoFormNote, "Shift-JISにない文字 %s 個")
VELK_CP932_TEXT(InvalidNote, "不正なﾊﾞｲﾄ列 %s 個")
VELK_CP932_TEXT(FirstOnLineNote, " (最初は %s 行目)")
VELK_CP932_TEXT(NoteSeparator, "、")
VELK_CP932_TEXT(ShownAsGetaNote, " を〓で表示")

std::string WithClosingDot(const std::string& cp932Message) {
    if (!cp932Message.empty() && static_cast<unsigned char>(cp932Message.back()) > '.')
        return cp932Message + ".";
    return cp932Message;
}

}  // namespace app::text
