// Saved objects: written into the project folder with a hash, read back only
// when every byte is as written; and the flow database's named lists.
#include "servicelib/DataSerializer.h"
#include "servicelib/GdfDB.h"

#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/StringPList.h"

#include "support/MemoryBudget.h"
#include "support/ZstdFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

using zv_test::ZstdFrame;

std::string LittleEndian(std::uint64_t value) {
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes += char(value >> (8 * i));
    return bytes;
}

// A saved file of version 2 (the packed body behind its hash) and of version
// 3 (the same with the size it unpacks to, which the hash covers after the
// body).
std::string Version2File(const std::string& body) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.data());
    return std::string("ZVSV\2\0\0\0", 8) + LittleEndian(SavedBodyHash(bytes, body.size())) + body;
}
std::string Version3File(const std::string& body, std::uint64_t size) {
    const std::string hashed = body + LittleEndian(size);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(hashed.data());
    return std::string("ZVSV\3\0\0\0", 8) + LittleEndian(SavedBodyHash(bytes, hashed.size())) +
           LittleEndian(size) + body;
}
constexpr std::size_t kVersion3Header = 24;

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

// A reader's check is asked about the bytes it then decodes, from its one
// read: a model another run renames into place after the check is not
// decoded under the identity the check passed.
TEST_F(DataSerializerTest, TheBytesCheckedAreTheBytesDecoded) {
    ASSERT_TRUE(StoreNames("Models/A.tree", {"CHECKED"}));
    ASSERT_TRUE(StoreNames("Models/next.tree", {"RENAMED_IN"}));
    const std::string checked = Bytes("Models/A.tree");
    const ModelCheck check = [&](const String&, std::optional<std::string_view> bytes) -> std::string {
        std::error_code renamed;  // once: the second load finds the other run's model in place
        std::filesystem::rename(dir_ / "Models/next.tree", dir_ / "Models/A.tree", renamed);
        return bytes == checked ? "" : "not the model checked";
    };
    CDataSerializer serializer;
    ASSERT_TRUE(serializer.Load(String("Models/A.tree"), check)) << serializer.Error();
    std::unique_ptr<Persistent> root(serializer.GetRestored(String("Deads")));
    auto* names = dynamic_cast<StringPList*>(root.get());
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->Count(), 1);
    EXPECT_EQ((*names)[0].ToConstChar(), "CHECKED");
    // A refusal is the load's error.
    CDataSerializer refused;
    EXPECT_FALSE(refused.Load(String("Models/A.tree"), check));
    EXPECT_EQ(refused.Error(), "not the model checked");
}

TEST_F(DataSerializerTest, NamesStayInsideTheProjectFolder) {
    EXPECT_FALSE(StoreNames("../outside.list", {"P"}));
    EXPECT_FALSE(std::filesystem::exists(dir_.parent_path() / "outside.list"));
    CDataSerializer serializer;
    EXPECT_FALSE(serializer.Load(String("/etc/passwd")));
    EXPECT_FALSE(serializer.Load(String("missing.list")));
    EXPECT_EQ(RestoreTree(nullptr, String("missing.tree"), String("DefaultTree")), nullptr);
}

// What is written now is packed with its size (version 3); a file of
// version 2 (packed without it) and of version 1 (the container as it
// stands, as older runs wrote every saved file) is still read.
TEST_F(DataSerializerTest, FilesOfEveryVersionAreRead) {
    ASSERT_TRUE(StoreNames("new.list", {"NEW"}));
    const std::string written = Bytes("new.list");
    EXPECT_EQ(written.substr(0, 8), std::string("ZVSV\3\0\0\0", 8));
    std::ofstream(dir_ / "packed.list", std::ios::binary) << Version2File(written.substr(kVersion3Header));

    StringPList old;
    old.Add(String("OLD"));
    ObjectStore store(ObjectStore::Storing);
    store.PutRoot(String("Deads"), &old);
    const std::vector<std::uint8_t> framed = FrameSavedBody(store.Finish());
    std::ofstream(dir_ / "old.list", std::ios::binary).write(reinterpret_cast<const char*>(framed.data()),
                                                            std::streamsize(framed.size()));
    for (const char* file : {"new.list", "packed.list", "old.list"}) {
        CDataSerializer serializer;
        ASSERT_TRUE(serializer.Load(String(file))) << file << ": " << serializer.Error();
        std::unique_ptr<Persistent> root(serializer.GetRestored(String("Deads")));
        auto* names = dynamic_cast<StringPList*>(root.get());
        ASSERT_NE(names, nullptr) << file;
        EXPECT_EQ((*names)[0].ToConstChar(), file == std::string("old.list") ? "OLD" : "NEW");
    }
}

