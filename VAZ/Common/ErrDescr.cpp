/*
 * Sends parser messages to the shared error table and formats text, narrowing the wide format
 * first; a null format gives an empty string.
 */
#include "VAZ/Common/ErrDescr.h"

#include <new>
#include <string>

void ErrDescr::Report(const FileCoordinate& at, MessageArgs args) {
    ErrorTable->vError(at, int(num_), std::move(args));
}

ErrDescr* FatalErr() { return new (std::nothrow) ErrDescr(synmFatal); }

String vformat(const char16_t* fmt, const FormatArg* args, std::size_t count) {
    if (!fmt) return String();
    const std::string narrow = String(fmt).ToConstChar();
    return FormatArgs(narrow.c_str(), args, count);
}
