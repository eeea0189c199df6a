#include "VAZ/DeclareAttributes/Int256.h"

#include "baselib/Check.h"

_int256_::_int256_(int zero) {
    // The path and line are the ones the other libraries' reports name.
    if (zero != 0 && !DoDebug()) _Zv_ASSERT("Common\\i256", 41);
}
