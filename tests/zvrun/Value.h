#pragma once
// The values of a run: typed as the model types them, with the conversions,
// operators and texts the interpreter needs. Arithmetic keeps PL/I's
// fixed-point digits exactly (a scaled integer) and floats as doubles.
#include <cstdint>
#include <stdexcept>
#include <string>

class CType;

namespace zvrun {

// Something the run does not model: the program is outside the subset.
struct Unsupported : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A place in the run's memory: block 0 is no block (NULL).
struct Address {
    std::uint32_t block = 0;
    std::uint32_t offset = 0;
    bool IsNull() const { return block == 0; }
    friend bool operator==(const Address&, const Address&) = default;
};

// The storage class of a scalar, with its attributes.
struct Scalar {
    enum Kind { Fixed, Float, Char, Bit, Pointer, Entry, Label, None };
    Kind kind = None;
    bool decimal = false;  // arithmetic
    int precision = 0;     // arithmetic
    int scale = 0;         // fixed
    int length = -1;       // strings: the (maximum) length; -1 not known
    bool varying = false;  // strings
    // Bytes one item takes in storage.
    std::size_t Size() const;
    bool IsString() const { return kind == Char || kind == Bit; }
    bool IsArithmetic() const { return kind == Fixed || kind == Float; }
};

// The scalar a model type describes; kind None for any other type.
Scalar ScalarOf(CType* type);

struct Value {
    Scalar::Kind kind = Scalar::None;
    __int128 fixed = 0;  // Fixed: the value times 10^scale
    int scale = 0;
    int precision = 0;   // arithmetic: the digits of its type (0: not known)
    double flt = 0;      // Float
    std::string text;    // Char: the characters; Bit: '0' and '1'
    Address address;     // Pointer
    std::uint32_t handle = 0;  // Entry, Label: the interpreter's number (0: none)

    static Value OfFixed(__int128 scaled, int scale = 0);
    static Value OfFloat(double value);
    static Value OfChar(std::string text);
    static Value OfBit(std::string bits);
    static Value OfBool(bool truth) { return OfBit(truth ? "1" : "0"); }
    static Value OfPointer(Address address);
    static Value OfHandle(Scalar::Kind kind, std::uint32_t handle);

    double AsDouble() const;
    long long AsInteger() const;  // truncated toward zero
    bool IsTrue() const;          // a bit string with a 1 (a number not 0)
};

// The value converted as an assignment to `target` converts it (strings
// padded or cut to a known length, fixed values cut to their digits).
Value Convert(const Value& value, const Scalar& target);

// Operators of the model's binary and unary operation codes.
// `result` is the operation's type: a fixed quotient is computed to its
// scale.
Value Binary(int operation, const Value& left, const Value& right, const Scalar& result);
Value Unary(int operation, const Value& operand);
// -1, 0, 1; strings padded as PL/I compares them.
int Compare(const Value& left, const Value& right);

// The value of a literal's text typed as the model typed it.
Value Literal(const std::u16string_view text, CType* type);

// The text list-directed output writes: numbers without padding (fixed
// values with their fraction's trailing zeros dropped), characters as they
// are, bits as 'bits'B.
std::string ListText(const Value& value);
// A number right-aligned in `width` with `digits` after the point (F format).
std::string FixedFormat(const Value& value, int width, int digits);

}  // namespace zvrun
