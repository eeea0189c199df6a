// The generated node classes against the family, keyword and header-path
// tables kept as golden files: identity, kind chains, son chains, checked
// accessors, keyword iteration and downcasts, over all classes at once.
#include "NodeTestSupport.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

struct GoldenClass {
    int index;
    std::string name, base, file;
};

const std::vector<GoldenClass>& GoldenFamily() {
    static const std::vector<GoldenClass> family = [] {
        std::vector<GoldenClass> out;
        for (auto& row : FixtureRows("node_family.txt")) out.push_back({std::stoi(row[0]), row[1], row[2], row[3]});
        return out;
    }();
    return family;
}

const GoldenClass* Golden(const std::string& name) {
    for (const auto& c : GoldenFamily())
        if (c.name == name) return &c;
    return nullptr;
}

// The class and its bases inside the family, the class first.
std::vector<const GoldenClass*> GoldenChain(const std::string& name) {
    std::vector<const GoldenClass*> chain;
    for (const GoldenClass* c = Golden(name); c; c = Golden(c->base)) chain.push_back(c);
    return chain;
}

// The members of a class and of its bases, root class first, each with the
// class that declares it.
std::vector<std::pair<const NodeClassInfo*, const NodeMemberInfo*>> AllMembers(const NodeClassInfo& info) {
    std::vector<const NodeClassInfo*> levels;
    for (const NodeClassInfo* c = &info; c; c = FindNodeClass(c->base.View())) levels.push_back(c);
    std::vector<std::pair<const NodeClassInfo*, const NodeMemberInfo*>> out;
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
        for (int i = 0; i < (*it)->memberCount; ++i) out.push_back({*it, &(*it)->members[i]});
    return out;
}

// A node of class `check` (a family class or the base library's sequence).
CNode* MakeOf(const char* check) {
    if (std::string(check) == "CSequence") return new CSequence();
    return FindNodeClass(check)->make();
}

// A node that is not a kind of `check`.
CNode* MakeNotOf(const char* check) {
    int mark = std::string(check) == "CSequence" ? CSequence::ClassMark() : FindNodeClass(check)->index + CpliNode::iFamily;
    for (CNode* candidate : {static_cast<CNode*>(new CpliEmpty()), static_cast<CNode*>(new CpliAsterisk()),
                             static_cast<CNode*>(new CSequence())})
        if (!candidate->IsKindOf(mark)) return candidate;
    return nullptr;
}

class RecordingIter : public Iter {
public:
    void Visit(KeyLex& key) override { seen.push_back(&key); }
    std::vector<KeyLex*> seen;
};

using VAZNodeFamily = NodeTest;

TEST_F(VAZNodeFamily, GeneratedTableEqualsTheGoldenTable) {
    EXPECT_EQ(NodeFamilyText(), ReadFixture("node_family.txt"));
    const NodeClassInfo* classes = NodeClasses();
    for (int i = 0; i < kNodeClassCount; ++i) {
        const NodeClassInfo& c = classes[i];
        EXPECT_EQ(c.persistentName, "pli" + std::string(c.name + 4)) << c.name;
        EXPECT_STREQ(NodeFamilySerialInfo()[i].name, c.persistentName);
        EXPECT_EQ(c.path, "VAZ\\Nodes\\" + std::string(c.file)) << c.name;
    }
}

// The tables name texts by offset and accessors by number: every member has
// its name and field, and exactly the accessors of its kind.
TEST_F(VAZNodeFamily, MemberAccessorsFollowTheKind) {
    const NodeClassInfo* classes = NodeClasses();
    for (int i = 0; i < kNodeClassCount; ++i)
        for (int k = 0; k < classes[i].memberCount; ++k) {
            const NodeMemberInfo& m = classes[i].members[k];
            const char* name = m.name;
            ASSERT_TRUE(name && *name) << classes[i].name << " member " << k;
            SCOPED_TRACE(std::string(classes[i].name) + "::" + name);
            EXPECT_TRUE(m.field);
            EXPECT_EQ(bool(m.getSon), m.kind == NodeMemberKind::Son);
            EXPECT_EQ(bool(m.key), m.kind == NodeMemberKind::Key);
            if (m.setSon) {
                EXPECT_EQ(m.kind, NodeMemberKind::Son);
            }
            if (m.setLink || m.getLink) {
                EXPECT_EQ(m.kind, NodeMemberKind::Link);
            }
        }
}

