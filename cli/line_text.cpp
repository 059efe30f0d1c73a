// velk-match's input lines, kept as the tally keeps log lines.
#include "cli/line_text.h"

#include <algorithm>

#include "cli/common_text.h"
#include "engine/text_reader.h"
#include "sjis/convert.h"

namespace cli {

TLineText::TStatus TLineText::Add(std::string_view piece) {
    raw_.append(piece);
    return raw_.size() < kPiece ? TStatus::Ok : Convert(false);
}

TLineText::TStatus TLineText::End() {
    return Convert(true);
}

void TLineText::Clear() {
    raw_.clear();
    text_.clear();
    message_.clear();
}

// Converts what is held, but for the tail that may belong with what is still to come: in hex
// the last byte (a CR is ignored only at the line's end) and an odd digit; in UTF-8 a character
// that may be cut short. Each character converts on its own, so converting piece by piece meets
// the same first error as converting the whole line.
TLineText::TStatus TLineText::Convert(bool atEnd) {
    size_t cut = raw_.size();
    if (!atEnd) {
        if (hex_) {
            cut = (raw_.size() - 1) & ~size_t{1};
        } else {
            // Back to the last byte that is not a continuation byte, at most a character's length.
            const size_t least = raw_.size() > 4 ? raw_.size() - 4 : 0;
            for (size_t i = raw_.size(); i-- > least;) {
                if ((static_cast<unsigned char>(raw_[i]) & 0xC0) != 0x80) {
                    cut = i;
                    break;
                }
            }
        }
    }
    std::string_view piece(raw_.data(), cut);
    if (hex_) {
        if (atEnd && !piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        if (!ParseHex(piece, bytes_)) return TStatus::BadHex;
    } else {
        try {
            bytes_ = sjis::Utf8ToCp932(piece);
        } catch (const sjis::EConvertError& e) {
            message_ = e.Message();
            return TStatus::BadText;
        }
    }
    if (text_.size() < engine::kLineKeep)
        text_.append(bytes_, 0, std::min(bytes_.size(), engine::kLineKeep - text_.size()));
    raw_.erase(0, cut);
    return TStatus::Ok;
}

}  // namespace cli
