// The words object of the result's JSON, written as text: byte for byte what the JSON library
// writes for the same object, on words that need escapes or replacement, empty lists, scores of
// every shape and art posts.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/date_time.h"
#include "exports/export_text.h"
#include "exports/json_export.h"
#include "exports_test_util.h"

namespace {

using Json = nlohmann::ordered_json;
using exports_test::J;

// The object as the result schema describes it, built as a tree.
Json WordsTree(const engine::TTallyResult& result, const words::TWordsResult& words) {
    // One word and count object per entry, in the list's order.
    const auto counts = [](const std::vector<words::TWordCount>& list) {
        Json a = Json::array();
        for (const words::TWordCount& w : list) a.push_back({{"word", w.Word}, {"count", w.Count}});
        return a;
    };
    Json top = Json::array();
    // Top words stop at kTopWords even when more were counted.
    for (size_t i = 0; i < words.Words.size() && i < words::kTopWords; ++i) {
        const words::TWordEntry& w = words.Words[i];
        top.push_back({{"word", w.Word},
                       {"count", w.Count},
                       {"members", w.Members},
                       {"first_month", exports::IsoMonth(w.FirstMonth)}});
    }
    Json months = Json::array();
    for (const words::TMonthWords& m : words.Months)
        months.push_back({{"month", exports::IsoMonth(m.Month)}, {"top", counts(m.Top)}});
    Json members = Json::array();
    // Members pair by position with the result's members, up to the shorter list.
    for (size_t i = 0; i < result.Members.size() && i < words.Members.size(); ++i) {
        const words::TMemberWords& m = words.Members[i];
        Json keywords = Json::array();
        for (const words::TKeyword& k : m.Keywords)
            keywords.push_back({{"word", k.Word},
                                {"count", k.Count},
                                {"score", std::round(k.Score * 1000.0) / 1000.0}});
        // IDs go through LogText like other log text, so a CP932 id comes out in UTF-8.
        members.push_back({{"id", exports::LogText(result.Members[i].ID)},
                           {"words", counts(m.Words)},
                           {"keywords", keywords},
                           {"laughs", m.Expressions.Laughs},
                           {"kaomoji", m.Expressions.Kaomoji},
                           {"questions", m.Expressions.Questions},
                           {"exclamations", m.Expressions.Exclamations},
                           {"art_posts", m.ArtPosts}});
    }
    Json art = Json::array();
    for (const words::TArtPost& a : words.ArtPosts)
        art.push_back({{"file", a.File}, {"number", a.Number}, {"id", exports::LogText(a.ID)}});
    // ordered_json keeps these keys in insertion order, which the byte comparison depends on.
    return {{"dictionary", words.Dictionary},
            {"top", top},
            {"months", months},
            {"members", members},
            {"art_posts", art}};
}

TEST(JsonExport, WordsAsTheLibraryWritesThem) {
    const engine::TTallyResult result = exports_test::Result({
        {"AAA00001", J("アリス"), 1998, 4, 1, 10, 0, 30, 10},
        {"BBB00002", "bob", 1998, 4, 2, 11, 0, 25, 0},
        {"CCC00003", "carol", 1998, 5, 3, 12, 0, 15, 5},
    });
    words::TWordsResult w;
    w.Counted = true;
    w.Dictionary = "/var/lib/mecab/dic/\"quoted\"\\back\xff";  // not UTF-8: replaced
    const int32_t april = engine::MonthIndex(1998, 4), may = engine::MonthIndex(1998, 5);
    // Words carry quotes, a tab, control bytes and a cut-off UTF-8 sequence, each needing an
    // escape or a replacement.
    w.Words = {{"映画", 12, 2, april},
               {"say \"hi\"", 3, 1, may},
               {"tab\there", 2, 1, april},
               {"\x01\x7f", 1, 1, may},
               {"bad\xe3\x81", 1, 1, may}};
    // May has an empty top list, so an empty array must be written too.
    w.Months = {{april, {{"映画", 10}, {"tab\there", 2}}}, {may, {}}};
    w.Members.resize(3);
    w.Members[0].Words = {{"映画", 10}};
    // Scores range from ordinary to seven digits before the point, and the second member adds a
    // tiny one and 1e21.
    w.Members[0].Keywords = {{"映画", 10, 4.6051}, {"x", 1, 3.0}, {"y", 1, 1234567.8915}};
    w.Members[0].Expressions = {1, 2, 3, 4};
    w.Members[1].Keywords = {{"z", 1, 0.00004}, {"q", 2, 1e21}};
    w.Members[2].ArtPosts = 2;
    // Art posts name a file index and a post number; the second id is not valid text.
    w.ArtPosts = {{0, 7, "CCC00003"}, {1, 12, "CCC\x81"}};

    // Run once with art posts and once with none, so an empty art list is checked as well.
    for (const bool art : {true, false}) {
        words::TWordsResult r = w;
        if (!art) r.ArtPosts.clear();
        const std::string written = exports::JsonExport(result, &r);
        // The parsed output keeps everything outside words, so only the words object is rebuilt,
        // and the whole text must match the library's dump to the byte, with invalid UTF-8
        // replaced and a final newline.
        Json expected = Json::parse(written);
        expected["words"] = WordsTree(result, r);
        EXPECT_EQ(written, expected.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    }

    // Nothing counted: no words object at all.
    words::TWordsResult none;
    // With Counted false no words key is written at all.
    EXPECT_EQ(exports::JsonExport(result, &none).find("\"words\""), std::string::npos);
}

}  // namespace
