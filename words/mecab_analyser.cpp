// The analyser and the dictionary through MeCab: a Model opened once (its files mapped), and for
// each thread a Tagger and a Lattice of its own, which MeCab allows to run side by side.
#include <mecab.h>
#include <strings.h>

#include <algorithm>
#include <vector>

#include "sjis/convert.h"
#include "words/analyser.h"
#include "words/texts.h"

namespace words {
namespace {

// A message of texts.h with the dictionary's folder for its "%s".
std::string WithFolder(const std::string& format, const std::string& folder) {
    std::string shown;
    try {
        shown = sjis::Utf8ToCp932(folder);
    } catch (const sjis::EConvertError&) {
        shown = folder;
    }
    std::string out = format;
    if (const size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, shown);
    return out;
}

// Why MeCab opened no dictionary, in its own words, for the user to act on: a mecabrc or
// dictionary folder that names what is not there (a user dictionary included), or a file of the
// dictionary that is cut short. MeCab puts the source lines and conditions that failed before
// its message, each in brackets; only the message is kept. MeCab keeps 255 bytes of it all, so
// a long path may end cut: the cut is marked. Empty when it says nothing.
std::string MecabReason() {
    const char* last = MeCab::getLastError();
    std::string reason = last != nullptr ? last : "";
    const bool cut = reason.size() >= 255;
    if (const size_t at = reason.rfind("] "); at != std::string::npos) reason.erase(0, at + 2);
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '\n')) reason.pop_back();
    if (cut && !reason.empty()) reason += "â¦";  // …
    return reason;
}

// The "no dictionary" message, with MeCab's reason after it when it gives one: the package it
// names may be installed, and a mecabrc pointing elsewhere or a broken file be the cause.
std::string NoDictionaryMessage() {
    const std::string reason = MecabReason();
    if (reason.empty()) return text::NoDictionary();
    std::string shown;
    try {
        shown = sjis::Utf8ToCp932(reason);
    } catch (const sjis::EConvertError&) {
        shown = reason;
    }
    return text::NoDictionary() + " (MeCab: " + shown + ")";
}

// The field of a feature at index: MeCab's CSV, in which a field holding a comma is quoted (with
// "" for a quote inside, kept so here).
std::string_view Field(std::string_view f, size_t index) {
    size_t i = 0;
    for (size_t field = 0;; ++field) {
        size_t begin = i, end;
        if (i < f.size() && f[i] == '"') {
            size_t j = i + 1;
            while (j < f.size()) {
                if (f[j] != '"') {
                    ++j;
                } else if (j + 1 < f.size() && f[j + 1] == '"') {
                    j += 2;
                } else {
                    break;
                }
            }
            begin = i + 1;
            end = std::min(j, f.size());
            i = std::min(j + 1, f.size());
        } else {
            end = f.find(',', i);
            if (end == std::string_view::npos) end = f.size();
            i = end;
        }
        if (field == index) return f.substr(begin, end - begin);
        if (i >= f.size()) return {};
        ++i;  // the comma
    }
}

// The fields of a feature up to the base form (the seventh), in one walk of the C string; false
// when one of them is quoted, which Field reads. Fields past the feature's last are empty.
bool SplitFeature(const char* p, std::string_view (&fields)[7]) {
    for (size_t k = 0; k < 7; ++k) {
        if (*p == '"') return false;
        const char* begin = p;
        while (*p != ',' && *p != '\0') ++p;
        fields[k] = std::string_view(begin, static_cast<size_t>(p - begin));
        if (*p == '\0') {
            for (++k; k < 7; ++k) fields[k] = {};
            return true;
        }
        ++p;
    }
    return true;
}

bool IsSentenceEnd(unsigned char c) {
    return c == ' ' || c == '\t' || c == '.' || c == '!' || c == '?';
}