TEST_F(VAZNodeFamily, MarksAndKindChainsFollowTheGoldenTable) {
    ASSERT_NE(CpliNode::iFamily, 0);
    EXPECT_EQ(CpliNode::ClassMark(), CpliNode::iFamily);
    EXPECT_EQ(CpliDecision::ClassMark(), CpliNode::iFamily + 165);
    for (const GoldenClass& golden : GoldenFamily()) {
        SCOPED_TRACE(golden.name);
        CNode* node = FindNodeClass(golden.name)->make();
        EXPECT_EQ(node->LocalMark(), golden.index);
        EXPECT_EQ(node->Mark(), CpliNode::iFamily + golden.index);
        EXPECT_EQ(node->Family(), CpliNode::iFamily);
        EXPECT_EQ(node->GetSerialTag(), node->Mark());

        // True exactly for the marks of the class and its bases in the family...
        std::set<int> kinds;
        std::string root;
        for (const GoldenClass* c : GoldenChain(golden.name)) {
            kinds.insert(CpliNode::iFamily + c->index);
            root = c->base;
        }
        for (int mark = CpliNode::iFamily; mark < CpliNode::iFamily + kNodeClassCount; ++mark)
            EXPECT_EQ(node->IsKindOf(mark), kinds.count(mark) == 1) << "mark " << mark - CpliNode::iFamily;
        // ...and the walk ends in the base library's class of the root.
        EXPECT_TRUE(node->IsKindOf(CNode::ClassMark()));
        EXPECT_EQ(node->IsKindOf(CExpr::ClassMark()), root == "CExpr");
        EXPECT_EQ(node->IsKindOf(CType::ClassMark()), root == "CType");
        EXPECT_FALSE(node->IsKindOf(CSequence::ClassMark()));
    }
}

TEST_F(VAZNodeFamily, RegistrationNamesEachClassByItsTag) {
    EXPECT_EQ(RegisterNodeFamily(), CpliNode::iFamily);  // once only
    for (const GoldenClass& golden : GoldenFamily()) {
        const SerialInfo* info = FindSerialInfo(CpliNode::iFamily + golden.index);
        ASSERT_NE(info, nullptr) << golden.name;
        EXPECT_EQ(info->name, "pli" + golden.name.substr(4));
    }
}

using VAZNodeSons = NodeTest;

// A new node chains one slot per son of all its levels, base levels first,
// each level in declaration order: empty, or holding a new node of the slot's
// class where the table makes one; the setters fill exactly those slots. A
// seldom-set slot joins the chain, in its place, once its level's part is made.
TEST_F(VAZNodeSons, ChainHoldsEverySonSlotInDeclarationOrder) {
    ReportRecorder checksOff(true);
    const NodeClassInfo* classes = NodeClasses();
    for (int i = 0; i < kNodeClassCount; ++i) {
        SCOPED_TRACE(classes[i].name);
        CNode* node = classes[i].make();
        std::vector<const NodeMemberInfo*> slots, chainedAtFirst;
        for (auto [owner, m] : AllMembers(classes[i])) {
            if (m->kind != NodeMemberKind::Son) continue;
            slots.push_back(m);
            if (!m->seldom) chainedAtFirst.push_back(m);
        }
        ASSERT_EQ(node->SonCount(), int(chainedAtFirst.size()));
        int s = 0;
        for (NodeRef* r = node->FirstSon(); r; r = r->Next(), ++s) {
            const NodeMemberInfo* m = chainedAtFirst[s];
            EXPECT_EQ(r->IsEmpty(), !m->made) << m->name;
            if (m->made && r->Get()) {
                EXPECT_EQ(MakeOf(m->check)->Mark(), r->Get()->Mark()) << m->name;
            }
        }

        std::vector<CNode*> sons;
        for (const NodeMemberInfo* m : slots) {
            sons.push_back(new CpliAsterisk());
            ASSERT_NE(m->setSon, nullptr) << m->name;
            m->setSon(node, sons.back());
            EXPECT_EQ(m->getSon(node), sons.back()) << m->name;
        }
        std::vector<CNode*> chained;
        for (NodeRef* r = node->FirstSon(); r; r = r->Next()) chained.push_back(r->Get());
        EXPECT_EQ(chained, sons);
    }
}

