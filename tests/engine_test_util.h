// Helpers of the tally engine's tests: CP932 text from UTF-8, log lines of each kind, temporary
// files, and a small quote matcher that stands in for the pattern engine.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/quote_matcher.h"
#include "sjis/convert.h"

namespace engine_test {

inline std::string J(std::string_view utf8) {
    return sjis::Cp932(utf8);
}

inline std::string Pad(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// "NNNNN/NNNNN ID        handle (16 bytes) title" with sep at position 39.
inline std::string LongHeader(const std::string& number, const std::string& id,
                              const std::string& handle, const std::string& title, char sep = ' ') {
    return number + "/00999 " + id + "  " + Pad(handle, 16) + sep + title;
}

// "NNN/NNN   ID  handle (16 bytes) ? title" with sep at position 38.
inline std::string ShortHeader(const std::string& number, const std::string& id,
                               const std::string& handle, const std::string& title,
                               char sep = ' ') {
    return number + "/999   " + id + "  " + Pad(handle, 16) + ' ' + sep + title;
}

// "(RR)   YY/MM/DD HH:MM" followed by more screen text.
inline std::string DateLine(const std::string& room2, const std::string& stamp) {
    return "(" + room2 + ")   " + stamp + "  " + J("（１２行）");
}

inline std::string RoomLine() {
    return "- " + J("雑談") + " MES(12): " + J("ひろば") + " 98/10/01 -";
}

inline const std::string kEndMark = std::string(" \x08", 2) + J("ここまで");

// Joins lines with CR LF after each.
inline std::string Log(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// Quoted when the line, after half-width or full-width blanks, starts with one of the default
// quote marks; like the real matcher it reads the line only up to a NUL.
class FakeQuoteMatcher : public engine::TQuoteMatcher {
public:
    int32_t Match(std::string_view line) const override {
        ++calls;
        line = line.substr(0, line.find('\0'));
        size_t i = 0;
        for (;;) {
            if (line.substr(i, 1) == " ")
                i += 1;
            else if (line.substr(i, 2) == "\x81\x40")
                i += 2;
            else
                break;
        }
        static const std::vector<std::string> marks = {">",     "|",     J("＞"), J("｜"),
                                                       J("》"), J("〉"), J("≫")};
        for (const std::string& m : marks)
            if (line.substr(i, m.size()) == m) return 1;
        return 0;
    }
    mutable int calls = 0;
};

// A folder of its own for each test, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "velk-engine-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes bytes to a new file in the folder and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string p = (path_ / name).string();
        std::ofstream f(p, std::ios::binary);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!f) throw std::runtime_error("cannot write " + p);
        return p;
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace engine_test
