#include "sqllib/SQLConfiguration.h"

#include <new>

SQLConfiguration* SQLCfg = nullptr;

SQLConfiguration::SQLConfiguration() : Configuration(String("SQL")) {}

SQLConfiguration::~SQLConfiguration() = default;

void CreateSQLCfg() {
    if (SQLCfg) return;
    SQLCfg = new (std::nothrow) SQLConfiguration();
    cfg->RegisterCfg(SQLCfg);
}

namespace {
// The library's load: the host languages that link this library look the
// "SQL" configuration up in their own load, which runs after this one.
__attribute__((constructor)) void LoadSQLLib() { CreateSQLCfg(); }
}  // namespace
