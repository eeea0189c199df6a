#pragma once
// Errors of the parser and the preprocessor, and text formatting helpers.
//
// ErrDescr reports its message to the error table when it is made; it is then
// thrown by pointer (`throw new ErrDescr(...)`) and the handler, which owns
// it, needs only the number.
#include "VAZ/Common/Export.h"
#include "VAZ/Common/Lex.h"
#include "baselib/ErrorTable.h"
#include "baselib/Format.h"
#include "baselib/String.h"

#include <string>
#include <vector>

// Message numbers of the language module (numbers come from the callers).
enum SYNM : int {
    synmFatal = 5637,           // out of memory / cannot go on
    synmLookaheadFull = 5638,   // the macro lexer's look-ahead is full
};

class VAZ_API ErrDescr {
public:
    // Reports message n without a position.
    template <class... A>
    explicit ErrDescr(int n, const A&... args) : num_(SYNM(n)) {
        Report(FileCoordinate(), MessageArgs{String(MessageArg(args))...});
    }
    // Reports message n at p (converted with Pos::operator FileCoordinate).
    template <class... A>
    ErrDescr(const Pos& p, int n, const A&... args) : num_(SYNM(n)) {
        Report(FileCoordinate(p), MessageArgs{String(MessageArg(args))...});
    }
    // Reports message n at a zero-based coordinate, as the error table keeps them.
    template <class... A>
    ErrDescr(const FileCoordinate& at, int n, const A&... args) : num_(SYNM(n)) {
        Report(at, MessageArgs{String(MessageArg(args))...});
    }
    // Copies report nothing.
    ErrDescr(const ErrDescr&) = default;
    ErrDescr& operator=(const ErrDescr&) = default;

    SYNM GetNumber() const { return num_; }

private:
    void Report(const FileCoordinate& at, MessageArgs args);
    SYNM num_;
};

// A new descriptor for message 5637 (reported at once); null, with nothing
// reported, when even that allocation fails.
VAZ_API ErrDescr* FatalErr();

// Formats with the printf-like conversions of the base library's Format
// (%d, %u, %s, %c, ... with flags, width and precision); the result has any
// length. The format is a literal of the code, never data.
VAZ_API String vformat(const char16_t* fmt, const FormatArg* args, std::size_t count);
template <class... A>
String format(const char16_t* fmt, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
        return vformat(fmt, nullptr, 0);
    } else {
        const FormatArg list[] = {format_detail::MakeFormatArg(args)...};
        return vformat(fmt, list, sizeof...(A));
    }
}

// An argument vector of wide texts in the order given (the texts are not
// copied; the vector owns only the pointers).
template <class... T>
std::vector<const char16_t*> MakeArgs(const T*... texts) {
    return std::vector<const char16_t*>{static_cast<const char16_t*>(texts)...};
}
