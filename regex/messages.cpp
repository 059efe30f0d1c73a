// Every message the pattern engine can show, written once.
#include "regex/scanner.h"
#include "sjis/convert.h"

namespace re_msg {
#define VELK_MESSAGE(name, text)                          \
    const std::string& name() {                           \
        static const std::string message = sjis::Cp932(text); \
        return message;                                   \
    }

VELK_MESSAGE(BadDoubleByte, "不正な２バイト文字コードです。")
VELK_MESSAGE(NeedCharAfterBackslash, "\"\\\"の次には文字が必要です。")
VELK_MESSAGE(BadHex, "不正な１６進数コード表記です。")
VELK_MESSAGE(BadOctal, "不正な８進数コード表記です。")
VELK_MESSAGE(NeedRightBracket, "右ブラケット\"]\"が必要です")
VELK_MESSAGE(BadRange, "不正なキャラクタ範囲です")
VELK_MESSAGE(ExtraCharacters, "正規表現に余分な文字があります")
VELK_MESSAGE(NeedRightParen, "右(閉じ)括弧が必要です")
VELK_MESSAGE(NeedCharOrLeftParen, "普通の文字、または左括弧\"(\"が必要です")
VELK_MESSAGE(BadCharClass, "不正なキャラクタクラス指定です。")
VELK_MESSAGE(TooComplex, "正規表現が複雑すぎます")
VELK_MESSAGE(TreeFatal, "TREParseTree : 致命的エラー")

#undef VELK_MESSAGE
}  // namespace re_msg