// Where the piece of s that begins at `from` ends: all of it when it fits, else after the last
// sentence end or blank in its second half, else at the last character boundary within the
// bound. (U+3002 。 U+FF0E ． U+FF01 ！ U+FF1F ？ U+3000 　 all end in a byte that no other of
// them ends in, so they are told by their last two bytes.)
size_t PieceEnd(std::string_view s, size_t from) {
    if (s.size() - from <= kPieceBytes) return s.size();
    const size_t limit = from + kPieceBytes;
    for (size_t i = limit; i > from + kPieceBytes / 2; --i) {
        const unsigned char c = static_cast<unsigned char>(s[i - 1]);
        if (IsSentenceEnd(c)) return i;
        if (i >= from + 3 && c >= 0x80) {
            const std::string_view last = s.substr(i - 3, 3);
            if (last == "\xE3\x80\x82" || last == "\xEF\xBC\x8E" || last == "\xEF\xBC\x81" ||
                last == "\xEF\xBC\x9F" || last == "\xE3\x80\x80")
                return i;
        }
    }
    size_t i = limit;
    while (i > from + 1 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}

class TMecabAnalyser final : public TAnalyser {
public:
    explicit TMecabAnalyser(MeCab::Model& model)
        : tagger_(model.createTagger()), lattice_(model.createLattice()) {
        if (tagger_ == nullptr || lattice_ == nullptr) throw EWordsError(text::NoDictionary());
    }
    ~TMecabAnalyser() override {
        delete lattice_;
        delete tagger_;
    }
    TMecabAnalyser(const TMecabAnalyser&) = delete;
    TMecabAnalyser& operator=(const TMecabAnalyser&) = delete;

    void Analyse(std::string_view utf8, TTokenSink& sink) override {
        for (size_t from = 0; from < utf8.size();) {
            const size_t end = PieceEnd(utf8, from);
            Piece(utf8.substr(from, end - from), sink);
            from = end;
        }
    }

private:
    void Piece(std::string_view text, TTokenSink& sink) {
        lattice_->set_sentence(text.data(), text.size());
        // A sentence MeCab cannot analyse gives no tokens; it never stops the count.
        if (!tagger_->parse(lattice_)) return;
        TToken token;
        for (const MeCab::Node* node = lattice_->bos_node(); node != nullptr; node = node->next) {
            if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
            // Each token's feature is somewhere in the mapped dictionary, a cache miss away; an
            // entry's feature is read only until the sink knows the entry.
            if (sink.Known(node->feature)) continue;
            token.Entry = node->feature;
            token.Surface = std::string_view(node->surface, node->length);
            std::string_view fields[7];
            if (SplitFeature(node->feature, fields)) {
                token.Pos1 = fields[0];
                token.Pos2 = fields[1];
                token.Base = fields[6];
            } else {
                const std::string_view feature(node->feature);
                token.Pos1 = Field(feature, 0);
                token.Pos2 = Field(feature, 1);
                token.Base = Field(feature, 6);
            }
            if (token.Base == "*") token.Base = {};
            sink.Token(token);
        }
    }

    MeCab::Tagger* tagger_;
    MeCab::Lattice* lattice_;
};

class TMecabDictionary final : public TDictionary {
public:
    explicit TMecabDictionary(const std::string& folder) {
        // As a command line, so that a folder with blanks stays one argument.
        std::vector<char*> argv;
        std::string name = "mecab", option = "-d", dir = folder;
        argv.push_back(name.data());
        if (!folder.empty()) {
            argv.push_back(option.data());
            argv.push_back(dir.data());
        }
        model_ = MeCab::createModel(static_cast<int>(argv.size()), argv.data());
        if (model_ == nullptr) throw EWordsError(NoDictionaryMessage());
        const MeCab::DictionaryInfo* info = model_->dictionary_info();
        if (info == nullptr || info->filename == nullptr) {
            delete model_;
            throw EWordsError(text::NoDictionary());
        }
        folder_ = info->filename;
        if (const size_t slash = folder_.rfind('/'); slash != std::string::npos)
            folder_.resize(slash);
        const std::string charset = info->charset != nullptr ? info->charset : "";
        if (strcasecmp(charset.c_str(), "utf-8") != 0 && strcasecmp(charset.c_str(), "utf8") != 0) {
            delete model_;
            throw EWordsError(WithFolder(text::DictionaryNotUtf8(), folder_));
        }
        if (!TagsAsIpa()) {
            delete model_;
            throw EWordsError(WithFolder(text::DictionaryNotIpa(), folder_));
        }
    }
    ~TMecabDictionary() override { delete model_; }
    TMecabDictionary(const TMecabDictionary&) = delete;
    TMecabDictionary& operator=(const TMecabDictionary&) = delete;

    const std::string& Folder() const override { return folder_; }
    std::unique_ptr<TAnalyser> NewAnalyser() const override {
        return std::make_unique<TMecabAnalyser>(*model_);
    }

private:
    // The word rules read IPA's parts of speech and its base form in the seventh field: する
    // must come back as 動詞,自立 with the base form する.
    bool TagsAsIpa() const {
        struct TFirst : TTokenSink {
            TToken token;
            bool seen = false;
            std::string pos1, pos2, base;
            void Token(const TToken& t) override {
                if (seen) return;
                seen = true;
                pos1 = t.Pos1;
                pos2 = t.Pos2;
                base = t.Base;
            }
        } first;
        TMecabAnalyser analyser(*model_);
        analyser.Analyse("する", first);
        return first.seen && first.pos1 == "動詞" && first.pos2 == "自立" && first.base == "する";
    }

    MeCab::Model* model_ = nullptr;
    std::string folder_;
};

}  // namespace

std::unique_ptr<TDictionary> OpenDictionary(const std::string& folder) {
    return std::make_unique<TMecabDictionary>(folder);
}

}  // namespace words
