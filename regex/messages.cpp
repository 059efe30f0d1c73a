// Every message the pattern engine can show, written once.
#include "regex/scanner.h"
#include "sjis/convert.h"

namespace re_msg {

// Each entry gives re_msg a callable that takes no arguments, as in re_msg::TooComplex(). The
// parser, the tree and the automaton builders call it to get the message they throw with
// ERegExpParser or EVelkError.
VELK_CP932_TEXT(BadDoubleByte, "不正な２バイト文字コードです。")
VELK_CP932_TEXT(NeedCharAfterBackslash, "\"\\\"の次には文字が必要です。")
VELK_CP932_TEXT(BadHex, "不正な１６進数コード表記です。")
VELK_CP932_TEXT(BadOctal, "不正な８進数コード表記です。")
VELK_CP932_TEXT(NeedRightBracket, "右ブラケット\"]\"が必要です")
VELK_CP932_TEXT(BadRange, "不正なキャラクタ範囲です")
VELK_CP932_TEXT(ExtraCharacters, "正規表現に余分な文字があります")
VELK_CP932_TEXT(NeedRightParen, "右(閉じ)括弧が必要です")
VELK_CP932_TEXT(NeedCharOrLeftParen, "普通の文字、または左括弧\"(\"が必要です")
VELK_CP932_TEXT(BadCharClass, "不正なキャラクタクラス指定です。")
VELK_CP932_TEXT(TooComplex, "正規表現が複雑すぎます")
VELK_CP932_TEXT(TreeFatal, "TREParseTree : 致命的エラー")

}  // namespace re_msg