// A packed body whose hash is right but which does not unpack as a whole:
// cut, followed by more bytes, unpacking to more than sixteen times the size
// a saved file may have, or (version 3) to another size than its header
// says.
TEST_F(DataSerializerTest, APackedBodyThatDoesNotUnpackWholeIsRefused) {
    ASSERT_TRUE(StoreNames("big.list", {std::string(100000, 'x').c_str()}));
    const std::string good = Bytes("big.list");
    const std::string body = good.substr(kVersion3Header);
    std::uint64_t size = 0;
    for (int i = 0; i < 8; ++i) size |= std::uint64_t(std::uint8_t(good[16 + std::size_t(i)])) << (8 * i);
    struct Case {
        std::string file;
        int maxSourceSize;
        const char* error;
    } cases[] = {
        {Version2File(body.substr(0, body.size() - 2)), 0, "damaged"},
        {Version2File(body + "more"), 0, "damaged (data after its end)"},
        {Version2File(body), 5000, "too large when unpacked"},
        {Version3File(body, size + 1), 0, "damaged (it unpacks to less than its header says)"},
        {Version3File(body, size - 1), 0, "too large when unpacked"},
        {Version3File(body, size), 5000, "too large when unpacked"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir_ / "big.list", std::ios::binary) << c.file;
        if (c.maxSourceSize) cfg->SetMaxSourceSize(c.maxSourceSize);
        CDataSerializer serializer;
        EXPECT_FALSE(serializer.Load(String("big.list"))) << c.error;
        EXPECT_EQ(serializer.Error().rfind(c.error, 0), 0u) << serializer.Error();
        cfg->SetMaxSourceSize(KernelConfiguration::kDefaultMaxSourceSize);
    }
    std::ofstream(dir_ / "big.list", std::ios::binary) << Version3File(body, size);
    CDataSerializer serializer;
    EXPECT_TRUE(serializer.Load(String("big.list"))) << serializer.Error();
}

