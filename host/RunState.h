#pragma once
// Per-run state goes between sources and runs: each one's messages, files,
// entity records and cross-reference lists are its own.
#include "baselib/Erd.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "servicelib/Crossweb.h"

inline void ResetRunState() {
    ErrorTable->Reset();
    FileTable->Reset();
    Erd->Reset();
    crossweb::Crossweb.Reset();
}
