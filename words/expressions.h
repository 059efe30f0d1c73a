// The expressions of a line of own text: laughter, kaomoji, questions and exclamations, each
// occurrence counted once. The line is read from its start; a kaomoji or a bracketed laugh is
// taken whole, so nothing inside it counts again (the ? of (・・?) is no question).
//
// Brackets are ( and （ to open, ) and ） to close, in any mix. Blanks are the half- and
// full-width space and TAB.
//
// - Laughter: a bracket holding 笑, 爆笑, 苦笑, 藁 or a run of w or ｗ, blanks allowed around it
//   ((笑), （笑）, ( 爆笑 ), (ｗ)); or a run of 笑, 藁, w and ｗ that ends a sentence or the line,
//   followed by nothing, a blank, an opening bracket or one of
//   。．、，！？!?…‥」』）)】〕〉》～〜ー・, and, when it holds a w or ｗ, not following a Latin
//   letter or a digit (know, www.a.jp and 2ch's ww in a word are none).
// - Kaomoji: an opening bracket, then at most 16 face characters of which at least two are not
//   blanks and one is an eye, then a closing bracket ((^^), (^_^;), (T_T), (;_;), (´・ω・`); of
//   m(_ _)m the bracket, of (^o^)/ the bracket); or, never closed, the run up to the end of the
//   line or up to blanks after it ((^^; at the end, (^^; それで). A face character is any
//   character but a bracket, kana (ー, ｰ and ﾉ apart), kanji, digits and Latin letters (o, O, T,
//   x, ｏ, Ｏ, Ｔ apart). The eyes are ^ ＾ ; ； ・ ･ ´ ` ｀ ゜ ﾟ ° T Ｔ o ｏ > < ＞ ＜ ≧ ≦ ￣ _ ＿
//   - － ω ∀ Д д ∇ ▽ ⌒ ε. So (1), (注), (a), (ry), (?), (!), (…), (※) and ( ) are none.
// - Questions and exclamations: a run of ? ？ ! ！ counts once as a question when it holds ? or
//   ？, and once as an exclamation when it holds ! or ！ (！？ is both), unless an ASCII letter,
//   a digit or one of = & / . follows it (index.cgi?id=3, a!=b).
#pragma once

#include <string>
#include <string_view>

#include "words/words_result.h"

namespace words {

// Adds the expressions of one line (code points) to counts.
void CountExpressions(std::u32string_view line, TExpressions& counts);

}  // namespace words
