// TREPreProcessor: dictionary expansion of a pattern before it is parsed.
#include "regex/preprocessor.h"

#include <cstring>

#include "sjis/sjis.h"

namespace {

bool IsMetaCharacter(uint16_t c) {
    return c != 0 && c <= 0x7F && std::strchr("^(|)+*?.[]$\\", static_cast<char>(c)) != nullptr;
}

// Reads the word character by character, as the scanner reads a pattern, so that a double-byte
// character whose second byte looks like a metacharacter stays whole and unescaped.
std::string EscapeWord(const std::string& word) {
    TREScanner reader(word);
    std::string out;
    for (uint16_t c = reader.GetChar(); c != 0; c = reader.GetChar()) {
        if (IsMetaCharacter(c)) out += '\\';
        if (c > 0xFF) out += static_cast<char>(c >> 8);
        out += static_cast<char>(c & 0xFF);
    }
    return out;
}

}  // namespace

TREPreProcessor::TREPreProcessor(std::string source) {
    SetSource(std::move(source));
}

void TREPreProcessor::SetSource(std::string text) {
    Scanner_.SetSource(std::move(text));
}

void TREPreProcessor::Process() {
    Output_ = Scanner_.Source();
    if (UseSynonymDic) {
        ExpandWith(SynonymDics);
        // Fuzzy expansion then works on the synonyms as well.
        Scanner_.SetSource(Output_);
    }
    if (UseFuzzyCharDic) ExpandWith(FuzzyCharDics);
}

void TREPreProcessor::Tokenize() {
    Tokens_.clear();
    int32_t p = Scanner_.Position;
    while (Scanner_.GetToken() != tk_End) {
        Tokens_.push_back({Scanner_.Kind, Scanner_.Code, Scanner_.CodeHigh, p, Scanner_.Position});
        p = Scanner_.Position;
    }
    Tokens_.push_back(TRETokenRecord{});
}

std::string TREPreProcessor::SourceText(const TRETokenRecord& r) const {
    if (r.End <= r.Start) return {};
    return Scanner_.Source().substr(static_cast<size_t>(r.Start - 1),
                                    static_cast<size_t>(r.End - r.Start));
}

void TREPreProcessor::ExpandWith(const std::vector<const TREDictionary*>& dictionaries) {
    Output_.clear();
    Tokenize();
    bool inClass = false;
    size_t i = 0;
    while (i < Tokens_.size()) {
        const TRETokenRecord& r = Tokens_[i];
        if (r.Kind == tk_LBra || r.Kind == tk_NegLBra) inClass = true;
        if (r.Kind == tk_RBra) inClass = false;
        if (r.Kind != tk_Char || inClass) {
            Output_ += SourceText(r);
            ++i;
            continue;
        }
        // The final tk_End record always closes the run.
        size_t j = i + 1;
        while (Tokens_[j].Kind == tk_Char) ++j;
        while (i < j) {
            const size_t k = LookUp(dictionaries, i, j);
            if (k > i) {
                Output_ += Replacement_;
                i = k;
            } else {
                Output_ += SourceText(Tokens_[i]);
                ++i;
            }
        }
    }
}

size_t TREPreProcessor::LookUp(const std::vector<const TREDictionary*>& dictionaries, size_t i,
                               size_t j) {
    for (const TREDictionary* dictionary : dictionaries) {
        for (const TREDictionaryGroup& group : *dictionary) {
            for (const std::string& word : group) {
                const size_t k = MatchWord(word, i, j);
                if (k == i) continue;  // a miss, or an empty word, which would consume nothing
                Replacement_.clear();
                Replacement_ += '(';
                for (size_t w = 0; w < group.size(); ++w) {
                    if (w > 0) Replacement_ += '|';
                    Replacement_ += EscapeWord(group[w]);
                }
                Replacement_ += ')';
                return k;
            }
        }
    }
    return i;
}

// Reads the word's characters as the scanner would (a lead byte takes the next byte) and
// compares them with the codes of records i, i+1, ... before j. Every token is looked up against
// every word, so this reads the bytes in place instead of running a scanner over a copy.
size_t TREPreProcessor::MatchWord(const std::string& word, size_t i, size_t j) const {
    size_t k = i;
    for (size_t p = 0; p < word.size();) {
        const unsigned char b = static_cast<unsigned char>(word[p]);
        uint16_t c = b;
        if (sjis::IsLeadByte(b)) {
            if (p + 1 == word.size())
                throw ERegExpParser(re_msg::BadDoubleByte(), static_cast<uint16_t>(p + 1));
            c = static_cast<uint16_t>(b * 256 + static_cast<unsigned char>(word[p + 1]));
            p += 2;
        } else {
            if (b == 0) break;  // a NUL ends a word as it ends a pattern
            p += 1;
        }
        if (k >= j || Tokens_[k].Code != c) return i;
        ++k;
    }
    return k;
}
