// TREPreProcessor: dictionary expansion of a pattern before it is parsed.
#include "regex/preprocessor.h"

#include <algorithm>
#include <cstring>

#include "sjis/sjis.h"

namespace {

bool IsMetaCharacter(uint16_t c) {
    return c != 0 && c <= 0x7F && std::strchr("^(|)+*?.[]$\\", static_cast<char>(c)) != nullptr;
}

// Reads a word's characters as the scanner reads a pattern (a lead byte takes the next byte, a
// NUL ends the word, a lead byte at the very end is an error), so that a double-byte character
// whose second byte looks like a metacharacter stays whole.
template <class Fn>
void ForEachCode(const std::string& word, Fn fn) {
    for (size_t p = 0; p < word.size();) {
        const unsigned char b = static_cast<unsigned char>(word[p]);
        if (b == 0) return;
        if (sjis::IsLeadByte(b)) {
            if (p + 1 == word.size())
                throw ERegExpParser(re_msg::BadDoubleByte(), static_cast<uint16_t>(p + 1));
            fn(static_cast<uint16_t>(b * 256 + static_cast<unsigned char>(word[p + 1])));
            p += 2;
        } else {
            fn(uint16_t{b});
            p += 1;
        }
    }
}

void AppendEscaped(std::string& out, const std::string& word) {
    ForEachCode(word, [&](uint16_t c) {
        if (IsMetaCharacter(c)) out += '\\';
        if (c > 0xFF) out += static_cast<char>(c >> 8);
        out += static_cast<char>(c & 0xFF);
    });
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
    IndexWords(dictionaries);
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
            const size_t k = LookUp(i, j);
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

// Every token is looked up against every word, so the words are decoded once per expansion and
// found by their first character; among words with the same first character the order of the
// dictionaries, groups and words is kept, so the first matching word still wins.
void TREPreProcessor::IndexWords(const std::vector<const TREDictionary*>& dictionaries) {
    codes_.clear();
    std::vector<WordRef> inOrder;
    for (const TREDictionary* dictionary : dictionaries) {
        for (const TREDictionaryGroup& group : *dictionary) {
            for (const std::string& word : group) {
                const uint32_t begin = static_cast<uint32_t>(codes_.size());
                ForEachCode(word, [&](uint16_t c) { codes_.push_back(c); });
                if (codes_.size() == begin) continue;  // an empty word would consume nothing
                inOrder.push_back(WordRef{&group, begin, static_cast<uint32_t>(codes_.size())});
            }
        }
    }
    // Sorting (first code, position) keys keeps dictionary order among equal first codes.
    std::vector<uint64_t> keys(inOrder.size());
    for (size_t k = 0; k < inOrder.size(); ++k) keys[k] = (uint64_t{codes_[inOrder[k].begin]} << 32) | k;
    std::sort(keys.begin(), keys.end());
    words_.clear();
    for (uint64_t key : keys) words_.push_back(inOrder[key & 0xFFFFFFFF]);
}

size_t TREPreProcessor::LookUp(size_t i, size_t j) {
    const uint16_t first = Tokens_[i].Code;
    auto from = std::lower_bound(words_.begin(), words_.end(), first,
                                 [this](const WordRef& w, uint16_t c) { return codes_[w.begin] < c; });
    for (auto w = from; w != words_.end() && codes_[w->begin] == first; ++w) {
        const size_t length = w->end - w->begin;
        if (length > j - i) continue;
        size_t n = 1;
        while (n < length && Tokens_[i + n].Code == codes_[w->begin + n]) ++n;
        if (n < length) continue;
        Replacement_.assign(1, '(');
        for (size_t k = 0; k < w->group->size(); ++k) {
            if (k > 0) Replacement_ += '|';
            AppendEscaped(Replacement_, (*w->group)[k]);
        }
        Replacement_ += ')';
        return i + length;
    }
    return i;
}
