// TREPreProcessor: widens the literal characters and words of a pattern through dictionaries
// before it is parsed (for example a half-width letter to all its widths and cases).
//
// With both switches off a pattern passes unchanged and is not even scanned. With a switch on,
// the whole pattern is tokenised by TREScanner, so a malformed pattern raises ERegExpParser here.
// Characters inside a class are never expanded; a dictionary word is matched character by
// character against runs of tk_Char tokens outside classes, first word of the first group wins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "regex/scanner.h"

// A group lists CP932 words that count as the same; a dictionary is an ordered list of groups.
using TREDictionaryGroup = std::vector<std::string>;
using TREDictionary = std::vector<TREDictionaryGroup>;

struct TRETokenRecord {
    TREToken Kind = tk_End;
    uint16_t Code = 0;
    uint16_t CodeHigh = 0;
    int32_t Start = 0;  // 1-based index of the token's first byte in the source
    int32_t End = 0;    // index just after its last byte
};

class TREPreProcessor {
public:
    explicit TREPreProcessor(std::string source = {});
    virtual ~TREPreProcessor() = default;

    void SetSource(std::string text);
    void Process();

    const std::string& Output() const { return Output_; }
    const std::vector<TRETokenRecord>& Tokens() const { return Tokens_; }
    const std::string& Replacement() const { return Replacement_; }

    // Registered dictionaries, searched in order; not owned.
    std::vector<const TREDictionary*> SynonymDics;
    std::vector<const TREDictionary*> FuzzyCharDics;
    bool UseFuzzyCharDic = false;
    bool UseSynonymDic = false;

private:
    void Tokenize();
    void ExpandWith(const std::vector<const TREDictionary*>& dictionaries);
    // Looks the run of tk_Char records [i, j) up; on a hit sets Replacement_ and returns the index
    // of the first record after the hit, else returns i.
    size_t LookUp(size_t i, size_t j);
    void IndexWords(const std::vector<const TREDictionary*>& dictionaries);
    // The record's text as written in the scanner's source (empty for the final tk_End record).
    std::string SourceText(const TRETokenRecord& r) const;

    TREScanner Scanner_;
    std::string Output_;
    std::vector<TRETokenRecord> Tokens_;
    std::string Replacement_;

    // The words of the dictionaries being expanded with, decoded: codes_[begin, end) of each,
    // ordered by first code and, within one first code, in dictionary order.
    struct WordRef {
        const TREDictionaryGroup* group;
        uint32_t begin, end;
    };
    std::vector<uint16_t> codes_;
    std::vector<WordRef> words_;
};

// The built-in fuzzy character dictionary (145 groups), built on first use and shared.
const TREDictionary& FuzzyCharDic();
