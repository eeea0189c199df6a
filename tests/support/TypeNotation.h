/*
 * Turns a type notation into a node tree by recursive descent, and turns such a tree back into
 * text. Reading starts at ParseTypeNotation, whose Reader moves one cursor through its own copy of
 * the text; Read looks at the next character or word and hands over to the reader for that form,
 * which calls Read again for nested types. Component types and array bounds are registered in the
 * caller's type table and held as TypeRef, while the outermost type is returned without being
 * registered here. TypeNotation walks the same links the other way, and writes "*" for a bound
 * that holds no CpliInt.
 */
#pragma once
// A small notation for PL/I types in tests, read into type nodes and written
// back, so that typing tests can state their types as PL/I programmers do:
//
//   FIXED BIN(15)   COMPLEX FIXED DEC(7,2)   FLOAT DEC(6)   REAL FLOAT BIN(21)
//   CHAR(10)   CHAR(*)   BIT(1) VARYING   GRAPHIC(4) VARYINGZ   WCHAR(2)
//   PIC FIXED DEC(5,2) (a numeric picture)   PIC CHAR(3) (a character picture)
//   POINTER   OFFSET   AREA   AREA(100)   FILE   ENTRY   EVENT   TASK   LABEL
//   BUILTIN   ANY   ERROR   DATE(CHAR(6))
//   (10) FIXED BIN(31)   (1:3,0:*) CHAR(2)      arrays: bounds before the item
//   STRUCT(FIXED BIN(15), CHAR(2))              a structure of member types
//
// Arithmetic attributes may come in any order; FIXED, DEC and REAL are the
// defaults. Written back, a type takes the canonical form: "FIXED DEC(7,2)",
// "COMPLEX FLOAT BIN(21)", "CHAR(10) VARYING", "(1:10) FIXED BIN(31)"; a
// lower bound of 1 is written only with an upper bound of its own
// ("(10)" is "(1:10)").
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Node.h"

#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

namespace type_notation {

// One Reader serves one parse, because the cursor is never set back to the start. Each Read method
// consumes exactly its own form and leaves the cursor just behind it, which is what lets the forms
// nest.
class Reader {
public:
    Reader(const std::string& text, CTypeTable* table) : text_(text), table_(table) {}

    // The check for leftover text catches what the inner readers decline to consume: in "CHAR(3)
    // FOO" the string reader stops before FOO, and the error is raised here. Trailing blanks are
    // accepted.
    CpliType* ReadAll() {
        CpliType* type = Read();
        Skip();
        if (pos_ != text_.size()) Fail("unexpected text");
        return type;
    }

private:
    // Being noreturn lets callers use it as the last branch without returning a value. The
    // position in the message is the cursor at the time of failure, counted from 0.
    [[noreturn]] void Fail(const char* what) const {
        throw std::invalid_argument(std::string("type notation: ") + what + " at " + std::to_string(pos_) + " in '" +
                                    text_ + "'");
    }
    void Skip() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }
    // Leaves the cursor behind any blanks even when the answer is false; only the character itself
    // stays unread.
    bool Peek(char c) {
        Skip();
        return pos_ < text_.size() && text_[pos_] == c;
    }
    bool Take(char c) {
        if (!Peek(c)) return false;
        ++pos_;
        return true;
    }
    void Expect(char c) {
        if (!Take(c)) Fail("missing punctuation");
    }
    // Gives an empty string, not an error, when the next character cannot belong to a word, so
    // callers detect the end of the words by comparison. Only the returned copy is put in upper
    // case; text_ keeps its spelling, which the picture reader relies on.
    std::string Word() {
        Skip();
        std::size_t start = pos_;
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
        while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            ++pos_;
        std::string word = text_.substr(start, pos_ - start);
        for (char& c : word) c = char(std::toupper(static_cast<unsigned char>(c)));
        return word;
    }
    std::string PeekWord() {
        const std::size_t saved = pos_;
        std::string word = Word();
        // Restores the blanks as well as the word, so the reader chosen by this look starts from
        // the same place.
        pos_ = saved;
        return word;
    }
    // An integer; '*' gives `star`.
    int Number(int star, bool* isStar = nullptr) {
        Skip();
        if (Take('*')) {
            if (isStar) *isStar = true;
            return star;
        }
        bool negative = Take('-');
        std::size_t start = pos_;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        // Also rejects a lone minus sign, since the digits are counted from behind it.
        if (start == pos_) Fail("number expected");
        const int value = std::stoi(text_.substr(start, pos_ - start));
        return negative ? -value : value;
    }

