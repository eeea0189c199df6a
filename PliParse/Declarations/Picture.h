#pragma once
// PICTURE iterations: the scan that validates a picture text and counts
// its character positions and digit positions, and the CpliPicture type node
// that carries both views of a pictured value (its character string and, for
// a numeric picture, its REAL FIXED DECIMAL arithmetic).
#include "PliParse/Export.h"
#include "baselib/FileCoordinate.h"
#include "baselib/String.h"


class CpliPicture;
class CpliArithmetic;
class CpliString;
class CTypeTable;

// The symbol classes of picture characters; the order is the look-up order.
enum PictureSymbol : int {
    psA, psX, ps9, psV, psZ, psAsterisk, psPoint, psComma, psSlash, psB,
    psI, psT, psR, psF, psY, psE, psK, psCurrency, psS, psPlus, psMinus, psCR, psDB,
    psInvalid,  // no valid symbol at the position
    psEnd,      // the end of the picture
};

// Picture texts longer than this (delimiting quotes included) are refused.
constexpr int kMaxPictureText = 2048;

// One scan of one picture text (upper-cased, without its quotes). The
// constructor scans the whole text; a fault ends the scan and is reported
// once (message 5820 at `at`), and the counts keep what the scan reached.
class PLIPARSE_API PictureScanner {
public:
    PictureScanner(const String& text, const FileCoordinate& at);

    // Null for a character picture; else REAL FIXED DECIMAL(digits, scale),
    // the scale counting the digits after V.
    CpliArithmetic* MakeArithmeticType() const;
    // CHARACTER(length) registered in `table` for its length.
    CpliString* MakeStringType(CTypeTable* table) const;

    bool IsNumeric() const { return kind_ == 1; }
    bool Failed() const { return failed_; }
    int Digits() const { return digits_; }
    int Length() const { return length_; }
    int VPosition() const { return vPosition_; }  // -1 without V
    int Scale() const { return vPosition_ < 0 ? 0 : digits_ - vPosition_; }
    int ExponentDigits() const { return exponentDigits_; }
    int ScaleFactor() const { return scaleFactor_; }

private:
    struct Fault {};  // ends the scan

    bool AtEnd() const { return position_ >= text_.len(); }
    char16_t NextChar() { return text_[position_++]; }
    PictureSymbol ReadSymbol();
    int ReadFactor();
    PictureSymbol NextSymbol();
    void PushBackSymbol() { ++repeat_; }

    void Parse();
    void ParseField();
    void ParseCharacterField();
    void ParseNumericField();
    void ParseExponent();
    void Count(PictureSymbol s, int state, PictureSymbol& zeroSuppression, PictureSymbol& sign);

    String text_;
    String currency_;
    FileCoordinate at_;
    int position_ = 0;
    int repeat_ = 0;
    PictureSymbol current_ = psEnd;
    int vPosition_ = -1;
    int digits_ = 0;
    int length_ = 0;
    int exponentDigits_ = 0;
    int scaleFactor_ = 0;
    int kind_ = 1;
    bool failed_ = false;
};

// The type node of a PICTURE attribute: `text` is the string literal as
// written, quotes included; `at` is the PICTURE keyword's coordinate. Both
// types are registered in the current program's type table. The caller sets
// the node's keyword field.
PLIPARSE_API CpliPicture* MakePicture(const String& text, const FileCoordinate& at);
