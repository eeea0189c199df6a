// A parsed program holding EXEC SQL and EXEC CICS statements stores,
// restores and deep-copies like any other tree, the embedded modules' nodes
// included; a stored tree that puts a node of the wrong class under an
// embedded statement is refused.
#include "ParseTestSupport.h"
#include "baselib/NodeCopier.h"
#include "baselib/ObjectStore.h"
#include "support/CopyStoreSupport.h"
#include "cicslib/CICSModel.h"
#include "sqllib/SQLModel.h"

#include <filesystem>
#include <unordered_set>

namespace {

namespace fs = std::filesystem;

class PliParseExecStore : public ParseTest {
protected:
    // The online sample with its include members in the default include folder.
    CpliProgram* ParseOnline() {
        const fs::path samples = fs::path(ZIVO_FIXTURES_DIR) / ".." / ".." / "samples";
        fs::create_directories(project_ / "VAZ");
        for (const char* folder : {"include", "VAZ"})
            for (const auto& entry : fs::directory_iterator(samples / folder))
                fs::copy_file(entry.path(), project_ / "VAZ" / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
        fs::copy_file(samples / "ONLINE.pli", project_ / "ONLINE.pli");
        return ParseFile("ONLINE.pli");
    }

    // Every node below `root`, the embedded ones counted by class.
    static void Collect(CNode* root, std::unordered_set<const CNode*>& nodes, int& sql, int& cics) {
        if (!root || !nodes.insert(root).second) return;
        sql += root->IsKindOf(CSQLStatement::ClassMark());
        cics += root->IsKindOf(CCICSCommand::ClassMark());
        for (NodeRef* r = root->FirstSon(); r; r = r->Next()) Collect(r->Get(), nodes, sql, cics);
    }
};

}  // namespace

TEST_F(PliParseExecStore, OnlineSampleStoresRestoresAndCopies) {
    ASSERT_NE(ParseOnline(), nullptr);
    std::unordered_set<const CNode*> originals;
    int sql = 0;
    int cics = 0;
    Collect(program_, originals, sql, cics);
    ASSERT_GT(sql, 0);
    ASSERT_GT(cics, 0);
    const std::string reference = Xml(program_);

    const std::vector<std::uint8_t> bytes = StoreTree(program_);
    ASSERT_FALSE(bytes.empty());
    ObjectStore restore(ObjectStore::Restoring);
    ASSERT_TRUE(restore.Load(bytes)) << restore.Error();
    auto* back = restore.GetRootAs<CpliProgram>(u"Tree");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Xml(back), reference);

    NodeCopier copier;
    CNode* copy = copier.Copy(program_);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(WithoutKeywordTokens(Xml(copy)), WithoutKeywordTokens(reference));
    std::unordered_set<const CNode*> copied;
    int copiedSql = 0;
    int copiedCics = 0;
    Collect(copy, copied, copiedSql, copiedCics);
    EXPECT_EQ(copiedSql, sql);
    EXPECT_EQ(copiedCics, cics);
    for (const CNode* node : copied) EXPECT_FALSE(originals.count(node)) << node->Name();
}

// The model's code takes every son of a statement for a host variable and
// every son of a command for an option: other classes there fail the load.
TEST_F(PliParseExecStore, WrongSonsUnderEmbeddedNodesAreRefused) {
    NodeArena arena;
    NodeArena::Scope scope(arena);
    auto* statement = new CSQLStatement();
    statement->AppendSon(*new NodeRef(new CCICSOption()));
    auto* command = new CCICSCommand();
    command->AppendSon(*new NodeRef(new CSQLStatement()));
    auto* variable = new CSQLHostVariable();
    variable->Indicator.Set(new CCICSCommand());
    for (CNode* root : {static_cast<CNode*>(statement), static_cast<CNode*>(command), static_cast<CNode*>(variable)}) {
        SCOPED_TRACE(root->Name());
        ObjectStore restore(ObjectStore::Restoring);
        EXPECT_FALSE(restore.Load(StoreTree(root)));
        EXPECT_NE(restore.Error().find("not"), std::string::npos) << restore.Error();
    }
}