    TypeRef Register(CType* type) { return table_->Register(type); }
    TypeRef IntRef(int value) { return Register(new CpliInt(value)); }

    CpliType* Read() {
        // Must come before the word is looked at: a parenthesis is no part of a word and would
        // give an empty one.
        if (Peek('(')) return ReadArray();
        const std::string word = PeekWord();
        if (word == "CHAR" || word == "CHARACTER" || word == "BIT" || word == "GRAPHIC" || word == "WCHAR")
            return ReadString();
        if (word == "PIC" || word == "PICTURE") return ReadPicture();
        if (word == "STRUCT") return ReadStructure();
        if (word == "DATE") {
            Word();
            auto* date = new CpliDate();
            Expect('(');
            date->Type = Register(Read());
            Expect(')');
            return date;
        }
        // A null result means that nothing was consumed, so the arithmetic reader still finds its
        // first attribute in place. It is the last resort and reports any word that no reader
        // knows.
        if (CpliType* simple = ReadSimple(word)) return simple;
        return ReadArithmetic();
    }

    CpliType* ReadSimple(const std::string& word) {
        CpliType* type = nullptr;
        if (word == "POINTER" || word == "PTR") type = new CpliPointer();
        else if (word == "OFFSET") type = new CpliOffset();
        else if (word == "FILE") type = new CpliFile();
        else if (word == "ENTRY") type = new CpliEntryType();
        else if (word == "EVENT") type = new CpliEvent();
        else if (word == "TASK") type = new CpliTask();
        else if (word == "LABEL") type = new CpliLabelType();
        else if (word == "BUILTIN") type = new CpliBuiltin();
        else if (word == "ANY") type = new CpliAnyType();
        else if (word == "ERROR") type = new CpliErrorType();
        else if (word == "AREA") type = new CpliArea();
        if (!type) return nullptr;
        // The word is consumed only once it is known to name a simple type; until then the cursor
        // must stay for the caller.
        Word();
        if (word == "AREA" && Take('(')) {
            auto* area = NodeAs<CpliArea>(type);
            const int size = Number(0);
            area->Size = IntRef(size);
            // The size is kept twice, as a registered CpliInt in Size and as a plain number
            // through SetSize. Only Size is consulted when the type is written back.
            area->SetSize(unsigned(size));
            Expect(')');
        }
        return type;
    }

    CpliType* ReadArithmetic() {
        // These start values are the defaults, and a later attribute overrides an earlier one of
        // the same pair. "BIN" alone therefore gives FIXED BIN(15), and "COMPLEX" alone gives
        // COMPLEX FIXED DEC(5).
        bool decimal = true, fixed = true, real = true, any = false;
        for (;;) {
            const std::string word = PeekWord();
            if (word == "FIXED") fixed = true;
            else if (word == "FLOAT") fixed = false;
            else if (word == "DEC" || word == "DECIMAL") decimal = true;
            else if (word == "BIN" || word == "BINARY") decimal = false;
            else if (word == "REAL") real = true;
            else if (word == "COMPLEX" || word == "CPLX") real = false;
            else break;
            Word();
            any = true;
        }
        // Without this check an unknown or empty word would silently become FIXED DEC(5).
        if (!any) Fail("unknown type");
        // The default precision depends on both base and scale mode, so it can be chosen only
        // after all attributes are read: 5 for FIXED DEC, 6 for FLOAT DEC, 15 for FIXED BIN and 21
        // for FLOAT BIN.
        int precision = decimal ? (fixed ? 5 : 6) : (fixed ? 15 : 21), scale = 0;
        if (Take('(')) {
            precision = Number(0);
            if (Take(',')) scale = Number(0);
            Expect(')');
        }
        // The scale reaches only the FIXED types. The factories take no mode, so real is set on
        // the finished node.
        CpliArithmetic* type = decimal ? (fixed ? CpliArithmetic::CpliDecFixed(unsigned(precision), scale)
                                                : CpliArithmetic::CpliDecFloat(unsigned(precision)))
                                       : (fixed ? CpliArithmetic::CpliBinFixed(unsigned(precision), scale)
                                                : CpliArithmetic::CpliBinFloat(unsigned(precision)));
        type->real = real;
        return type;
    }

