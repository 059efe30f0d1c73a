// LoadTextLines: one log file read whole into one buffer, and its lines as views into it.
//
// Line ends: CR LF is one line end, a lone CR one, a lone LF one (so LF CR is two). A file that
// ends with a line end has no empty last line; an empty file has no lines. Every other byte stays
// in its line unchanged, NUL included: the engine treats NUL as an ordinary byte (a counter skips
// it like any control byte; the quote matcher sees the line only up to it). Because the file is
// cut as one piece, a CR LF pair is one line end wherever the file's 32768-byte blocks fall.
//
// Memory: the file's size plus a few bytes; no string per line. Lines are cut on demand by a
// cursor, and a line list is built only when a caller asks for one.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TTextLines {
public:
    // The lines of the file in order; each view lives as long as this object.
    class Cursor {
    public:
        explicit Cursor(std::string_view bytes)
            : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}
        // The next line without its line end; false after the last one.
        bool Next(std::string_view& line);

    private:
        const char* p_;
        const char* end_;
    };

    std::string_view Bytes() const { return {data_.get(), size_}; }
    Cursor Lines() const { return Cursor(Bytes()); }
    size_t Count() const;
    std::vector<std::string_view> ToVector() const;
    void Clear();

private:
    friend void LoadTextLines(const std::string& path, TTextLines& lines);
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
};

// Empties lines, then reads the file at path into it. Raises EFOpenError "ﾌｧｲﾙ %s は開けません"
// when the file cannot be opened or is a folder, and EReadError "ﾌｧｲﾙ %s を読み込めません" when a
// read fails after the open (lines is then empty: a truncated log is never tallied).
void LoadTextLines(const std::string& path, TTextLines& lines);

}  // namespace engine
