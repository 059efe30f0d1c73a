// Every text of the word count that a user can see, as CP932 bytes, written once in texts.cpp.
#pragma once

#include <string>

namespace words::text {

// No dictionary, or one the count cannot read; the Debian package that brings the right one.
const std::string& NoDictionary();       // "MeCab の辞書がありません。..."
const std::string& DictionaryNotUtf8();  // "MeCab の辞書 %s は UTF-8 ではありません。..."
const std::string& DictionaryNotIpa();  // "MeCab の辞書 %s は IPA の品詞体系ではありません。..."
// The user's stop list, passed over for the shipped one ("%s" the path).
const std::string& StopListNotUtf8();  // "除外語ﾘｽﾄ %s は UTF-8 ではありません。..."
const std::string& StopListTooLarge();  // "除外語ﾘｽﾄ %s は 1 MiB を超えています。..."
const std::string& StopListUnreadable();  // "除外語ﾘｽﾄ %s を読み込めません。..."
const std::string& StopListOthers();  // "除外語ﾘｽﾄ %s は他のﾕｰｻﾞｰのﾌｧｲﾙかﾘﾝｸです。..."

}  // namespace words::text
