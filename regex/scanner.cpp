// TREScanner: the pattern language's tokens.
#include "regex/scanner.h"

#include "sjis/sjis.h"

namespace {
// Returns the digit's value, 0 to 15, for 0-9, A-F or a-f, and -1 for any other code.
int HexDigit(uint16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

void TREScanner::SetSource(std::string source) {
    Source_ = std::move(source);
    // Position is 1-based: it indexes Source_ at Position - 1, and SetSource also leaves class
    // mode.
    Position = 1;
    InClass = false;
}

void TREScanner::Fail(const std::string& message) const {
    throw ERegExpParser(message, static_cast<uint16_t>(Position));
}

uint16_t TREScanner::GetChar() {
    const int32_t len = static_cast<int32_t>(Source_.size());
    // Past the end this returns 0 without moving. A NUL byte in the source also reads as 0, so
    // callers take it as the end too.
    if (Position < 1 || Position > len) return 0;
    const unsigned char b = static_cast<unsigned char>(Source_[Position - 1]);
    if (sjis::IsLeadByte(b)) {
        // A lead byte in the last position has no second byte; Fail reports Position, which still
        // points at that lead byte.
        if (Position == len) Fail(re_msg::BadDoubleByte());
        const unsigned char t = static_cast<unsigned char>(Source_[Position]);
        Position += 2;
        return static_cast<uint16_t>(b * 256 + t);
    }
    Position += 1;
    return b;
}

void TREScanner::UngetChar() {
    if (Position < 2) return;
    if (Position == 2) {
        Position = 1;
        return;
    }
    // The byte before Position is a second byte when an odd number of lead-valued bytes stand
    // right before it: runs of such bytes pair up from the last character boundary.
    int32_t run = 0;
    // Worked case: at Position 5, with bytes 2 and 3 lead-valued and byte 1 not, run is 2 and
    // Position goes back to 4. Bytes 2-3 form one character, so byte 4 is a single-byte one.
    for (int32_t i = Position - 2; i >= 1; --i) {
        if (!sjis::IsLeadByte(static_cast<unsigned char>(Source_[i - 1]))) break;
        ++run;
    }
    Position -= (run % 2 == 1) ? 2 : 1;
}

TREToken TREScanner::GetToken() {
    if (InClass) {
        Kind = ScanClassItem();
        // GetToken keeps InClass in step, so every item up to the closing ']' is read by
        // ScanClassItem.
        if (Kind == tk_RBra) InClass = false;
    } else {
        Kind = ScanNormal();
        if (Kind == tk_LBra || Kind == tk_NegLBra) InClass = true;
    }
    return Kind;
}

TREToken TREScanner::ScanNormal() {
    const uint16_t c = GetChar();
    Code = c;
    switch (c) {
        case 0: return tk_End;
        case '$': return tk_LineTail;
        case '(': return tk_LPar;
        case ')': return tk_RPar;
        case '*': return tk_Star;
        case '+': return tk_Plus;
        case '.': return tk_Dot;
        case '?': return tk_QMark;
        case '|': return tk_Union;
        case ']': return tk_RBra;
        case '[': {
            const uint16_t next = GetChar();
            if (next == 0) Fail(re_msg::NeedRightBracket());
            // The '^' is consumed with the bracket. Any other character is put back so that the
            // first class item reads it.
            if (next == '^') return tk_NegLBra;
            UngetChar();
            return tk_LBra;
        }
        case '\\': Code = ReadEscape(); return tk_Char;
        case '^': return tk_LineHead;
        default: return tk_Char;
    }
}

uint16_t TREScanner::ReadEscape() {
    const uint16_t c = GetChar();
    switch (c) {
        // Fail never returns, so this case does not fall through into 'b'.
        case 0: Fail(re_msg::NeedCharAfterBackslash());
        case 'b': return 8;
        case 'r': return 13;
        case 'n': return 10;
        case 't': return 9;
        case 'x': return ReadHex();
        default:
            if (c >= '0' && c <= '7') {
                // The first digit is put back so that ReadOctal counts it too; "\101" reads as
                // 0101.
                UngetChar();
                return ReadOctal();
            }
            return c;
    }
}

uint16_t TREScanner::ReadHex() {
    uint32_t value = 0;
    int digits = 0;
    uint16_t c;
    while (true) {
        c = GetChar();
        const int d = HexDigit(c);
        // At most four digits are taken. For "\x41G" the loop stops at G, which is then put back.
        if (d < 0 || digits >= 4) break;
        value = value * 16 + static_cast<uint32_t>(d);
        ++digits;
    }
    // At the end GetChar did not advance, so nothing is put back.
    if (c != 0) UngetChar();
    if (digits == 0) Fail(re_msg::BadHex());
    return static_cast<uint16_t>(value);
}

uint16_t TREScanner::ReadOctal() {
    uint32_t value = 0;
    int digits = 0;
    uint16_t c;
    while (true) {
        c = GetChar();
        // Up to six digits are read; "\177777" gives 0xFFFF, and "\200000" fails once the value
        // passes 0xFFFF.
        if (c < '0' || c > '7' || digits >= 6) break;
        const uint32_t next = value * 8 + (c - '0');
        if (next > 0xFFFF) Fail(re_msg::BadOctal());
        value = next;
        ++digits;
    }
    if (c != 0) UngetChar();
    return static_cast<uint16_t>(value);
}

TREToken TREScanner::ScanClassItem() {
    uint16_t lo = GetChar();
    Code = lo;
    if (lo == 0) Fail(re_msg::NeedRightBracket());
    if (lo == ']') return tk_RBra;
    if (lo == '\\') lo = ReadEscape();
    Code = lo;

    const uint16_t d = GetChar();
    if (d == '-') {
        uint16_t hi = GetChar();
        if (hi == 0) Fail(re_msg::NeedRightBracket());
        // For "[a-]" both ungets move back over ']' and '-'. The next item then reads '-' as a
        // char, and ']' closes the class.
        if (hi == ']') {
            // A '-' just before the closing bracket is a literal.
            UngetChar();
            UngetChar();
            return tk_Char;
        }
        if (hi == '\\') hi = ReadEscape();
        // Both bounds are compared after escapes are decoded, so "\x41-@" fails.
        if (hi < lo) Fail(re_msg::BadRange());
        CodeHigh = hi;
        return tk_Range;
    }
    if (d == 0) Fail(re_msg::NeedRightBracket());
    // The character after the item starts the next item, so it is put back.
    UngetChar();
    return tk_Char;
}