    CpliType* ReadString() {
        const std::string word = Word();
        // A negative length selects the factory without a length, so "CHAR" and "CHAR(*)" build
        // the same type.
        int length = -1;
        if (Take('(')) {
            bool star = false;
            length = Number(-1, &star);
            Expect(')');
        }
        CpliString* type = nullptr;
        if (word == "BIT") type = length < 0 ? CpliString::CpliBit(table_) : CpliString::CpliBit(length, table_);
        else if (word == "GRAPHIC")
            type = length < 0 ? CpliString::CpliGraph(table_) : CpliString::CpliGraph(length, table_);
        else if (word == "WCHAR")
            type = length < 0 ? CpliString::CpliWchar(table_) : CpliString::CpliWchar(length, table_);
        else type = length < 0 ? CpliString::CpliChar(table_) : CpliString::CpliChar(length, table_);
        // Only looked at first, because the next word may be no varying attribute at all; it is
        // then left for the caller to accept or reject.
        const std::string varying = PeekWord();
        if (varying == "VARYING" || varying == "VAR") type->varying = CpliString::VARYING;
        else if (varying == "VARYINGZ" || varying == "VARZ") type->varying = CpliString::VARYINGZ;
        else if (varying == "NONVARYING") type->varying = CpliString::NONVARYING;
        else return type;
        Word();
        return type;
    }

    CpliType* ReadPicture() {
        Word();
        auto* picture = new CpliPicture();
        // Taken behind the word PIC and before the inner type is read, so that Repr is the exact
        // source slice, with its blanks and letter case. Two spellings of one type thus give
        // different Repr texts.
        const std::size_t start = pos_;
        CpliType* inner = Read();
        // Pictures are told apart by their text: the notation of the type.
        picture->Repr = String(text_.substr(start, pos_ - start));
        // Exactly one of the two references is set, and the writer finds the inner type by testing
        // ArithmeticType first.
        if (NodeIf<CpliArithmetic>(inner)) picture->ArithmeticType = Register(inner);
        else if (NodeIf<CpliString>(inner)) picture->StringType = Register(inner);
        else Fail("a picture is arithmetic or CHARACTER");
        return picture;
    }

    CpliType* ReadStructure() {
        Word();
        auto* structure = new CpliStructure();
        Expect('(');
        // "STRUCT()" is accepted and gives a structure without fields. Commas inside a member, as
        // in DEC(7,2), are consumed by that member's reader, so those seen by the loop separate
        // members.
        if (!Take(')')) {
            do structure->Fields->AddToTail(Register(Read()));
            while (Take(','));
            Expect(')');
        }
        return structure;
    }

    CpliType* ReadArray() {
        Expect('(');
        auto* array = new CpliArray();
        do {
            auto* dim = new CpliDim();
            bool star = false;
            const int first = Number(0, &star);
            // A single number is first taken as the upper bound over a lower bound of 1. If a
            // colon follows, the same number becomes the lower bound: "(10)" gives 1 and 10,
            // "(0:*)" gives 0 and an empty reference.
            TypeRef lower = IntRef(1), upper = star ? TypeRef() : IntRef(first);
            if (Take(':')) {
                lower = star ? TypeRef() : IntRef(first);
                bool upperStar = false;
                const int second = Number(0, &upperStar);
                upper = upperStar ? TypeRef() : IntRef(second);
            }
            dim->Lower = lower;
            dim->Upper = upper;
            array->Dims->AddToTail(Register(dim));
        } while (Take(','));
        Expect(')');
        // The item is read after all bounds and may itself begin with bounds, which makes an array
        // of arrays.
        array->Item = Register(Read());
        return array;
    }

    // A copy, so the Reader does not depend on how long the caller's string lives.
    std::string text_;
    std::size_t pos_ = 0;
    CTypeTable* table_;
};

inline std::string Bound(const TypeRef& ref) {
    auto* value = NodeIf<CpliInt>(ref.Get());
    return value ? std::to_string(value->Int) : "*";
}

