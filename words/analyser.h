// The morphological analyser behind one small interface: a dictionary opened once per run, and
// an analyser per thread made from it. MeCab is the one there is; mecab_analyser.cpp is the only
// file that knows it, so the rest of the words folder sees tokens and nothing else.
//
// A line is analysed as it stands, with one bound: MeCab groups a run of characters of one kind
// (katakana, letters, symbols, full-width spaces) into unknown words at every start, which costs
// time growing with the square of the run, so a line longer than kPieceBytes is analysed in
// pieces of at most that many bytes, each cut after its last sentence end or blank where it has
// one (else between two characters). Lines of real logs (a terminal's width) are never cut.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "sjis/error.h"

namespace words {

inline constexpr size_t kPieceBytes = 3072;

// One token of a line as the dictionary gives it (IPA parts of speech). The views live until the
// sink returns.
struct TToken {
    std::string_view Surface;
    std::string_view Pos1;  // 品詞: 名詞, 動詞, ...
    std::string_view Pos2;  // 品詞細分類1: 一般, 自立, 数, ...
    std::string_view Base;  // 原形, empty where the dictionary has none (unknown words)
    // The dictionary entry behind the token, or null: the tokens of one entry have the same Pos1,
    // Pos2 and Base for the dictionary's life, whatever their surfaces (all the unknown words of
    // one kind share an entry).
    const void* Entry = nullptr;
};

class TTokenSink {
public:
    virtual ~TTokenSink() = default;
    // Asked first for each token that has an entry: true when the sink has taken the token from
    // what it knows of the entry alone, so that Token never sees it and its fields are not read.
    virtual bool Known(const void* entry) {
        (void)entry;
        return false;
    }
    virtual void Token(const TToken& token) = 0;
};

// Used by one thread at a time.
class TAnalyser {
public:
    virtual ~TAnalyser() = default;
    // The tokens of one line of UTF-8 text, in order; blanks are no tokens.
    virtual void Analyse(std::string_view utf8, TTokenSink& sink) = 0;
};

// Shared by the threads that analyse: its analysers share its mapped files.
class TDictionary {
public:
    virtual ~TDictionary() = default;
    // The dictionary's folder as MeCab reports it (its sys.dic's, without the file name).
    virtual const std::string& Folder() const = 0;
    virtual std::unique_ptr<TAnalyser> NewAnalyser() const = 0;
};

// A failure of the word count: no dictionary, or not one it can read. The message is CP932.
class EWordsError : public EVelkError {
public:
    using EVelkError::EVelkError;
};

// The dictionary MeCab is set up with (its mecabrc: ~/.mecabrc, else $MECABRC, else
// /etc/mecabrc), or the one in folder when given. Raises EWordsError, naming the Debian package to
// install, when there is none, and when it is not in UTF-8 or does not tag with the IPA parts of
// speech.
std::unique_ptr<TDictionary> OpenDictionary(const std::string& folder = {});

}  // namespace words
