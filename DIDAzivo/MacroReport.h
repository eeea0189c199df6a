#pragma once
// Reports a message of the macro preprocessor at a position of the text it reads.
#include "VAZ/Common/Lex.h"
#include "baselib/ErrorTable.h"

template <class... A>
void Report(const Pos& at, int number, const A&... args) {
    ErrorTable->Error(at.ToFC(), number, args...);
}