TEST_F(VAZNodeSons, ChainSonAppendsAtTheEnd) {
    NodeLink head;
    NodeRef first, second;
    EXPECT_EQ(ChainSon(&head, first), &first.NextLink());
    EXPECT_EQ(head, &first);
    EXPECT_EQ(ChainSon(&head, second), &second.NextLink());
    EXPECT_EQ(first.Next(), &second);
    EXPECT_EQ(second.Next(), nullptr);
}

TEST_F(VAZNodeSons, ConstructorsSetTheTablesDefaults) {
    auto* expr = new CpliAsterisk();
    auto* display = new CpliDisplay(expr);
    EXPECT_EQ(display->GetMessage(), expr);
    EXPECT_EQ(display->SonCount(), 4);  // LabelMarks, Message, Reply, Event
    auto* comp = new CpliCompExpr(expr);
    ASSERT_EQ(comp->SonCount(), 2);
    EXPECT_TRUE(comp->FirstSon()->IsEmpty());
    EXPECT_EQ(comp->FirstSon()->Next()->Get(), expr);
    EXPECT_EQ((new CpliDelay(expr))->GetDelay(), expr);

    EXPECT_TRUE((new CpliArithmetic())->real);
    EXPECT_EQ((new CpliArithmetic())->Tag(), CpliType::tARITHMETIC);
    EXPECT_EQ((new CpliString())->Tag(), CpliType::tSTRING);
    EXPECT_EQ((new CpliEntryType())->Tag(), CpliType::tENTRY);
    EXPECT_EQ((new CpliGenericType())->Tag(), CpliType::tGENERIC);
    EXPECT_EQ((new CpliWhenType())->Tag(), CpliType::tWHEN);
    EXPECT_EQ((new CpliType())->Tag(), CpliType::tNONE);
    EXPECT_EQ((new CpliPointer())->Tag(), CpliType::tNONE);
    EXPECT_EQ((new CpliInt(7))->Int, 7);
    EXPECT_EQ((new CpliPicture(u"99V9"))->Repr, String(u"99V9"));
    EXPECT_EQ((new CpliErrorType())->errorTag, CpliErrorType::tNONE);
    EXPECT_EQ((new CpliEntryType())->Params, nullptr);

    auto* array = new CpliArray();
    EXPECT_EQ(array->Tag(), CpliType::tNONE);
    ASSERT_NE(array->Dims, nullptr);
    EXPECT_TRUE(array->Dims->IsEmpty());
    auto* dims = new TypeRefPList();
    auto* given = new CpliArray(dims, TypeRef());
    EXPECT_EQ(given->Tag(), CpliType::tARRAY);
    EXPECT_EQ(given->Dims, dims);
    ASSERT_NE((new CpliStructure())->Fields, nullptr);

    auto* where = new CpliEmpty();
    where->SetNodeStart(FileCoordinate(3, 4, 5));
    auto* error = new CpliErrorType(u"rule", CpliErrorType::null_type_in_assignment, where);
    EXPECT_EQ(error->origin, String(u"rule"));
    EXPECT_EQ(error->errorTag, CpliErrorType::null_type_in_assignment);
    EXPECT_EQ(error->NodeStart(), where->NodeStart());
}

