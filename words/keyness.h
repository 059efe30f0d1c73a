// Keyness: how characteristic of one member a word is, against the rest of the run, as Dunning's
// log-likelihood G² of the word's two counts. The member used the word a times among c kept
// tokens, the rest b times among d:
//
//     E1 = c (a + b) / (c + d),  E2 = d (a + b) / (c + d),
//     G² = 2 (a ln(a / E1) + b ln(b / E2)),  a term of a zero count being zero.
//
// G² grows with how far the two rates lie apart and with how much evidence there is, so a word
// used 40 times by one member and never by the others outranks one used twice. Only words the
// member uses at a higher rate than the rest (a d > b c) are characteristic of the member.
#pragma once

#include <cstdint>

namespace words {

// G² of the counts, or 0 when the member does not use the word at a higher rate than the rest.
double Keyness(int64_t a, int64_t b, int64_t c, int64_t d);

}  // namespace words