inline std::string Length(const TypeRef& ref) {
    auto* value = NodeIf<CpliInt>(ref.Get());
    return value ? "(" + std::to_string(value->Int) + ")" : "(*)";
}

}  // namespace type_notation

// The type the notation describes; strings and bounds are registered in
// `table`. Throws std::invalid_argument on a malformed notation.
inline CpliType* ParseTypeNotation(const std::string& text, CTypeTable* table) {
    return type_notation::Reader(text, table).ReadAll();
}

// The canonical notation of a type; "?" for a node of no known type class.
inline std::string TypeNotation(CType* type) {
    using namespace type_notation;
    if (!type) return "null";
    if (auto* a = NodeIf<CpliArithmetic>(type)) {
        // REAL is left out as the default, but precision is always written: "FIXED" comes back as
        // "FIXED DEC(5)". A scale appears only for FIXED and only if nonzero, so "FIXED DEC(7,0)"
        // becomes "FIXED DEC(7)".
        std::string text = a->real ? "" : "COMPLEX ";
        text += a->fixed ? "FIXED " : "FLOAT ";
        text += a->decimal ? "DEC(" : "BIN(";
        text += std::to_string(a->precision);
        if (a->fixed && int(a->scale) != 0) text += "," + std::to_string(int(a->scale));
        return text + ")";
    }
    if (auto* s = NodeIf<CpliString>(type)) {
        // Indexed by the string's kind, so the order must follow the values 0 to 3 of that field.
        static const char* const kinds[] = {"CHAR", "BIT", "GRAPHIC", "WCHAR"};
        std::string text = s->kind >= 0 && s->kind <= 3 ? kinds[s->kind] : "?";
        text += Length(s->Size);
        if (s->varying == CpliString::VARYING) text += " VARYING";
        else if (s->varying == CpliString::VARYINGZ) text += " VARYINGZ";
        return text;
    }
    if (auto* p = NodeIf<CpliPicture>(type))
        return "PIC " + TypeNotation(p->ArithmeticType.Get() ? p->ArithmeticType.Get() : p->StringType.Get());
    if (auto* array = NodeIf<CpliArray>(type)) {
        std::string text = "(";
        bool first = true;
        for (TypeRefPEntry* e = array->Dims->First(); e; e = e->next) {
            auto* dim = NodeIf<CpliDim>(e->GetItem().Get());
            if (!first) text += ",";
            first = false;
            if (!dim) {
                text += "?";
                continue;
            }
            const std::string lower = Bound(dim->Lower);
            // A lower bound of 1 is dropped, so "(1:3,0:*)" is written as "(3,0:*)".
            text += lower == "1" ? Bound(dim->Upper) : lower + ":" + Bound(dim->Upper);
        }
        return text + ") " + TypeNotation(array->Item.Get());
    }
    if (auto* structure = NodeIf<CpliStructure>(type)) {
        std::string text = "STRUCT(";
        bool first = true;
        for (TypeRefPEntry* e = structure->Fields->First(); e; e = e->next) {
            if (!first) text += ", ";
            first = false;
            text += TypeNotation(e->GetItem().Get());
        }
        return text + ")";
    }
    if (auto* date = NodeIf<CpliDate>(type)) return "DATE(" + TypeNotation(date->Type.Get()) + ")";
    // Areas stay out of the table below because their name may carry a size.
    if (auto* area = NodeIf<CpliArea>(type)) return area->Size.Get() ? "AREA" + Length(area->Size) : "AREA";
    const struct {
        int mark;
        const char* name;
    } simple[] = {
        {CpliPointer::ClassMark(), "POINTER"}, {CpliOffset::ClassMark(), "OFFSET"},
        {CpliFile::ClassMark(), "FILE"},       {CpliEntryType::ClassMark(), "ENTRY"},
        {CpliEvent::ClassMark(), "EVENT"},     {CpliTask::ClassMark(), "TASK"},
        {CpliLabelType::ClassMark(), "LABEL"}, {CpliBuiltin::ClassMark(), "BUILTIN"},
        {CpliAnyType::ClassMark(), "ANY"},     {CpliErrorType::ClassMark(), "ERROR"},
    };
    // The first mark that matches decides, so a class derived from another in the table would have
    // to stand before it.
    for (const auto& s : simple)
        if (type->IsKindOf(s.mark)) return s.name;
    return "?";
}
