// The stop list: the words never counted, the most common function-like words and the laughter
// tokens (which count as expressions instead). A plain UTF-8 file, one word a line; a line whose
// first character (after blanks) is '#' is a comment; blanks around a word, blank lines and a
// byte order mark are passed over. The shipped list (stopwords.txt beside this file) is built
// into the program; a stopwords.txt of the user's own in the configuration folder replaces it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "words/words_result.h"

namespace words {

// A user's list larger than this is passed over.
inline constexpr size_t kStopListLimit = size_t{1} << 20;

class TStopList {
public:
    // text: valid UTF-8.
    static TStopList Parse(std::string_view text);
    bool Contains(std::string_view word) const { return words_.count(std::string(word)) != 0; }
    size_t Size() const { return words_.size(); }

private:
    std::unordered_set<std::string> words_;
};

// The shipped list's text.
std::string_view ShippedStopList();

// $XDG_CONFIG_HOME/velk/stopwords.txt, or ~/.config/velk/stopwords.txt (the folder of Velk.INI
// when it is not beside the program).
std::string UserStopListPath();

// The list at path when there is one and it can be used; otherwise the shipped one. A list that
// is there but cannot be used (not UTF-8, larger than kStopListLimit, unreadable, not a regular
// file, another user's file or reached through another user's link) is passed over with note
// saying why.
TStopList LoadStopList(const std::string& path, std::optional<TNote>& note);

}  // namespace words
