// Each member's threads in a tally run's result: started, given, received, and partners.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tally_run.h"
#include "engine_test_util.h"

namespace {

using namespace engine_test;

std::string Header(int number, const std::string& id, const char* title) {
    char n[8];
    std::snprintf(n, sizeof n, "%05d", number);
    return LongHeader(n, id, J("はんどる"), J(title));
}

std::string Post(int number, const std::string& id, const char* title, const char* room,
                 const char* stamp, const std::string& body) {
    return Log({Header(number, id, title), DateLine(room, stamp), body});
}

const engine::TMemberThreads& Of(const engine::TTallyResult& r, const std::string& id) {
    for (size_t i = 0; i < r.Members.size(); ++i)
        if (r.Members[i].ID == id) return r.Threads.at(i);
    throw std::runtime_error("no member " + id);
}

size_t Place(const engine::TTallyResult& r, const std::string& id) {
    for (size_t i = 0; i < r.Members.size(); ++i)
        if (r.Members[i].ID == id) return i;
    throw std::runtime_error("no member " + id);
}

TEST(ThreadFiguresTest, StartedGivenReceivedAndPartners) {
    TempDir dir;
    // A: a topic; B answers it; C starts one in room 2; A answers B; a deleted answer and one
    // outside the period count nowhere; in log b, C's answer finds nothing.
    const std::string a =
        dir.Write("a.log", Post(1, "AAA00001", "春の会", " 1", "98/04/01 10:00", "x") +
                               Post(2, "BBB00002", "Re:春の会", " 1", "98/04/02 10:00", "xx") +
                               Post(3, "CCC00003", "Re:春の会", " 2", "98/04/03 10:00", "xxx") +
                               Post(4, "AAA00001", "Re^2:春の会", " 1", "98/04/04 10:00", "xxxx") +
                               Post(5, "********", "Re:春の会", " 1", "98/04/05 10:00", "y") +
                               Post(6, "BBB00002", "Re:春の会", " 1", "98/06/01 10:00", "y"));
    const std::string b =
        dir.Write("b.log", Post(7, "CCC00003", "Re:春の会", " 1", "98/04/06 10:00", "z"));
    engine::TallyRequest request;
    request.CheckedFiles = {a, b};
    request.PeriodMode = engine::PeriodDate;
    request.DateFrom = "1998/04/01";
    request.DateTo = "1998/05/31";
    const engine::TTallyResult r = engine::MakeTallyResult(request);
    ASSERT_EQ(r.Threads.size(), r.Members.size());

    const engine::TMemberThreads& A = Of(r, "AAA00001");
    const engine::TMemberThreads& B = Of(r, "BBB00002");
    const engine::TMemberThreads& C = Of(r, "CCC00003");
    EXPECT_EQ((std::vector<int64_t>{A.ThreadsStarted, A.AnswersGiven, A.AnswersReceived}),
              (std::vector<int64_t>{1, 1, 1}));
    EXPECT_EQ((std::vector<int64_t>{B.ThreadsStarted, B.AnswersGiven, B.AnswersReceived}),
              (std::vector<int64_t>{0, 1, 1}));
    // Room 2 and the other log: both answer nothing, so each starts a thread.
    EXPECT_EQ((std::vector<int64_t>{C.ThreadsStarted, C.AnswersGiven, C.AnswersReceived}),
              (std::vector<int64_t>{2, 0, 0}));
    const size_t pa = Place(r, "AAA00001"), pb = Place(r, "BBB00002");
    EXPECT_EQ(A.Answered, (std::vector<engine::TThreadPartner>{{pb, 1}}));
    EXPECT_EQ(A.AnsweredBy, (std::vector<engine::TThreadPartner>{{pb, 1}}));
    EXPECT_EQ(B.Answered, (std::vector<engine::TThreadPartner>{{pa, 1}}));
    EXPECT_TRUE(C.Answered.empty() && C.AnsweredBy.empty());

    // Not asked for: not gathered.
    request.Threads = false;
    EXPECT_TRUE(engine::MakeTallyResult(request).Threads.empty());
}

// Seven members answer one: the five who answered most, most first, ties in report order; every
// post starts a thread or answers one, and every answer given is one received.
TEST(ThreadFiguresTest, FiveMostFrequentPartners) {
    TempDir dir;
    std::string log = Post(1, "TOP00000", "話題", " 1", "98/04/01 10:00", "x");
    const int answers[] = {3, 1, 2, 2, 1, 1, 1};
    int number = 2;
    for (int m = 0; m < 7; ++m) {
        for (int k = 0; k < answers[m]; ++k) {
            // Each answers the topic's latest post: TOP posts again before every answer.
            log += Post(number++, "TOP00000", "話題", " 1", "98/04/02 10:00", "x");
            log += Post(number++, "MEM0000" + std::to_string(m), "Re:話題", " 1", "98/04/02 11:00",
                        std::string(static_cast<size_t>(10 + m), 'y'));
        }
    }
    engine::TallyRequest request;
    request.CheckedFiles = {dir.Write("many.log", log)};
    const engine::TTallyResult r = engine::MakeTallyResult(request);
    const engine::TMemberThreads& top = Of(r, "TOP00000");
    ASSERT_EQ(top.AnsweredBy.size(), engine::kThreadPartners);
    EXPECT_EQ(top.AnsweredBy[0].Member, Place(r, "MEM00000"));
    EXPECT_EQ(top.AnsweredBy[0].Answers, 3);
    for (size_t i = 1; i < top.AnsweredBy.size(); ++i) {
        const engine::TThreadPartner &p = top.AnsweredBy[i - 1], &q = top.AnsweredBy[i];
        EXPECT_TRUE(p.Answers > q.Answers || (p.Answers == q.Answers && p.Member < q.Member));
    }
    EXPECT_EQ(top.AnsweredBy[1].Answers, 2);
    EXPECT_EQ(top.AnsweredBy[4].Answers, 1);
    EXPECT_EQ(top.AnswersReceived, 11);
    EXPECT_TRUE(top.Answered.empty());
    int64_t started = 0, given = 0, received = 0;
    for (const engine::TMemberThreads& t : r.Threads) {
        started += t.ThreadsStarted;
        given += t.AnswersGiven;
        received += t.AnswersReceived;
    }
    EXPECT_EQ(started + given, r.Totals.Posts);
    EXPECT_EQ(given, received);
    EXPECT_EQ(given, 11);
}

}  // namespace
