// Which encoding a log is stored in, and how its reading went.
//
// Logs are CP932 as the terminal program wrote them; some were later converted to UTF-8 (with or
// without a byte order mark) or to EUC-JP. Recognition must never take a CP932 log for anything
// else, so CP932 is the answer unless the evidence is clear:
// - a UTF-8 byte order mark at the start of the log: UTF-8;
// - otherwise the window is looked at: the log's bytes from its first byte above 0x7F, as far as
//   kRecognitionWindow (bytes up to 0x7F read the same in all three encodings, so a log may run
//   ASCII for as long as it likes before the question arises, and an ASCII log is CP932). A window
//   in which every code is a CP932 character is CP932: so is a window of half-width kana, though
//   it may read as EUC-JP too. A window that is not, but reads as UTF-8 (or EUC-JP) with at most
//   one bad sequence in kCleanRatio good multibyte ones, is UTF-8 (EUC-JP). Should it read as both,
//   the statistical detector (uchardet) decides between the two; its answer weighs nothing against
//   CP932, since on short or half-width kana text it names other encodings, UTF-8 among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// What a request asks for; Auto recognises each log on its own.
enum class TInputEncoding { Auto, Cp932, Utf8, EucJp };

// What a log was read as.
enum class TLogEncoding { Cp932, Utf8, EucJp };

inline constexpr size_t kRecognitionWindow = size_t{64} << 10;
inline constexpr int64_t kCleanRatio = 64;
// A log's content begins after these bytes when they stand at its start.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A character without a CP932 form and an invalid sequence both become this code (〓).
inline constexpr std::string_view kGetaMark = "\x81\xAC";

// How one log was read.
struct TLogReading {
    TLogEncoding Encoding = TLogEncoding::Cp932;
    bool Given = false;  // named by the request, not recognised
    bool Bom = false;    // a UTF-8 byte order mark began the log (and was left out)
    // Of a UTF-8 or EUC-JP log: characters that have no CP932 form, and invalid sequences, each
    // read as one 〓; the 1-based line of the first of each kind (0 for none).
    int64_t NoFormChars = 0;
    int64_t FirstNoFormLine = 0;
    int64_t InvalidSequences = 0;
    int64_t FirstInvalidLine = 0;
    bool operator==(const TLogReading&) const = default;
};

// The encoding of a log whose window (see above) is window; complete says that the log ends with
// it, so that a sequence cut at its end is invalid rather than waiting for more.
TLogEncoding RecogniseLogEncoding(std::string_view window, bool complete);

// The evidence the rules weigh, for tests and the benchmark's report: codes that are no CP932
// character; good multibyte sequences and bad ones as UTF-8 and as EUC-JP.
struct TEncodingEvidence {
    int64_t Cp932Bad = 0;
    int64_t Utf8Good = 0, Utf8Bad = 0;
    int64_t EucGood = 0, EucBad = 0;
};
TEncodingEvidence WeighEncodingEvidence(std::string_view window, bool complete);

// The statistical detector's answer for bytes (its charset name, as "UTF-8", "EUC-JP" or
// "SHIFT_JIS"; empty when it has none).
std::string DetectorCharset(std::string_view bytes);

// "sjis", "utf-8" or "euc-jp": the names velk-tally's option takes.
const char* EncodingName(TLogEncoding encoding);

// Of an invalid UTF-8 sequence at s[i]: how many bytes it spans (at least 1) as the largest part
// of a sequence that could have been valid, as Unicode's substitution of maximal subparts reads.
size_t Utf8InvalidLength(std::string_view s, size_t i);
// Of an EUC-JP sequence at s[i]: its length when its bytes have the shape of one (a byte up to
// 0x7F; 8E and a half-width kana byte A1-DF; two bytes A1-FE; 8F and two bytes A1-FE), else 0
// with *prefix set to how many of its first bytes fit that shape (at least 1). A shape cut by
// the end of s is not one.
size_t EucSequenceLength(std::string_view s, size_t i, size_t* prefix = nullptr);

}  // namespace engine
