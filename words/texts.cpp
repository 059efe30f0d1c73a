// Every text of the word count, written once in UTF-8 and held as CP932.
#include "words/texts.h"

#include "sjis/convert.h"

namespace words::text {

VELK_CP932_TEXT(NoDictionary,
                "MeCab の辞書がありません。Debian のﾊﾟｯｹｰｼﾞ mecab-ipadic-utf8 を入れてください")
VELK_CP932_TEXT(DictionaryNotUtf8,
                "MeCab の辞書 %s は UTF-8 ではありません。Debian のﾊﾟｯｹｰｼﾞ mecab-ipadic-utf8 を"
                "入れてください")
VELK_CP932_TEXT(DictionaryNotIpa,
                "MeCab の辞書 %s は IPA の品詞体系ではありません。Debian のﾊﾟｯｹｰｼﾞ "
                "mecab-ipadic-utf8 を入れてください")
VELK_CP932_TEXT(StopListNotUtf8, "除外語ﾘｽﾄ %s は UTF-8 ではありません。同梱のﾘｽﾄを使います")
VELK_CP932_TEXT(StopListTooLarge, "除外語ﾘｽﾄ %s は 1 MiB を超えています。同梱のﾘｽﾄを使います")
VELK_CP932_TEXT(StopListUnreadable, "除外語ﾘｽﾄ %s を読み込めません。同梱のﾘｽﾄを使います")
VELK_CP932_TEXT(StopListOthers, "除外語ﾘｽﾄ %s は他のﾕｰｻﾞｰのﾌｧｲﾙかﾘﾝｸです。同梱のﾘｽﾄを使います")

}  // namespace words::text
