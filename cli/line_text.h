// velk-match's input lines as the tally keeps the lines of a log: the first kLineKeep bytes of
// each line's CP932 text. The rest of a longer line is still read and checked (a bad hex digit or
// a character without a CP932 form anywhere in it is an error, as before), but not kept, so a
// line of any length costs a few hundred KiB rather than many times its length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

class TLineText {
public:
    enum class TStatus { Ok, BadHex, BadText };

    // hex: the line is a hex string of CP932 bytes (a CR at its end ignored); else UTF-8 text.
    explicit TLineText(bool hex) : hex_(hex) {}

    // The next piece of the current line (without its LF).
    TStatus Add(std::string_view piece);
    // The end of the current line: its text is then Text().
    TStatus End();
    // The line's CP932 text, at most kLineKeep bytes.
    const std::string& Text() const { return text_; }
    // BadText: the converter's message (CP932).
    const std::string& Message() const { return message_; }
    // Forgets the line, to begin the next.
    void Clear();

    // Input bytes gathered before they are converted.
    static constexpr size_t kPiece = size_t{64} << 10;

private:
    TStatus Convert(bool atEnd);

    bool hex_;
    std::string raw_;    // input not converted yet
    std::string bytes_;  // what one conversion gives
    std::string text_;
    std::string message_;
};

}  // namespace cli
