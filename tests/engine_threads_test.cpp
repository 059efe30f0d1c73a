// The thread rule: topics of titles and which earlier post each post answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/threads.h"
#include "engine_test_util.h"

namespace {

using engine::LinkAnswers;
using engine::PostTopic;
using engine::TThreadPost;
using engine_test::J;

TEST(PostTopicTest, MarksAreCutAndNothingElse) {
    struct Case {
        const char* title;  // UTF-8
        const char* topic;
        bool answer;
    };
    const Case cases[] = {
        {"春のオフ会", "春のオフ会", false},
        {"Re:春のオフ会", "春のオフ会", true},
        {"RE>春のオフ会", "春のオフ会", true},
        {"re^2:春のオフ会", "春のオフ会", true},
        {"Re^12:春", "春", true},
        // Full-width marks, digits and blanks.
        {"Ｒｅ：春", "春", true},
        {"ＲＥ＾２：春", "春", true},
        {"ｒｅ＞春", "春", true},
        {"Ｒｅ＾１２：春", "春", true},
        // Marks repeat, each wholly half- or full-width; blanks between and after go.
        {"Re:Re: 春", "春", true},
        {"Re: Re^2:　 春", "春", true},
        {"Re:Ｒｅ：春", "春", true},
        {"Re:　春　", "春　", true},
        {"Re:", "", true},
        {"Re: 　", "", true},
        // Not marks: mixed forms, other cases, a caret without digits or colon, a blank first.
        {"Ｒｅ:春", "Ｒｅ:春", false},
        {"Re：春", "Re：春", false},
        {"Re^２:春", "Re^２:春", false},
        {"rE:春", "rE:春", false},
        {"Re^:春", "Re^:春", false},
        {"Re^2春", "Re^2春", false},
        {"Re春", "Re春", false},
        {" Re:春", " Re:春", false},
        {"Re", "Re", false},
        {"Re^2", "Re^2", false},
        // A mark after the first topic text stays in the topic.
        {"Re:春 Re:夏", "春 Re:夏", true},
        {"Re:Re 春", "Re 春", true},
    };
    for (const Case& c : cases) {
        bool answer = !c.answer;
        EXPECT_EQ(PostTopic(J(c.title), &answer), J(c.topic)) << c.title;
        EXPECT_EQ(answer, c.answer) << c.title;
    }
}

TEST(PostTopicTest, TopicOfTitleCutInsideACharacter) {
    // A title is stored as its first 42 bytes, which may end in a lead byte.
    const std::string title = "Re: " + J("春") + "\x82";
    bool answer = false;
    EXPECT_EQ(PostTopic(title, &answer), J("春") + "\x82");
    EXPECT_TRUE(answer);
}

// One thread-rule case: posts in reading order and the index each answers (-1 for none).
struct LinkCase {
    const char* name;
    std::vector<TThreadPost> posts;  // titles in UTF-8, converted below
    std::vector<ptrdiff_t> answers;
};

TEST(LinkAnswersTest, CasesOfTheRule) {
    const std::vector<LinkCase> cases = {
        {"an answer finds its topic", {{0, 1, "春"}, {0, 1, "Re:春"}}, {-1, 0}},
        {"the nearest earlier, itself an answer",
         {{0, 1, "春"}, {0, 1, "Re:春"}, {0, 1, "Re^2:春"}},
         {-1, 0, 1}},
        {"a title without a mark answers nothing", {{0, 1, "春"}, {0, 1, "春"}}, {-1, -1}},
        {"a later post of the same title is the nearer",
         {{0, 1, "春"}, {0, 1, "春"}, {0, 1, "Re:春"}},
         {-1, -1, 1}},
        {"an answer with no earlier post answers nothing, and is answered",
         {{0, 1, "Re:春"}, {0, 1, "Re:春"}},
         {-1, 0}},
        {"full-width and half-width marks share a topic",
         {{0, 1, "春"}, {0, 1, "Ｒｅ：春"}, {0, 1, "RE>　春"}},
         {-1, 0, 1}},
        {"repeated marks and blanks", {{0, 1, "春"}, {0, 1, "Re: Re:　春"}}, {-1, 0}},
        {"topics compare byte for byte",
         {{0, 1, "春 "}, {0, 1, "Re:春"}, {0, 1, "Re:春 "}},
         {-1, -1, 0}},
        {"rooms apart", {{0, 1, "春"}, {0, 2, "Re:春"}, {0, 1, "Re:春"}}, {-1, -1, 0}},
        {"logs apart: no thread crosses into the next log",
         {{0, 1, "春"}, {1, 1, "Re:春"}, {1, 1, "Re:春"}},
         {-1, -1, 1}},
        {"a log given twice is two logs",
         {{0, 1, "春"}, {0, 1, "Re:春"}, {1, 1, "春"}, {1, 1, "Re:春"}},
         {-1, 0, -1, 2}},
        {"threads interleave",
         {{0, 1, "春"}, {0, 1, "夏"}, {0, 1, "Re:春"}, {0, 1, "Re:夏"}, {0, 1, "Re^2:春"}},
         {-1, -1, 0, 1, 2}},
        {"an empty topic is a topic", {{0, 1, ""}, {0, 1, "Re:"}, {0, 1, "Re: 　"}}, {-1, 0, 1}},
    };
    for (const LinkCase& c : cases) {
        std::vector<std::string> titles;
        for (const TThreadPost& p : c.posts) titles.push_back(J(p.Title));
        std::vector<TThreadPost> posts = c.posts;
        for (size_t i = 0; i < posts.size(); ++i) posts[i].Title = titles[i];
        EXPECT_EQ(LinkAnswers(posts), c.answers) << c.name;
    }
}

// Many topics in one log, then a second log: every answer finds its own topic's latest post
// through the table's growth, and nothing of the first log is found from the second.
TEST(LinkAnswersTest, ManyTopicsAndTheNextLog) {
    std::vector<std::string> titles;
    std::vector<TThreadPost> posts;
    std::vector<ptrdiff_t> want;
    const int kTopics = 5000;
    for (int round = 0; round < 2; ++round) {
        for (int t = 0; t < kTopics; ++t) {
            titles.push_back((round == 0 ? "" : "Re: ") + std::to_string(t));
        }
    }
    titles.push_back("Re:17");
    for (size_t i = 0; i < titles.size(); ++i) {
        const size_t file = i + 1 == titles.size() ? 1 : 0;
        posts.push_back({file, static_cast<int32_t>(i % kTopics % 3), titles[i]});
        if (i < static_cast<size_t>(kTopics) || file == 1)
            want.push_back(-1);
        else
            want.push_back(static_cast<ptrdiff_t>(i) - kTopics);
    }
    EXPECT_EQ(LinkAnswers(posts), want);
}

TEST(ThreadLinkerTest, MemoryIsTheTopicsOfOneLog) {
    engine::TThreadLinker<uint32_t> linker;
    for (uint32_t i = 0; i < 100000; ++i) linker.Link(0, 1, std::to_string(i), i);
    const size_t big = linker.Bytes();
    // 100,000 topics of 5 bytes, a 4-byte value, a header and a slot of a table at most half
    // full: well under 48 bytes each.
    EXPECT_LT(big, size_t{100000} * 48);
    // The next log starts empty and grows no further for a few topics.
    for (uint32_t i = 0; i < 10; ++i) EXPECT_FALSE(linker.Link(1, 1, "Re:" + std::to_string(i), i));
    EXPECT_EQ(linker.Bytes(), big);
}

}  // namespace
