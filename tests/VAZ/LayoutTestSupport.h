#pragma once
// Shared pieces of the layout-model tests: class registration (the library's
// load routine does it in the product), store-and-restore, temporary project
// folders and small token builders.
#include "VAZ/Common/Lex.h"
#include "VAZ/Layout/SourceItem.h"
#include "VAZ/Layout/TextLayout.h"
#include "baselib/Configuration.h"
#include "baselib/Files.h"
#include "baselib/ObjectStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace layout_test {

inline void RegisterLayoutClasses() {
    struct Registration {
        int* tag;
        SerialInfo info;
    };
    static const Registration kClasses[] = {
        {&FileLayout::SerialTag, {"FileLayout", CreateFileLayout, 0, 0}},
        {&Layout::SerialTag, {"Layout", CreateLayout, 0, 0}},
        {&TextEntry::SerialTag, {"TextEntry", CreateTextEntry, 0, 0}},
        {&TextLayout::SerialTag, {"TextLayout", CreateTextLayout, 0, 0}},
        {&ItemDescr::SerialTag, {"ItemDescr", CreateItemDescr, 0, 0}},
        {&IncludeDescr::SerialTag, {"IncludeDescr", CreateIncludeDescr, 0, 0}},
        {&SourceItem::SerialTag, {"SourceItem", CreateSourceItem, 0, 0}},
        {&SourcePoolItem::SerialTag, {"SourcePoolItem", CreateSourcePoolItem, 0, 0}},
        {&SourcePool::SerialTag, {"SourcePool", CreateSourcePool, 0, 0}},
    };
    for (const Registration& r : kClasses) {
        if (*r.tag == 0) *r.tag = RegisterPersistent("VAZ.dll", r.info);
    }
}

inline std::vector<std::uint8_t> Store(Persistent& root, ObjectStore::Wire wire = ObjectStore::Wire::Fixed) {
    ObjectStore out(ObjectStore::Storing, wire);
    out.PutRoot("root", &root);
    return out.Finish();
}

// The restored root (owned by the caller), or null when the container is
// rejected.
template <class T>
std::unique_ptr<T> Restore(const std::vector<std::uint8_t>& bytes) {
    ObjectStore in(ObjectStore::Restoring);
    if (!in.Load(bytes)) return nullptr;
    return std::unique_ptr<T>(in.GetRootAs<T>("root"));
}

// Why a container is rejected (empty when it loads).
inline std::string LoadError(const std::vector<std::uint8_t>& bytes) {
    ObjectStore in(ObjectStore::Restoring);
    if (in.Load(bytes)) {
        for (const String& name : in.RootNames()) delete in.GetRoot(name);
        return {};
    }
    return in.Error();
}

template <class T>
std::unique_ptr<T> RoundTrip(T& root) {
    return Restore<T>(Store(root));
}

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A temporary project folder, with the kernel configuration's project path
// and dump switch put back afterwards.
class ProjectFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "zvlayoutXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        savedPath = cfg->GetProjectPath();
        savedDump = cfg->GetDump();
        cfg->SetProjectPath(String(dir.string()));
        RegisterLayoutClasses();
    }
    void TearDown() override {
        cfg->SetProjectPath(savedPath);
        cfg->SetDump(savedDump);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Everything `write` prints into a file of the folder.
    template <class F>
    std::string Capture(F&& write) {
        const auto path = dir / "capture.txt";
        {
            TextFile file;
            EXPECT_TRUE(file.OpenAbs(path.string(), "w"));
            write(file);
        }
        return ReadAll(path);
    }

    std::filesystem::path dir;
    String savedPath;
    bool savedDump = false;
};

inline lex Token(lextype kind, const char* text, int file, unsigned line, unsigned column) {
    const Pos start(file, Coord(0, line, column, 0));
    const Pos stop(file, Coord(0, line, column + unsigned(std::string(text).size()) - 1, 0));
    return lex(kind, String(text), start, stop);
}

}  // namespace layout_test