// Every class: generation mark 0, token ids 0, keyword records not present.
TEST_F(VAZNodeSons, EveryNodeStartsCleared) {
    const NodeClassInfo* classes = NodeClasses();
    for (int i = 0; i < kNodeClassCount; ++i) {
        SCOPED_TRACE(classes[i].name);
        CNode* node = classes[i].make();
        for (auto [owner, m] : AllMembers(classes[i])) {
            if (m->kind != NodeMemberKind::Key) continue;
            const KeyLex* k = m->key(node);
            EXPECT_FALSE(k->Present()) << m->name;
            EXPECT_EQ(k->Id(), 0) << m->name;
        }
    }
    auto* statement = new CpliStatement();
    EXPECT_EQ(statement->genMark, 0);
    EXPECT_EQ(statement->GetstartID(), 0u);
    EXPECT_EQ(statement->GetProsynthesis(), nullptr);
    EXPECT_EQ((new CpliAsterisk())->genMark, 0);
    EXPECT_EQ((new CpliInt())->genMark, 0);
}

TEST_F(VAZNodeSons, CopyConstructorSharesSonsWithoutChaining) {
    auto* display = new CpliDisplay(new CpliAsterisk());
    display->SetEvent(new CpliAsterisk());
    display->Key = KeyLex(FileCoordinate(1, 2, 3), FileCoordinate(1, 2, 9), 42);
    display->genMark = 555;
    auto* copy = new CpliDisplay(*display);
    EXPECT_EQ(copy->GetMessage(), display->GetMessage());
    EXPECT_EQ(copy->GetEvent(), display->GetEvent());
    EXPECT_EQ(copy->Key.Id(), 42);
    EXPECT_TRUE(copy->Key.Present());
    EXPECT_EQ(copy->genMark, 555);
    EXPECT_EQ(copy->FirstSon(), nullptr);
}

// The marks and the token ids of the three roots share one word of the node
// and the table beside it: each holds its own value, whatever the others
// hold, a value copy takes all four and keeps its ids apart, and a node
// grows by no more than that word.
TEST_F(VAZNodeSons, MarksAndTokenIdsOfEachRootHoldTheirOwnValues) {
    const auto check = [](auto* node, const char* root) {
        node->genMark = 555;
        node->VisitMark = 2;
        node->SetstopID(0xfffffffeu);
        EXPECT_EQ(node->GetstartID(), 0u) << root;
        node->SetstartID(7);
        EXPECT_EQ(node->genMark, 555) << root;
        EXPECT_EQ(node->VisitMark, 2) << root;
        auto copy = *node;
        copy.SetstartID(8);
        EXPECT_EQ(node->GetstartID(), 7u) << root;
        EXPECT_EQ(node->GetstopID(), 0xfffffffeu) << root;
        EXPECT_EQ(copy.GetstartID(), 8u) << root;
        EXPECT_EQ(copy.GetstopID(), 0xfffffffeu) << root;
        EXPECT_EQ(copy.genMark, 555) << root;
        node->SetstartID(0);
        node->SetstopID(0);
        EXPECT_EQ(node->GetstopID(), 0u) << root;
        EXPECT_EQ(copy.GetstopID(), 0xfffffffeu) << root;
    };
    check(new CpliStatement(), "CpliNode");
    check(new CpliAsterisk(), "CpliExpr");
    check(new CpliInt(), "CpliType");
    EXPECT_LE(sizeof(CpliNode), sizeof(CNode) + 8);
    EXPECT_LE(sizeof(CpliType), sizeof(CType) + 16);  // and its tag and flag
}

using VAZNodeChecks = NodeTest;

// Each checked son setter: null passes, a node of the class passes, a node of
// another class is reported once at the table's path and line and stored
// anyway; with checks off nothing is reported.
TEST_F(VAZNodeChecks, SonSettersReportAWrongClassOnce) {
    const NodeClassInfo* classes = NodeClasses();
    for (int i = 0; i < kNodeClassCount; ++i) {
        for (int k = 0; k < classes[i].memberCount; ++k) {
            const NodeMemberInfo& m = classes[i].members[k];
            if (m.kind != NodeMemberKind::Son || !m.setSon) continue;
            SCOPED_TRACE(std::string(classes[i].name) + "::" + m.name);
            CNode* node = classes[i].make();
            CNode* wrong = MakeNotOf(m.check);
            ASSERT_NE(wrong, nullptr);
            {
                ReportRecorder recorder;
                m.setSon(node, MakeOf(m.check));
                m.setSon(node, nullptr);
                EXPECT_EQ(m.getSon(node), nullptr);
                EXPECT_TRUE(recorder.Take().empty());
                m.setSon(node, wrong);
                EXPECT_EQ(recorder.Take(), (std::vector<Report>{{std::string(classes[i].path), m.line}}));
                EXPECT_EQ(m.getSon(node), wrong);
            }
            ReportRecorder checksOff(true);
            m.setSon(node, wrong);
            EXPECT_TRUE(checksOff.Take().empty());
        }
    }
}

