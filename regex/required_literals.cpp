// Required literals of a pattern, read from its text.
#include "regex/required_literals.h"

#include "sjis/sjis.h"

namespace {

bool Special(char c) {
    switch (c) {
        case '.':
        case '[':
        case ']':
        case '(':
        case ')':
        case '*':
        case '+':
        case '?':
        case '|':
        case '^':
        case '$':
        case '\\':
        case '\0':
            return true;
        default:
            return false;
    }
}

// The length of the character at s[i]: two for a lead byte with a byte after it.
size_t CharLength(std::string_view s, size_t i) {
    return sjis::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// The top-level alternatives: split at | outside groups, classes and escapes. Empty when the
// pattern cannot be split safely (unbalanced).
std::vector<std::string_view> Alternatives(std::string_view p) {
    std::vector<std::string_view> out;
    int depth = 0;
    bool inClass = false;
    size_t start = 0;
    for (size_t i = 0; i < p.size();) {
        const size_t n = CharLength(p, i);
        if (n == 2) {
            i += 2;
            continue;
        }
        const char c = p[i];
        if (c == '\\') {
            i += i + 1 < p.size() ? 1 + CharLength(p, i + 1) : 1;
            continue;
        }
        if (inClass) {
            if (c == ']') inClass = false;
        } else if (c == '[') {
            inClass = true;
            size_t j = i + 1;
            if (j < p.size() && p[j] == '^') ++j;
            // A ] first in a class: where the class ends is not worth guessing.
            if (j < p.size() && p[j] == ']') return {};
            i = j;
            continue;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth < 0) return {};
        } else if (c == '|' && depth == 0) {
            out.push_back(p.substr(start, i - start));
            start = i + 1;
        }
        ++i;
    }
    if (depth != 0 || inClass) return {};
    out.push_back(p.substr(start));
    return out;
}

// The leading run of plain characters every match of the alternative holds.
std::string Leading(std::string_view alt) {
    size_t i = 0;
    if (!alt.empty() && alt[0] == '^') i = 1;
    size_t end = i, last = i;  // the run [i, end); last: where its last character begins
    while (end < alt.size()) {
        const size_t n = CharLength(alt, end);
        if (n == 1 && Special(alt[end])) break;
        // A lead byte that ends the pattern is no character of the text.
        if (n == 1 && sjis::IsLeadByte(static_cast<unsigned char>(alt[end]))) break;
        last = end;
        end += n;
    }
    if (end < alt.size() && (alt[end] == '*' || alt[end] == '?')) end = last;
    return std::string(alt.substr(i, end - i));
}

}  // namespace

std::vector<std::string> RequiredLiterals(std::string_view cp932Pattern) {
    std::vector<std::string> literals;
    for (std::string_view alt : Alternatives(cp932Pattern)) {
        std::string lit = Leading(alt);
        if (lit.empty()) return {};
        literals.push_back(std::move(lit));
    }
    return literals;
}
