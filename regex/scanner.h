// TREScanner: cuts a CP932 pattern into tokens, one at a time.
//
// A double-byte character is always one unit: its second byte is never read as a metacharacter.
// Every malformed construct raises ERegExpParser with the scanner's Position at that moment.
#pragma once

#include <cstdint>
#include <string>

#include "sjis/error.h"

// Raised for a malformed pattern: a CP932 message and the 1-based byte position where it was found.
class ERegExpParser : public EVelkError {
public:
    ERegExpParser(const std::string& cp932Message, uint16_t errorPos)
        : EVelkError(cp932Message), ErrorPos(errorPos) {}
    uint16_t ErrorPos;
};

enum TREToken : uint8_t {
    tk_Char = 0,
    tk_Range = 1,
    tk_Union = 2,
    tk_LPar = 3,
    tk_RPar = 4,
    tk_Star = 5,
    tk_Plus = 6,
    tk_QMark = 7,
    tk_LBra = 8,
    tk_NegLBra = 9,
    tk_RBra = 10,
    tk_Dot = 11,
    tk_LineHead = 12,
    tk_LineTail = 13,
    tk_End = 14,
};

class TREScanner {
public:
    TREScanner() = default;
    explicit TREScanner(std::string source) { SetSource(std::move(source)); }
    virtual ~TREScanner() = default;

    void SetSource(std::string source);
    TREToken GetToken();

    // Reads one character at Position (0 at the end); see the class comment.
    uint16_t GetChar();
    // Moves Position back to the first byte of the character before it.
    void UngetChar();

    const std::string& Source() const { return Source_; }

    int32_t Position = 1;
    TREToken Kind = tk_End;
    uint16_t Code = 0;
    uint16_t CodeHigh = 0;
    bool InClass = false;

protected:
    virtual TREToken ScanNormal();
    virtual TREToken ScanClassItem();

private:
    uint16_t ReadEscape();
    uint16_t ReadHex();
    uint16_t ReadOctal();
    [[noreturn]] void Fail(const std::string& message) const;

    std::string Source_;
};

// The messages of a malformed pattern, as CP932 text.
namespace re_msg {
const std::string& BadDoubleByte();
const std::string& NeedCharAfterBackslash();
const std::string& BadHex();
const std::string& BadOctal();
const std::string& NeedRightBracket();
const std::string& BadRange();
const std::string& ExtraCharacters();
const std::string& NeedRightParen();
const std::string& NeedCharOrLeftParen();
const std::string& BadCharClass();
const std::string& TooComplex();
const std::string& TreeFatal();
}  // namespace re_msg
