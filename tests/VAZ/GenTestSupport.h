/*
 * Gives a test a fresh temporary folder as its project path and starts it with an empty error
 * table. The constructor saves the path, the dump flag and the PL/I settings before changing
 * anything; the destructor puts them back and then deletes the folder, so a test may change them
 * freely while the object lives.
 */
#pragma once
// Shared by the regeneration tests: a temporary project folder with the
// generation settings put back afterwards, and file reading.
#include "VAZ/Common/PLIConfiguration.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class GenProjectFolder {
public:
    GenProjectFolder() {
        // mkdtemp overwrites the six X in place, so the pattern must be a writable string.
        std::string pattern = ::testing::TempDir() + "zvgenXXXXXX";
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary folder";
        dir = pattern;
        savedPath_ = cfg->GetProjectPath();
        savedDump_ = cfg->GetDump();
        saved_ = *PLICfg;
        cfg->SetProjectPath(String(dir.string()));
        ErrorTable->Reset();
    }
    ~GenProjectFolder() {
        cfg->SetProjectPath(savedPath_);
        cfg->SetDump(savedDump_);
        *PLICfg = saved_;
        // With an error code, remove_all reports failure without throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    GenProjectFolder(const GenProjectFolder&) = delete;
    GenProjectFolder& operator=(const GenProjectFolder&) = delete;

    std::string Read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

    std::filesystem::path dir;

private:
    String savedPath_;
    bool savedDump_ = false;
    PLIConfiguration saved_;
};
