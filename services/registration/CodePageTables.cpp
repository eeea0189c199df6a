// The shipped code-page tables, generated at build time (gen/CodePageTablesMain.cpp).
#include "services/registration/CodePage.h"

namespace {
#include "CodePageTables.inc"
}  // namespace

const std::vector<BuiltInCodePage>& BuiltInCodePages() { return kGeneratedPages; }
