// A deep copy of a whole parsed program stores and restores like the program
// itself. The copy's statements keep their links to the original's written
// forms (prosyntheses), whose own links lead back into the original tree, so
// storing the copy also stores the parts of the original those forms name.
#include "ParseTestSupport.h"
#include "baselib/NodeCopier.h"
#include "baselib/ObjectStore.h"

#include <regex>

namespace {

class PliParseCopyStore : public ParseTest {
protected:
    // A copy's keywords are detached from the token stream: their token ids
    // differ from the original's.
    static std::string WithoutKeywordTokens(const std::string& xml) {
        return std::regex_replace(xml, std::regex(R"((id:|id = ")-?[0-9]+)"), "$1");
    }

    static std::vector<std::uint8_t> Store(Persistent* root) {
        ObjectStore store(ObjectStore::Storing);
        store.PutRoot(u"Tree", root);
        return store.Finish();
    }
};

// Every statement form the parser keeps a written form for, labelled where a
// label is allowed, so that the forms' links reach labels, targets, headers,
// bodies and selectors of the original.
constexpr const char* kRewritten = R"(P: PROC OPTIONS(MAIN);
  DCL (A, B, I) FIXED BIN(31), (C, D) CHAR(8);
  DCL F1 FILE, F2 FILE;
  DEFAULT RANGE(X) FIXED BIN;
  L1: A, B = 0;
  L2: DO I = 1 TO 3, 5 TO 7;
    C, D = 'X';
  END;
  L3: SELECT (A);
    WHEN (1, 2) B = 1;
    OTHERWISE B = 2;
  END;
  L4: OPEN FILE(F1), FILE(F2);
  L5: CLOSE FILE(F1), FILE(F2);
END P;
)";

}  // namespace

TEST_F(PliParseCopyStore, ACopiedProgramStoresAndRestoresAsTheCopy) {
    ASSERT_NE(Parse(kRewritten), nullptr);
    ASSERT_TRUE(messages.empty()) << messages.front();
    const std::string original = WithoutKeywordTokens(Xml(program_));

    NodeCopier copier;
    CNode* copy = copier.Copy(program_);
    ASSERT_NE(copy, nullptr);
    const std::string copied = Xml(copy);
    ASSERT_EQ(WithoutKeywordTokens(copied), original);

    const std::vector<std::uint8_t> bytes = Store(copy);
    ASSERT_FALSE(bytes.empty());
    ObjectStore restore(ObjectStore::Restoring);
    ASSERT_TRUE(restore.Load(bytes)) << restore.Error();
    auto* back = restore.GetRootAs<CpliProgram>(u"Tree");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Xml(back), copied);
    EXPECT_EQ(Store(back), bytes) << "a restored copy stores as the copy did";
}
