#pragma once
// Messages of the declaration code. They belong in the statement parser's
// current diagnostic scope, so the parser installs its reporter; until one is
// installed they go straight to the error table. A null position means "no
// message" everywhere in the declaration code.
#include "PliParse/Export.h"
#include "VAZ/Common/Lex.h"
#include "baselib/ErrorTable.h"

using DeclarationReporter = void (*)(const Pos& at, int number, const MessageArgs& args);

// Installs `reporter` (null restores the error table) and returns the one
// that was in force.
PLIPARSE_API DeclarationReporter SetDeclarationReporter(DeclarationReporter reporter);

PLIPARSE_API void vDeclarationError(const Pos& at, int number, const MessageArgs& args);

template <class... A>
void DeclarationError(const Pos* at, int number, const A&... args) {
    if (at) vDeclarationError(*at, number, MessageArgs{String(MessageArg(args))...});
}
