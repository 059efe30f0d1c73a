// Leftmost-longest cases from the AT&T POSIX test data (tests/data/conformance): every one
// must give the expected START LENGTH.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "regex/awkstr.h"

namespace {

// Turns each pair of hex digits into one byte, so "6162" gives "ab"; a lone last digit is dropped,
// since the loop needs both digits of a pair.
std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

TEST(Conformance, PosixLeftmostLongestCases) {
    std::ifstream in(VELK_CONFORMANCE_DIR "/posix_cases.tsv");
    ASSERT_TRUE(in) << "missing " VELK_CONFORMANCE_DIR "/posix_cases.tsv";
    TAWKStr awk;
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string col; std::getline(ss, col, '\t');) cols.push_back(col);
        // Each case line holds a name, the pattern in hex, the subject in hex and the expected
        // "START LENGTH", separated by tabs; the name only labels failures.
        ASSERT_EQ(cols.size(), 4u) << line;
        const std::string pattern = Unhex(cols[1]), subject = Unhex(cols[2]);
        try {
            awk.SetRegExp(pattern);
        } catch (const ERegExpParser& e) {
            // A refused pattern fails that case alone, and reading goes on with the next line.
            ADD_FAILURE() << cols[0] << ": pattern /" << pattern << "/ refused";
            continue;
        }
        int32_t start, length;
        awk.Match(subject, start, length);
        EXPECT_EQ(std::to_string(start) + " " + std::to_string(length), cols[3])
            << cols[0] << ": /" << pattern << "/ on \"" << subject << "\"";
        ++cases;
    }
    // Keeps a file that yields no cases from passing unnoticed.
    EXPECT_GT(cases, 0) << "no cases read";
}

}  // namespace
