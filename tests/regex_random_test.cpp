// Randomised checks of the whole engine.
//  - Generated patterns against a reference that evaluates the parse tree directly (sets of end
//    positions), so the automata and the matchers are checked for leftmost-longest results.
//  - Arbitrary bytes as pattern and text: no crash, no read past the end, and the table-driven
//    matcher always agrees with the walk of the sorted transition lists.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "regex/awkstr.h"
#include "regex/parse_tree.h"
#include "sjis/sjis.h"

namespace {

class Reference {
public:
    explicit Reference(const std::string& text) {
        for (size_t i = 0; i < text.size();) {
            const unsigned char b = static_cast<unsigned char>(text[i]);
            offsets_.push_back(i);
            if (sjis::IsLeadByte(b) && i + 1 < text.size()) {
                codes_.push_back(
                    static_cast<uint16_t>(b * 256 + static_cast<unsigned char>(text[i + 1])));
                i += 2;
            } else {
                codes_.push_back(sjis::IsLeadByte(b) ? static_cast<uint16_t>(b * 256) : b);
                i += 1;
            }
        }
        offsets_.push_back(text.size());
    }

    // "START LENGTH" of the leftmost-longest match of a pattern without anchors.
    std::string Find(const TRENode* root) {
        for (size_t p = 0; p <= codes_.size(); ++p) {
            const std::set<size_t>& ends = Ends(root, p);
            if (!ends.empty()) {
                const size_t e = *ends.rbegin();
                return std::to_string(offsets_[p] + 1) + " " +
                       std::to_string(offsets_[e] - offsets_[p]);
            }
            if (codes_.empty()) break;
        }
        return "0 0";
    }

private:
    const std::set<size_t>& Ends(const TRENode* n, size_t p) {
        auto key = std::make_pair(n, p);
        auto it = memo_.find(key);
        if (it != memo_.end()) return it->second;
        std::set<size_t> out;
        switch (n->Kind) {
            case nk_Char:
                if (p < codes_.size() && codes_[p] >= n->lo && codes_[p] <= n->hi)
                    out.insert(p + 1);
                break;
            case nk_Empty:
                out.insert(p);
                break;
            case nk_Nothing:
                break;
            case nk_Union:
                out = Ends(n->Left, p);
                for (size_t e : Ends(n->Right, p)) out.insert(e);
                break;
            case nk_Concat:
                for (size_t m : std::set<size_t>(Ends(n->Left, p)))
                    for (size_t e : Ends(n->Right, m)) out.insert(e);
                break;
            case nk_Star: {
                out.insert(p);
                std::vector<size_t> work{p};
                while (!work.empty()) {
                    const size_t q = work.back();
                    work.pop_back();
                    for (size_t e : std::set<size_t>(Ends(n->Left, q)))
                        if (out.insert(e).second) work.push_back(e);
                }
                break;
            }
            default:
                ADD_FAILURE() << "anchor in a reference pattern";
        }
        return memo_[key] = out;
    }

