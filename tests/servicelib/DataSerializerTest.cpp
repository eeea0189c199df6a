// Saved objects: written into the project folder with a hash, read back only
// when every byte is as written; and the flow database's named lists.
#include "servicelib/DataSerializer.h"
#include "servicelib/GdfDB.h"

#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/StringPList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class DataSerializerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "zvsavedXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        saved_ = cfg->GetProjectPath();
        cfg->SetProjectPath(String(dir_.string()));
        ErrorTable->Reset();
    }
    void TearDown() override {
        cfg->SetProjectPath(saved_);
        std::filesystem::remove_all(dir_);
    }
    bool StoreNames(const char* file, std::initializer_list<const char*> names) {
        StringPList list;
        for (const char* name : names) list.Add(String(name));
        CDataSerializer serializer;
        serializer.Register(String("Deads"), &list);
        return serializer.Store(String(file));
    }
    std::string Bytes(const char* file) {
        std::ifstream in(dir_ / file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::filesystem::path dir_;
    String saved_;
};

TEST_F(DataSerializerTest, NamedObjectsComeBackAsWritten) {
    ASSERT_TRUE(StoreNames("lists/dead.list", {"P", "Q"}));
    CDataSerializer serializer;
    ASSERT_TRUE(serializer.Load(String("lists/dead.list"))) << serializer.Error();
    EXPECT_EQ(serializer.GetRestored(String("Other")), nullptr);
    std::unique_ptr<Persistent> root(serializer.GetRestored(String("Deads")));
    auto* names = dynamic_cast<StringPList*>(root.get());
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->Count(), 2);
    EXPECT_EQ((*names)[0].ToConstChar(), "P");
    EXPECT_EQ((*names)[1].ToConstChar(), "Q");
}

TEST_F(DataSerializerTest, EveryDamagedByteIsRefused) {
    ASSERT_TRUE(StoreNames("dead.list", {"PROGRAM_A"}));
    const std::string good = Bytes("dead.list");
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::string damaged = good;
        damaged[at] = char(damaged[at] ^ 0x20);
        std::ofstream(dir_ / "dead.list", std::ios::binary) << damaged;
        CDataSerializer serializer;
        EXPECT_FALSE(serializer.Load(String("dead.list"))) << "byte " << at;
    }
    std::ofstream(dir_ / "dead.list", std::ios::binary) << good.substr(0, good.size() - 1);
    CDataSerializer truncated;
    EXPECT_FALSE(truncated.Load(String("dead.list")));
}

TEST_F(DataSerializerTest, NamesStayInsideTheProjectFolder) {
    EXPECT_FALSE(StoreNames("../outside.list", {"P"}));
    EXPECT_FALSE(std::filesystem::exists(dir_.parent_path() / "outside.list"));
    CDataSerializer serializer;
    EXPECT_FALSE(serializer.Load(String("/etc/passwd")));
    EXPECT_FALSE(serializer.Load(String("missing.list")));
    EXPECT_EQ(RestoreTree(nullptr, String("missing.tree"), String("DefaultTree")), nullptr);
}

// What is written now is packed (version 2); a file of version 1 (the
// container as it stands, as older runs wrote every saved file) is still
// read.
TEST_F(DataSerializerTest, FilesOfBothVersionsAreRead) {
    ASSERT_TRUE(StoreNames("new.list", {"NEW"}));
    EXPECT_EQ(Bytes("new.list").substr(0, 8), std::string("ZVSV\2\0\0\0", 8));

    StringPList old;
    old.Add(String("OLD"));
    ObjectStore store(ObjectStore::Storing);
    store.PutRoot(String("Deads"), &old);
    const std::vector<std::uint8_t> framed = FrameSavedBody(store.Finish());
    std::ofstream(dir_ / "old.list", std::ios::binary).write(reinterpret_cast<const char*>(framed.data()),
                                                            std::streamsize(framed.size()));
    for (const char* file : {"new.list", "old.list"}) {
        CDataSerializer serializer;
        ASSERT_TRUE(serializer.Load(String(file))) << file << ": " << serializer.Error();
        std::unique_ptr<Persistent> root(serializer.GetRestored(String("Deads")));
        auto* names = dynamic_cast<StringPList*>(root.get());
        ASSERT_NE(names, nullptr) << file;
        EXPECT_EQ((*names)[0].ToConstChar(), file == std::string("new.list") ? "NEW" : "OLD");
    }
}

