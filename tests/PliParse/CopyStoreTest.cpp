// A deep copy of a whole parsed program stores and restores like the program
// itself. The copy's statements keep their links to the original's written
// forms (prosyntheses), whose own links lead back into the original tree, so
// storing the copy also stores the parts of the original those forms name.
#include "ParseTestSupport.h"
#include "VAZ/Nodes/NodeClassInfo.h"
#include "baselib/NodeCopier.h"
#include "baselib/ObjectStore.h"
#include "support/CopyStoreSupport.h"

#include <filesystem>
#include <set>

namespace {

// "Class.Member" of every link (and link-list entry) of `copy`'s nodes that
// leads out of the copy; one leading into `original`'s tree fails the test.
std::set<std::string> LinksLeadingOut(CNode* copy, CNode* original) {
    const auto copied = TreeNodes(copy);
    const auto originals = TreeNodes(original);
    std::set<std::string> out;
    for (const CNode* node : copied) {
        auto check = [&](const NodeMemberInfo& m, const NodeRef* link) {
            const CNode* target = link ? link->Get() : nullptr;
            if (!target || copied.count(target)) return;
            EXPECT_FALSE(originals.count(target)) << node->Name() << "." << m.name << " leads into the original";
            out.insert(std::string(node->Name()) + "." + m.name);
        };
        ForEachNodeMember(const_cast<CNode*>(node), [&](const NodeMemberInfo& m, void* field) {
            if (m.kind == NodeMemberKind::Link) check(m, *static_cast<NodeRef**>(field));
            if (m.kind != NodeMemberKind::LinkList) return;
            if (auto* list = *static_cast<NodeRefPList**>(field))
                for (NodeRefPEntry* e = list->First(); e; e = e->Next()) check(m, e->GetItem());
        });
    }
    return out;
}

class PliParseCopyStore : public ParseTest {
protected:
    // Stores `copy`, restores it and expects the restored tree to dump and
    // store as the copy does.
    static void ExpectRoundTrip(CNode* copy) {
        const std::string copied = Xml(copy);
        std::vector<std::uint8_t> bytes;
        ASSERT_NO_THROW(bytes = StoreTree(copy));
        ASSERT_FALSE(bytes.empty());
        ObjectStore restore(ObjectStore::Restoring);
        ASSERT_TRUE(restore.Load(bytes)) << restore.Error();
        auto* back = restore.GetRootAs<CNode>(u"Tree");
        ASSERT_TRUE(back && back->Mark() == copy->Mark());
        EXPECT_EQ(Xml(back), copied);
        EXPECT_EQ(StoreTree(back), bytes) << "a restored copy stores as the copy did";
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
    ASSERT_EQ(WithoutKeywordTokens(Xml(copy)), original);
    ExpectRoundTrip(copy);
}

namespace {

// Programs bound to their declarations and typed, one kind of link each that
// a copy keeps. A copy of the whole program re-maps every link into the copy
// but the statements' links to their written forms, which are not part of the
// tree; a copy of the main procedure also keeps links to the program block.
struct LinkCase {
    const char* what;
    const char* source;  // the program text, or null for the sample named by `what`
};
const LinkCase kLinkCases[] = {
    {"written forms", kRewritten},
    {"labels",
     R"(P: PROC OPTIONS(MAIN);
  DCL LV LABEL;
  DCL SYSPRINT FILE STREAM OUTPUT;
  DCL X FIXED BIN(31);
  LV = L2;
  GO TO L1;
  L1: X = 1;
  L2: X = 2;
  IF X > 1 THEN GO TO LV;
  PUT EDIT (X) (R(F1));
  F1: FORMAT (F(5));
END P;
)"},
    {"declarations",
     R"(P: PROC OPTIONS(MAIN);
  DCL 1 S, 2 A FIXED BIN(31), 2 B CHAR(4);
  DCL 1 T LIKE S;
  DCL PTR POINTER;
  DCL V FIXED BIN(31) BASED(PTR);
  DCL W CHAR(2) DEFINED S.B;
  S.A = 1;
  T = S;
  V = S.A + 1;
  CALL Q(S.A);
  Q: PROC(N);
    DCL N FIXED BIN(31);
    N = N + LENGTH(W);
  END Q;
END P;
)"},
    {"types",
     R"(P: PROC OPTIONS(MAIN);
  DCL C CHAR(10) VARYING, D FIXED DEC(7,2), F FLOAT BIN(21);
  C = D;
  F = D * 2;
  D = SUBSTR(C, 1, 3) + LENGTH(C);
  IF C = 'A' THEN F = 1;
END P;
)"},
    {"BILLING.pli", nullptr},
};

}  // namespace

TEST_F(PliParseCopyStore, CopiesOfBoundProgramsAndOfTheirProceduresStoreAndRestore) {
    PLICfg->SetskipRoda(false);
    const auto samples = std::filesystem::path(ZIVO_FIXTURES_DIR) / ".." / ".." / "samples";
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.what);
        if (c.source) {
            ASSERT_NE(Parse(c.source), nullptr);
        } else {
            std::filesystem::copy_file(samples / c.what, project_ / c.what);
            ASSERT_NE(ParseFile(c.what), nullptr);
        }
        ASSERT_TRUE(messages.empty()) << messages.front();
        CSeqIterator first(program_->GetProgramBlock()->GetBody());
        ASSERT_TRUE(first && (*first)->IsKindOf(CpliProcedure::ClassMark()));

        for (CNode* source : {static_cast<CNode*>(program_), *first}) {
            SCOPED_TRACE(source->Name());
            NodeCopier copier;
            CNode* copy = copier.Copy(source);
            if (source == program_) {
                for (const std::string& link : LinksLeadingOut(copy, program_))
                    EXPECT_TRUE(link.ends_with(".Prosynthesis")) << link << " leads out of the copy";
            }
            ExpectRoundTrip(copy);
        }
    }
}

// The compact form a model is saved in holds every member of a bound and
// typed program (keyword marks, the source layout with its macro trace):
// what it restores dumps as the program and stores, in the fixed form, as
// the very bytes of the program's own fixed form.
TEST_F(PliParseCopyStore, ABoundProgramComesBackFromTheCompactFormAsItWas) {
    PLICfg->SetskipRoda(false);
    const auto samples = std::filesystem::path(ZIVO_FIXTURES_DIR) / ".." / ".." / "samples";
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.what);
        if (c.source) {
            ASSERT_NE(Parse(c.source), nullptr);
        } else {
            std::filesystem::copy_file(samples / c.what, project_ / c.what, std::filesystem::copy_options::overwrite_existing);
            ASSERT_NE(ParseFile(c.what), nullptr);
        }
        ASSERT_TRUE(program_->SourceLayout);
        const std::vector<std::uint8_t> fixed = StoreTree(program_);
        ObjectStore compact(ObjectStore::Storing, ObjectStore::Wire::Compact);
        compact.PutRoot(u"Tree", program_);
        const std::vector<std::uint8_t> packed = compact.Finish();
        EXPECT_LT(packed.size() * 3, fixed.size());

        ObjectStore restore(ObjectStore::Restoring);
        ASSERT_TRUE(restore.Load(packed)) << restore.Error();
        auto* back = restore.GetRootAs<CNode>(u"Tree");
        ASSERT_TRUE(back);
        EXPECT_EQ(Xml(back), Xml(program_));
        EXPECT_EQ(StoreTree(back), fixed);
    }
}
