/*
 * Turns UTF-8 text into the stop list and chooses its source: the user's file at a path when it is
 * read within kStopListLimit and is valid UTF-8, else the text built into the program.
 * LoadStopList gets the bytes from files::ReadSmallFile and turns each refusal into a note before
 * falling back to Parse of the shipped text.
 */
#include "words/stop_list.h"

#include <cstdlib>

#include "files/small_file.h"
#include "sjis/convert.h"
#include "words/texts.h"

namespace words {

// Defined in the source generated from stopwords.txt.
std::string_view ShippedStopListText();

namespace {

// ASCII steps one byte; any other lead byte goes to sjis::DecodeUtf8, whose zero length fails the
// whole text.
bool IsUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t c = 0;
        const size_t n = sjis::DecodeUtf8(bytes, i, c);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    // ASCII blanks and CR, and the full-width space U+3000.
    for (;;) {
        if (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
            s.remove_prefix(1);
        } else if (s.substr(0, 3) == "\xE3\x80\x80") {
            s.remove_prefix(3);
        } else if (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
            s.remove_suffix(1);
        } else if (s.size() >= 3 && s.substr(s.size() - 3) == "\xE3\x80\x80") {
            s.remove_suffix(3);
        } else {
            return s;
        }
    }
}

}  // namespace

TStopList TStopList::Parse(std::string_view text) {
    TStopList list;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        size_t end = text.find('\n');
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = Trim(text.substr(0, end));
        // The '#' test follows the trim, so an indented comment stays a comment; a repeated word
        // is kept once.
        if (!word.empty() && word.front() != '#') list.words_.emplace(word);
        // Past the newline, or to the end for a last line without one.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return list;
}

std::string_view ShippedStopList() {
    return ShippedStopListText();
}

std::string UserStopListPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string home;
    // Only an absolute XDG_CONFIG_HOME is used; otherwise HOME's .config.
    if (xdg != nullptr && xdg[0] == '/') {
        home = xdg;
    } else {
        const char* h = std::getenv("HOME");
        home = std::string(h != nullptr ? h : "") + "/.config";
    }
    return home + "/velk/stopwords.txt";
}

TStopList LoadStopList(const std::string& path, std::optional<TNote>& note) {
    // Cleared first so an earlier call's note does not outlive a load that succeeds.
    note.reset();
    if (!path.empty()) {
        std::string bytes;
        const files::ReadOutcome outcome =
            files::ReadSmallFile(path, kStopListLimit, bytes, files::Owner::MineOrRoot);
        switch (outcome) {
            case files::ReadOutcome::Read:
                if (IsUtf8(bytes)) return TStopList::Parse(bytes);
                note = TNote{text::StopListNotUtf8(), path};
                break;
            // No file falls back without a note.
            case files::ReadOutcome::Missing:
                break;
            case files::ReadOutcome::TooLarge:
                note = TNote{text::StopListTooLarge(), path};
                break;
            case files::ReadOutcome::Untrusted:
            case files::ReadOutcome::NotOwned:
                note = TNote{text::StopListOthers(), path};
                break;
            case files::ReadOutcome::NotRegular:
            case files::ReadOutcome::Unreadable:
                note = TNote{text::StopListUnreadable(), path};
                break;
        }
    }
    return TStopList::Parse(ShippedStopList());
}

}  // namespace words
