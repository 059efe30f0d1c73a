// The window's words on how each log was read.
#include "app/reading_notes.h"

#include <cstdint>
#include <string>

#include "app/app_texts.h"
#include "engine/texts.h"

namespace app {

// The encoding's name is Shift-JIS unless the reading says UTF-8 (with or without BOM) or EUC-JP,
// and it is put into the tip's text.
std::string ReadingTip(const engine::TLogReading& reading) {
    std::string name = "Shift-JIS";
    if (reading.Encoding == engine::TLogEncoding::Utf8)
        name = reading.Bom ? text::Utf8WithBom() : "UTF-8";
    else if (reading.Encoding == engine::TLogEncoding::EucJp)
        name = "EUC-JP";
    return engine::text::Substitute(text::ReadAsTip(), name);
}

std::string ReadingNote(const engine::TLogReading& reading) {
    using engine::text::Substitute;
    std::string note;
    // Each kind of trouble adds its count and its first line; a zero count adds nothing, and a
    // second kind follows a separator.
    auto add = [&](const std::string& format, int64_t count, int64_t line) {
        if (count == 0) return;
        if (!note.empty()) note += text::NoteSeparator();
        note += Substitute(format, std::to_string(count));
        note += Substitute(text::FirstOnLineNote(), std::to_string(line));
    };
    add(text::NoFormNote(), reading.NoFormChars, reading.FirstNoFormLine);
    add(text::InvalidNote(), reading.InvalidSequences, reading.FirstInvalidLine);
    // The closing words come only when some count was not zero, so a clean read returns empty.
    if (!note.empty()) note += text::ShownAsGetaNote();
    return note;
}

}  // namespace app