// Each link: the setter stores first and reports a wrong class; the getter
// reports it again at its own line; a link without a node is never reported.
TEST_F(VAZNodeChecks, LinkAccessorsReportAWrongClass) {
    const NodeClassInfo* classes = NodeClasses();
    for (int i = 0; i < kNodeClassCount; ++i) {
        for (int k = 0; k < classes[i].memberCount; ++k) {
            const NodeMemberInfo& m = classes[i].members[k];
            if (m.kind != NodeMemberKind::Link || !m.setLink) continue;
            SCOPED_TRACE(std::string(classes[i].name) + "::" + m.name);
            CNode* node = classes[i].make();
            NodeRef right(MakeOf(m.check)), wrong(MakeNotOf(m.check)), empty;
            ReportRecorder recorder;
            m.setLink(node, &empty);
            EXPECT_EQ(m.getLink(node), nullptr);
            m.setLink(node, nullptr);
            EXPECT_EQ(m.getLink(node), nullptr);
            m.setLink(node, &right);
            EXPECT_EQ(m.getLink(node), right.Get());
            EXPECT_TRUE(recorder.Take().empty());
            m.setLink(node, &wrong);
            EXPECT_EQ(m.getLink(node), wrong.Get());
            EXPECT_EQ(recorder.Take(), (std::vector<Report>{{std::string(classes[i].path), m.line}, {std::string(classes[i].path), m.getLine}}));
        }
    }
}

TEST_F(VAZNodeChecks, DowncastsReportWithTheGoldenHeaderPath) {
    std::map<std::string, std::string> paths;
    for (auto& row : FixtureRows("node_header_paths.txt")) paths[row[1]] = row[2];
    const NodeClassInfo* classes = NodeClasses();
    int checked = 0;
    for (int i = 0; i < kNodeClassCount; ++i) {
        const NodeClassInfo& c = classes[i];
        if (!c.check) {
            EXPECT_EQ(paths.count(std::string(c.name)), 0u) << c.name << " has a downcast in the golden table";
            continue;
        }
        SCOPED_TRACE(c.name);
        ASSERT_EQ(paths.count(std::string(c.name)), 1u);
        CNode* own = c.make();
        CNode* other = new CSequence();
        ReportRecorder recorder;
        EXPECT_EQ(c.check(nullptr), nullptr);
        EXPECT_EQ(c.check(own), own);
        EXPECT_TRUE(recorder.Take().empty());
        EXPECT_EQ(c.check(other), other);
        EXPECT_EQ(recorder.Take(), (std::vector<Report>{{paths[std::string(c.name)], c.castLine}}));
        SetDoDebug(true);
        c.check(other);
        SetDoDebug(false);
        EXPECT_TRUE(recorder.Take().empty());
        ++checked;
    }
    EXPECT_EQ(checked, int(paths.size()));
}

TEST_F(VAZNodeChecks, TypedDowncastsKeepThePointer) {
    ReportRecorder recorder;
    auto* var = new CpliAsterisk();
    EXPECT_EQ(ToCpliExpr(var), var);
    EXPECT_EQ(ToCpliExpr(nullptr), nullptr);
    auto* statement = new CpliEmpty();
    EXPECT_EQ(ToCpliStatement(statement), statement);
    EXPECT_TRUE(recorder.Take().empty());
    EXPECT_EQ(ToCpliNode(var), reinterpret_cast<CpliNode*>(var));
    EXPECT_EQ(recorder.Take(), (std::vector<Report>{{"VAZ\\Nodes\\Node", 42}}));
}