// A packed body whose hash is right but which does not unpack as a whole:
// cut, followed by more bytes, or unpacking to more than sixteen times the
// size a saved file may have.
TEST_F(DataSerializerTest, APackedBodyThatDoesNotUnpackWholeIsRefused) {
    ASSERT_TRUE(StoreNames("big.list", {std::string(100000, 'x').c_str()}));
    const std::string good = Bytes("big.list");
    const std::string body = good.substr(16);
    auto rewrite = [&](const std::string& newBody) {
        std::uint64_t hash = SavedBodyHash(reinterpret_cast<const std::uint8_t*>(newBody.data()), newBody.size());
        std::string file = good.substr(0, 8);
        for (int i = 0; i < 8; ++i) file += char(hash >> (8 * i));
        std::ofstream(dir_ / "big.list", std::ios::binary) << file + newBody;
    };
    struct Case {
        std::string body;
        int maxSourceSize;
        const char* error;
    } cases[] = {
        {body.substr(0, body.size() - 2), 0, "damaged"},
        {body + "more", 0, "damaged (data after its end)"},
        {body, 5000, "too large when unpacked"},
    };
    for (const Case& c : cases) {
        rewrite(c.body);
        if (c.maxSourceSize) cfg->SetMaxSourceSize(c.maxSourceSize);
        CDataSerializer serializer;
        EXPECT_FALSE(serializer.Load(String("big.list"))) << c.error;
        EXPECT_EQ(serializer.Error().rfind(c.error, 0), 0u) << serializer.Error();
        cfg->SetMaxSourceSize(KernelConfiguration::kDefaultMaxSourceSize);
    }
    rewrite(body);
    CDataSerializer serializer;
    EXPECT_TRUE(serializer.Load(String("big.list"))) << serializer.Error();
}

TEST(GdfDBTest, ListsAreWrittenWholeAndReadInOrder) {
    GdfDB::ResetCWLists();
    GdfDB::OpenCWList(String("Taken"));
    GdfDB::AddCWLRecord(String("1   :0000000A"));
    GdfDB::AddCWLRecord(String("1   :0000000B"));
    GdfDB::CloseCWList();
    String record;
    GdfDB::OpenCWList(String("Taken"));
    ASSERT_TRUE(GdfDB::GetCWLFirstRec(record));
    EXPECT_EQ(record.ToConstChar(), "1   :0000000A");
    ASSERT_TRUE(GdfDB::GetCWLNextRec(record));
    EXPECT_EQ(record.ToConstChar(), "1   :0000000B");
    EXPECT_FALSE(GdfDB::GetCWLNextRec(record));
    GdfDB::CloseCWList();
    // Written again, the list is replaced; an empty list opened anew exists.
    GdfDB::OpenCWList(String("Taken"));
    GdfDB::AddCWLRecord(String("2   :0000000C"));
    GdfDB::CloseCWList();
    GdfDB::OpenCWList(String("Empty"));
    GdfDB::CloseCWList();
    EXPECT_EQ(GdfDB::CWLists().at(String("Taken")).size(), 1u);
    EXPECT_TRUE(GdfDB::CWLists().at(String("Empty")).empty());
    GdfDB::OpenCWList(String("Missing"));
    EXPECT_FALSE(GdfDB::GetCWLFirstRec(record));
    GdfDB::CloseCWList();
    GdfDB::ResetCWLists();
}

}  // namespace
