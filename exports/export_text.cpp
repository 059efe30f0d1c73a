/*
 * Gives the exports one shared way to write log texts, paths, ISO dates, the quote ratio and file
 * labels. The date helpers round negative minute and month numbers toward earlier days and years,
 * so a value before the engine's zero point still lands on the right day or year. FileLabels first
 * cleans every path with CleanPath. It then lengthens the shown tail of the paths whose labels
 * collide until they differ, and at the end numbers the labels that are still equal.
 */
#include "exports/export_text.h"

#include <cstdio>
#include <map>

#include "engine/report.h"
#include "sjis/convert.h"
#include "sjis/path_text.h"

namespace exports {

std::string LogText(std::string_view cp932) {
    return sjis::Cp932ToUtf8(cp932);
}

std::string PathText(std::string_view bytes) {
    return sjis::PathToUtf8(bytes);
}

void EscapeC1Controls(std::string& json) {
    // Only a C1 control's UTF-8 starts with C2 and goes on with 80-9F.
    size_t at = 0;
    while ((at = json.find('\xC2', at)) != std::string::npos) {
        // A C2 as the last byte gets 0, which is below 0x80, so it is left alone.
        const unsigned char next = at + 1 < json.size() ? json[at + 1] : 0;
        if (next < 0x80 || next > 0x9F) {
            ++at;
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", next);
        json.replace(at, 2, escape);
        at += 6;
    }
}

std::string CleanPath(std::string_view path) {
    const bool rooted = !path.empty() && path[0] == '/';
    std::vector<std::string_view> parts;
    // Going on to start == size makes a trailing slash or an empty path give one last empty part,
    // which is then dropped.
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        // A ".." removes the name before it. At the root it is dropped, and in a relative path
        // with nothing to remove it is kept: "../a/../../b" gives "../../b".
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!rooted)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = rooted ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        out.append(parts[i]);
    }
    // A rooted path that loses all its names stays "/", since out already holds the slash; only an
    // empty relative result becomes ".".
    return out.empty() ? "." : out;
}

std::string IsoDate(int64_t dayNumber) {
    int y, m, d;
    engine::DecodeDayNumber(dayNumber, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

std::string IsoMinute(engine::TDateTime value) {
    int y, mo, d, h, mi;
    engine::DecodeDateTime(value, y, mo, d, h, mi);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d", y, mo, d, h, mi);
    return buf;
}

std::string IsoMonth(int32_t month) {
    // This is floor division, so month -1 gives year -1 and month number 12, while month 0 gives
    // year 0 and month number 01.
    const int32_t year = month >= 0 ? month / 12 : -((-month + 11) / 12);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d", year, month - year * 12 + 1);
    return buf;
}

int64_t DayOf(engine::TDateTime value) {
    const int64_t minutes = engine::MinuteNumber(value);
    // The minutes are floored to days of 1440 minutes, so minute -1 falls on day -1 and not on day
    // 0.
    return minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
}

std::string RatioNumber(int64_t quoted, int64_t total) {
    if (total == 0) return "0.00";
    // A zero total returns early and never reaches the engine; otherwise the engine's text loses
    // its trailing '%' here and its leading spaces below.
    std::string text = engine::QuoteRatioText(quoted, total);
    text.pop_back();  // '%'
    return text.substr(text.find_first_not_of(' '));
}

std::vector<std::string> FileLabels(const std::vector<std::string>& given) {
    // Named by their cleaned paths: an empty or "." name is no folder to tell logs apart by.
    std::vector<std::string> paths;
    paths.reserve(given.size());
    for (const std::string& path : given) paths.push_back(CleanPath(path));
    // The last `parts` components of a path, or all of it.
    auto tail = [](const std::string& path, size_t parts) {
        std::string_view p = path;
        while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
        size_t at = p.size();
        for (size_t i = 0; i < parts; ++i) {
            // The walk goes back one slash per component, and running out of slashes gives the
            // whole path: tail("/a/b/c", 2) is "b/c", and tail("/a", 2) is "/a".
            const size_t slash = at == 0 ? std::string_view::npos : p.rfind('/', at - 1);
            if (slash == std::string_view::npos) return std::string(p);
            at = slash;
        }
        return std::string(p.substr(at + 1));
    };
    std::vector<std::string> labels(paths.size());
    std::vector<size_t> parts(paths.size(), 1);
    // Lengthen the tails of entries that read alike until they differ or are whole.
    for (bool changed = true; changed;) {
        changed = false;
        std::map<std::string, std::vector<size_t>> byLabel;
        for (size_t i = 0; i < paths.size(); ++i) {
            labels[i] = tail(paths[i], parts[i]);
            byLabel[labels[i]].push_back(i);
        }
        for (const auto& [label, entries] : byLabel) {
            if (entries.size() < 2) continue;
            for (size_t i : entries) {
                if (tail(paths[i], parts[i] + 1) != labels[i]) {
                    parts[i] += 1;
                    changed = true;
                }
            }
        }
    }
    // Equal labels are counted on the raw bytes before the UTF-8 conversion; the first one keeps
    // its plain name and the later ones get " (2)", " (3)".
    std::map<std::string, int> seen;
    for (std::string& label : labels) {
        const int n = ++seen[label];
        label = PathText(label);
        if (n > 1) label += " (" + std::to_string(n) + ")";
    }
    return labels;
}

}  // namespace exports