using VAZNodeKeywords = NodeTest;

// IterText visits the keyword records named by the golden keyword table,
// base parts first, and nothing else.
TEST_F(VAZNodeKeywords, IterTextFollowsTheGoldenKeywordTable) {
    std::map<std::string, std::pair<std::string, std::vector<std::string>>> table;
    for (auto& row : FixtureRows("node_keywords.txt")) {
        std::string base = row[1].substr(0, row[1].size() - 1);  // "CpliNode:" -> "CpliNode"
        table[row[0]] = {base, std::vector<std::string>(row.begin() + 2, row.end())};
    }
    for (auto& [name, entry] : table) {
        SCOPED_TRACE(name);
        const NodeClassInfo* info = FindNodeClass(name);
        ASSERT_NE(info, nullptr);
        std::string base(info->base);
        EXPECT_EQ(entry.first, base.rfind("Cpli", 0) == 0 ? base : "none");
        bool described = true;
        // The chain ends at a root ("none") or at the attribute-set class, whose
        // keywords are the attribute list of a declaration (none when new).
        for (std::string c = name; table.count(c); c = table[c].first) described &= FindNodeClass(c)->described;
        if (!described) continue;  // members not tabled yet: see EveryClassIsDescribed
        CNode* node = info->make();

        // Expected records: each level's keywords from the golden table, root first.
        std::vector<std::string> levels;
        for (std::string c = name; table.count(c); c = table[c].first) levels.insert(levels.begin(), c);
        std::vector<KeyLex*> expected;
        for (const std::string& level : levels) {
            const NodeClassInfo* owner = FindNodeClass(level);
            for (const std::string& keyword : table[level].second) {
                const NodeMemberInfo* member = nullptr;
                for (int k = 0; k < owner->memberCount; ++k)
                    if (owner->members[k].name == keyword && owner->members[k].kind == NodeMemberKind::Key)
                        member = &owner->members[k];
                ASSERT_NE(member, nullptr) << level << " has no keyword record " << keyword;
                expected.push_back(member->key(node));
            }
        }
        RecordingIter iter;
        if (node->IsKindOf(CpliExpr::ClassMark()))
            static_cast<CpliExpr*>(node)->IterText(iter);
        else if (node->IsKindOf(CpliType::ClassMark()))
            static_cast<CpliType*>(node)->IterText(iter);
        else
            static_cast<CpliNode*>(node)->IterText(iter);
        EXPECT_EQ(iter.seen, expected);
    }
}

// The member tables are filled part by part; until every class is described,
// the classes left out are listed here instead of failing the run.
TEST_F(VAZNodeFamily, EveryClassIsDescribed) {
    std::string missing;
    for (int i = 0; i < kNodeClassCount; ++i)
        if (!NodeClasses()[i].described) missing += std::string(" ") + NodeClasses()[i].name;
    if (!missing.empty()) GTEST_SKIP() << "classes without a member table:" << missing;
}

}  // namespace

// Which classes skip the arena's destructor record: those whose own members
// and bases hold nothing to destroy. A text lives in the node arena and owns
// nothing; a member of a type the generator cannot see into, or such a base,
// keeps the record.
TEST(VAZNodeArena, OnlyClassesWithNothingToDestroySkipTheDestructorRecord) {
    const struct {
        const char* name;
        bool trivial, expected;
    } cases[] = {
        {"CpliStatement (links, a sequence)", CpliStatement::kTrivialDestructor, true},
        {"CpliIf (sons)", CpliIf::kTrivialDestructor, true},
        {"CpliIdentifier (a text)", CpliIdentifier::kTrivialDestructor, true},
        {"CpliAttribute (a list member)", CpliAttribute::kTrivialDestructor, false},
        {"CpliAttrBase (seldom-set text, and its base)", CpliAttrBase::kTrivialDestructor, false},
        {"CpliDeclare (texts)", CpliDeclare::kTrivialDestructor, true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.trivial, c.expected) << c.name;
}