// Hostile packed bodies end within what their file can hold (zstd's densest
// block is 4 bytes for 128 KiB: 32768 times the file) and what a model may be
// (sixteen times the largest source), whatever their headers claim.
TEST_F(DataSerializerTest, APackedBodyUnpacksToNoMoreThanItsFileCanHold) {
    const std::string containerStart = std::string("ZVOC\1\0\0\0", 8);
    const std::size_t block = 128 * 1024;
    auto runs = [&](ZstdFrame frame, int count) {
        for (int i = 0; i < count; ++i) frame.Run(block, '\0', i + 1 == count);
        return frame.Bytes();
    };
    struct Case {
        const char* what;
        std::string body;
        int maxSourceSize;  // 0: the default
        const char* error;
    } cases[] = {
        // 34 bytes claiming 1 GiB: refused before anything is unpacked.
        {"a claim of 1 GiB", ZstdFrame(1u << 30).Run(block, '\0', true).Bytes(), 0, "too large when unpacked"},
        // 1 KiB of packed zeros (32 MiB): refused at its first bytes.
        {"packed zeros", runs(ZstdFrame(), 256), 0, "damaged (it does not unpack to a container)"},
        // A container's start, then zeros: refused at the largest model, 1 MiB here.
        {"a container's start, then zeros", runs(ZstdFrame().Raw(containerStart), 16), 64 * 1024,
         "too large when unpacked"},
    };
    for (const Case& c : cases) {
        if (c.maxSourceSize) cfg->SetMaxSourceSize(c.maxSourceSize);
        const std::string framed = Version2File(c.body);
        std::vector<std::uint8_t> body;
        std::string error;
        EXPECT_FALSE(UnframeSavedBody(framed, body, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        cfg->SetMaxSourceSize(KernelConfiguration::kDefaultMaxSourceSize);
    }
    // The bound itself, in bytes.
    EXPECT_EQ(UnpackedLimit(34), 34u * 32768);
    EXPECT_EQ(UnpackedLimit(1 << 20), std::size_t(KernelConfiguration::kDefaultMaxSourceSize) * 16);
}

// A 72 KB saved model that starts like one and then holds one byte value
// would unpack to 1.5 GB (the bound of a file of version 2: what the file
// can hold, at most sixteen times the largest source). With its size in its
// header (version 3) it is refused at that size, within a few megabytes.
TEST_F(DataSerializerTest, ASizedModelIsRefusedAtItsSizeWithinASmallBudget) {
    const std::size_t block = 128 * 1024;
    ZstdFrame frame;
    frame.Raw(std::string("ZVOC\1\0\0\0", 8));
    for (int i = 0; i < 18000; ++i) frame.Run(block, '\0', i + 1 == 18000);
    ASSERT_GT(frame.Bytes().size(), 70000u);
    const std::string file = Version3File(frame.Bytes(), 100000);
    EXPECT_TRUE(zv_test::WithinMemoryBudget(32 << 20, [&] {
        std::vector<std::uint8_t> body;
        std::string error;
        return !UnframeSavedBody(file, body, error) && error == "too large when unpacked";
    }));
}

// A sized model's buffer is made once, at the size its frame really unpacks
// to: a claim its frame does not bear out (more data, less data, another
// size in the frame's own header) is refused before anything is made for it,
// whatever the claim (up to what the file can hold), within a few megabytes.
TEST_F(DataSerializerTest, ASizedModelsClaimIsCheckedBeforeItsBufferIsMade) {
    const std::size_t block = 128 * 1024;
    const std::string containerStart = std::string("ZVOC\1\0\0\0", 8);
    // A container's start, `padding` bytes of 'x', then `runs` runs of 128 KiB of zeros.
    auto model = [&](ZstdFrame frame, int runs, std::size_t padding = 0) {
        frame.Raw(containerStart);
        if (padding) frame.Raw(std::string(padding, 'x'));
        for (int i = 0; i < runs; ++i) frame.Run(block, '\0', i + 1 == runs);
        return frame.Bytes();
    };
    constexpr std::uint64_t kMiB = 1 << 20;
    // 36 KB: 9000 runs, 1125 MiB unpacked.
    const std::string large = model(ZstdFrame(), 9000);
    struct Case {
        const char* what;
        std::string body;
        std::uint64_t claim;
        const char* error;
    } cases[] = {
        {"a claim past what its file can hold", model(ZstdFrame(), 1), 1ull << 30,
         "too large when unpacked (its header claims 1073741824 bytes, more than 688128 a file of its size may hold)"},
        {"36 KB claiming 1000 MiB, unpacking to more", large, 1000 * kMiB, "too large when unpacked"},
        {"34 KB claiming 1000 MiB, unpacking to 1 MiB",
         model(ZstdFrame(), 8, 34000), 1000 * kMiB,
         "damaged (it unpacks to less than its header says)"},
        {"its frame declaring another size", model(ZstdFrame(std::uint32_t(8 * block + 8)), 8), 12 * block + 8,
         "damaged (its packed body declares another size than its header)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = Version3File(c.body, c.claim);
        EXPECT_TRUE(zv_test::WithinMemoryBudget(32 << 20, [&] {
            std::vector<std::uint8_t> body;
            std::string error;
            return !UnframeSavedBody(file, body, error) && error == c.error;
        }));
    }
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