    std::vector<uint16_t> codes_;
    std::vector<size_t> offsets_;
    std::map<std::pair<const TRENode*, size_t>, std::set<size_t>> memo_;
};

std::string GenPattern(std::mt19937& rng, int depth) {
    static const char* const atoms[] = {"a",    "b",     "c",      ".",        "[ab]",
                                        "[^a]", "[a-c]", "[b-c]a", "\x82\xa0", "()"};
    const int pick = depth <= 0 ? 0 : static_cast<int>(rng() % 7);
    switch (pick) {
        case 0:
            return atoms[rng() % std::size(atoms)];
        case 1:
        case 2:
            return GenPattern(rng, depth - 1) + GenPattern(rng, depth - 1);
        case 3:
            return GenPattern(rng, depth - 1) + "|" + GenPattern(rng, depth - 1);
        default: {
            static const char* const ops[] = {"*", "+", "?"};
            return "(" + GenPattern(rng, depth - 1) + ")" + ops[rng() % 3];
        }
    }
}

std::string GenText(std::mt19937& rng) {
    static const char* const pieces[] = {"a", "b", "c", "a", "b", "\x82\xa0", "\n", "\x82"};
    std::string t;
    const size_t n = rng() % 9;
    for (size_t i = 0; i < n; ++i) t += pieces[rng() % std::size(pieces)];
    return t;
}

TEST(RandomMatch, AgreesWithTreeReference) {
    std::mt19937 rng(20261213);
    TAWKStr awk;
    for (int round = 0; round < 3000; ++round) {
        const std::string pattern = GenPattern(rng, 4);
        awk.SetRegExp(pattern);
        TREParser parser(pattern);
        parser.Run();
        for (int t = 0; t < 6; ++t) {
            const std::string text = GenText(rng);
            int32_t start, length;
            awk.Match(text, start, length);
            Reference ref(text);
            ASSERT_EQ(std::to_string(start) + " " + std::to_string(length),
                      ref.Find(parser.Tree.Root))
                << "pattern [" << pattern << "] text [" << text << "]";
        }
    }
}

// The search that follows every run at once against the search by starts (the list walk, one
// run per start to its end): patterns with both anchors, cycles and alternatives of different
// lengths, on texts long enough to hold several candidate starts, line feeds, separators, double-
// byte characters and a lone lead byte, under both separators.
TEST(RandomMatch, FollowingAllRunsAgreesWithTryingEachStart) {
    std::mt19937 rng(2311);
    static const char* const pieces[] = {"a", "b", "c", "a", "b", "\x82\xa0", "\n", "\r", "."};
    static const char* const textPieces[] = {"a", "b",        "c",  "a",  "b",
                                             "a", "\x82\xa0", "\n", "\r", "\x82"};
    TAWKStr awk;
    for (int round = 0; round < 3000; ++round) {
        std::string pattern = GenPattern(rng, 4);
        if (rng() % 3 == 0) pattern = "(" + pattern + ")" + pieces[rng() % std::size(pieces)];
        if (rng() % 3 == 0) pattern = "^" + pattern;
        if (rng() % 3 == 0) pattern += "$";
        awk.SetLineSeparator(rng() % 2 ? mcls_LF : mcls_CRLF);
        awk.SetRegExp(pattern);
        for (int t = 0; t < 8; ++t) {
            std::string text;
            const size_t n = rng() % 40;
            for (size_t i = 0; i < n; ++i) text += textPieces[rng() % std::size(textPieces)];
            int32_t s1, l1, s2, l2;
            awk.MatchAllRuns(text, s1, l1);
            awk.MatchByLists(text, s2, l2);
            ASSERT_EQ(std::to_string(s1) + " " + std::to_string(l1),
                      std::to_string(s2) + " " + std::to_string(l2))
                << "pattern [" << pattern << "] text [" << text << "]";
        }
    }
}

// A character's CP932 bytes.
std::string Char(uint16_t code) {
    return code < 256 ? std::string(1, static_cast<char>(code))
                      : std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

TEST(RandomMatch, ClassesOfOverlappingRangesMatchTheirItems) {
    // Classes and negated classes of ranges that overlap, nest and touch, checked character by
    // character against the items as written: whatever the ranges are cut into, a class must
    // match exactly the characters its items list, and a negated one those of '.' it does not.
    std::vector<uint16_t> codes;  // the characters tried; ranges start and end on them
    for (uint16_t c = 1; c < 0x80; ++c) codes.push_back(c);
    for (uint16_t c = 0xA0; c < 0xE0; c += 3) codes.push_back(c);
    for (uint16_t c : {0x8140, 0x8141, 0x829F, 0x82A0, 0x82F1, 0x889F, 0x9FFC, 0xE040, 0xFCFC})
        codes.push_back(c);
    std::mt19937 rng(977);
    TAWKStr awk;
    for (int round = 0; round < 400; ++round) {
        std::vector<std::pair<uint16_t, uint16_t>> items(1 + rng() % 10);
        std::string written;
        char buf[32];
        for (auto& [lo, hi] : items) {
            const size_t at = rng() % codes.size();
            const size_t length = rng() % 2 ? rng() % 4 : rng() % 60;
            lo = codes[at];
            hi = codes[std::min(at + length, codes.size() - 1)];
            std::snprintf(buf, sizeof buf, "\\x%04x-\\x%04x", lo, hi);
            written += buf;
        }
        for (const bool negated : {false, true}) {
            const std::string pattern = (negated ? "[^" : "[") + written + "]";
            awk.SetRegExp(pattern);
            for (uint16_t c : codes) {
                bool listed = false;
                for (const auto& [lo, hi] : items) listed = listed || (lo <= c && c <= hi);
                const bool want = negated ? !listed && c != 10 && c != 13 : listed;
                ASSERT_EQ(awk.Match(Char(c)), want ? 1 : 0) << pattern << " on code " << c;
            }
        }
    }
}

TEST(RandomMatch, ArbitraryBytesNeverCrashAndBothWalksAgree) {
    std::mt19937 rng(1213);
    static const char* const tokens[] = {
        "^",  "$", "(", ")", "[",   "]",   "[^",       "|",    "*",  "+",  "?",      ".",
        "\\", "-", "a", "b", "\\x", "\\0", "\x95\x5c", "\x82", "\r", "\n", "\\xfffd"};
    TAWKStr awk;
    for (int round = 0; round < 4000; ++round) {
        std::string pattern;
        const size_t n = rng() % 12;
        for (size_t i = 0; i < n; ++i)
            pattern += (rng() % 4 == 0) ? std::string(1, static_cast<char>(rng()))
                                        : tokens[rng() % std::size(tokens)];
        awk.SetLineSeparator(rng() % 2 ? mcls_LF : mcls_CRLF);
        try {
            awk.SetRegExp(pattern);
        } catch (const ERegExpParser&) {
            // A refused pattern leaves the empty one in force; matching must still work.
        }
        for (int t = 0; t < 4; ++t) {
            std::string text(rng() % 10, '\0');
            for (char& c : text)
                c = (rng() % 3 == 0) ? "ab^$\r\n\x82\xa0"[rng() % 8] : static_cast<char>(rng());
            // An exact-size heap copy lets a sanitizer see any read past the end.
            const std::unique_ptr<char[]> exact(new char[text.size() + 1]);
            std::copy(text.begin(), text.end(), exact.get());
            const std::string_view view(exact.get(), text.size());
            int32_t s1, l1, s2, l2, s3, l3;
            awk.Match(view, s1, l1);
            awk.MatchByLists(view, s2, l2);
            awk.MatchAllRuns(view, s3, l3);
            ASSERT_EQ(s1, s2) << "pattern [" << pattern << "]";
            ASSERT_EQ(l1, l2) << "pattern [" << pattern << "]";
            ASSERT_EQ(s3, s2) << "pattern [" << pattern << "]";
            ASSERT_EQ(l3, l2) << "pattern [" << pattern << "]";
            ASSERT_GE(s1, 0);
            ASSERT_LE(static_cast<size_t>(s1 + l1), text.size() + 1);
        }
    }
}

// MatchLine against Match on texts without LF, as a log's lines are: the same start and length
// for every pattern (anchored ones above all, whose lines may be refused at their first byte or
// searched from their head alone), with NUL bytes, CR, double-byte characters, a lone lead byte
// at the end and a lead byte before a NUL, under both separators; also through a taken pattern.
TEST(RandomMatch, MatchLineAgreesWithMatchOnLines) {
    std::mt19937 rng(1214);
    static const char* const heads[] = {"^", "^", "^[ \x81\x40]*", "^(a|", "", "^\x81\x84"};
    static const char* const tails[] = {"", ".*$", "$", ".*", "b*$", ")"};
    const std::vector<std::string> textPieces = {
        "a",        "b",    " ",        ">",  "\x81\x40",           "\x81\x84",
        "\x81\x75", "\x81", "\x82\xa0", "\r", std::string(1, '\0'), "\x82",
        "\xfd"};
    std::vector<std::string> patterns = {
        "^[ \x81\x40]*[>|\x81\x84\x81\x62].*$", "^$", "^", "$", "^.*", "^\x81"};
    for (int round = 0; round < 1500; ++round)
        patterns.push_back(std::string(heads[rng() % std::size(heads)]) + GenPattern(rng, 3) +
                           tails[rng() % std::size(tails)]);
    TAWKStr awk;
    for (const std::string& pattern : patterns) {
        awk.SetLineSeparator(rng() % 2 ? mcls_LF : mcls_CRLF);
        try {
            awk.SetRegExp(pattern);
        } catch (const ERegExpParser&) {
            continue;
        }
        const TAWKPattern taken = awk.Pattern();
        for (int t = 0; t < 12; ++t) {
            std::string text;
            const size_t n = rng() % 12;
            for (size_t i = 0; i < n; ++i) text += textPieces[rng() % textPieces.size()];
            // An exact-size heap copy lets a sanitizer see any read past the end.
            const std::unique_ptr<char[]> exact(new char[text.size() + 1]);
            std::copy(text.begin(), text.end(), exact.get());
            const std::string_view view(exact.get(), text.size());
            int32_t s1, l1, s2, l2, s3, l3;
            const int32_t r1 = awk.Match(view, s1, l1);
            const int32_t r2 = awk.MatchLine(view, s2, l2);
            const int32_t r3 = taken.MatchLine(view, s3, l3);
            const auto said = [](int32_t r, int32_t s, int32_t l) {
                return std::to_string(r) + " " + std::to_string(s) + " " + std::to_string(l);
            };
            ASSERT_EQ(said(r2, s2, l2), said(r1, s1, l1))
                << "pattern [" << pattern << "] text [" << text << "]";
            ASSERT_EQ(said(r3, s3, l3), said(r1, s1, l1))
                << "taken pattern [" << pattern << "] text [" << text << "]";
        }
    }
}

}  // namespace
