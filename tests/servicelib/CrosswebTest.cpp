// The cross-reference collector: what it keeps of the calls the export
// makes, its read view, and the ids that name the records across runs.
#include "servicelib/Crossweb.h"
#include "servicelib/DataSerializer.h"

#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/Node.h"
#include "baselib/NodeArena.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using crossweb::Crossweb;

class CrosswebTest : public ::testing::Test {
protected:
    CNode* Node(int line = 0, int column = 0) {
        auto* node = new CNode();
        node->SetNodeStart(FileCoordinate(0, line, column));
        return node;
    }
    static std::string Text(const String& s) { return s.ToConstChar(); }
    static unsigned Id(CNode* node) { return crossweb::CreateCWID(node); }

    NodeArena arena_;
    NodeArena::Scope scope_{arena_};
    crossweb::RecordingCollector recording_;
};

TEST_F(CrosswebTest, AnAttributeIsKeptOncePerEntityAndNameWithItsLastValue) {
    CNode* node = Node();
    Crossweb.GenEntity(String("DECL"), node, nullptr, String("X"), -1);
    Crossweb.GenAttr(node, String("Name"), "X");
    Crossweb.GenAttr(node, String("Length"), 4);
    const crossweb::Word name(u"Name");  // the walk's form of a name: the same name
    Crossweb.GenAttr(node, name, String("Y"));  // the second walk sends it again
    Crossweb.GenAttr(node, String("IsIndex"), true);
    Crossweb.GenAttr(node, String("Length"), false);

    const auto& attributes = Crossweb.Collected().attributes;
    ASSERT_EQ(attributes.size(), 3u);
    EXPECT_EQ(Text(attributes[0].name), "Name");
    EXPECT_EQ(Text(attributes[0].value), "Y");
    EXPECT_EQ(Text(attributes[1].name), "Length");  // keeps its first place, takes the last value and type
    EXPECT_EQ(Text(attributes[1].value), "false");
    EXPECT_EQ(attributes[1].type, int(crossweb::AttrType::Boolean));
    EXPECT_EQ(Text(attributes[2].value), "true");
    for (const auto& attribute : attributes) EXPECT_EQ(attribute.entity, Id(node));
    EXPECT_EQ(recording_.CallsOf("GenAttr").size(), 5u);  // every call is seen
}

// The walk hands a node's name as it stands (no String made for it): kept as
// UTF-8 like any text, and a watcher sees it as the other forms.
TEST_F(CrosswebTest, ANameHandedAsItStandsIsKeptAsUtf8) {
    CNode* node = Node();
    const crossweb::Word kind(u"VAR"), name(u"VarName");
    const std::u16string wide = u"K\u00C4SE_1";
    Crossweb.GenEntity(kind, node, nullptr, std::u16string_view(wide), -1);
    Crossweb.GenAttr(node, name, std::u16string_view(u"ACCOUNT_REC"));
    Crossweb.GenAttr(node, String("Other"), String(wide));

    const auto& records = Crossweb.Collected();
    ASSERT_EQ(records.entities.size(), 1u);
    EXPECT_EQ(records.entities[0].text, "K\xC3\x84SE_1");
    ASSERT_EQ(records.attributes.size(), 2u);
    EXPECT_EQ(records.attributes[0].value, "ACCOUNT_REC");
    EXPECT_EQ(records.attributes[1].value, records.entities[0].text);
    EXPECT_EQ(recording_.Text(), "GenEntity 00000001 \"VAR\" \"K\xC3\x84SE_1\" -1\n"
                                 "GenAttr 00000001 \"VarName\" \"ACCOUNT_REC\"\n"
                                 "GenAttr 00000001 \"Other\" \"K\xC3\x84SE_1\"\n");

    // Texts are narrowed eight units at a time, the rest one by one: a unit
    // past ASCII in a block or in the rest, ASCII ending on a block or past it.
    for (const std::u16string_view text : {u"ABCDEFG\u00C4IJ", u"ABCDEFGHIJ\u00C4", u"ABCDEFGH", u"ABCDEFGHIJKLMNOPQ",
                                           u"ABCDEFGHIJKLMNO\u3042Q", u"\u007F\u0080"}) {
        Crossweb.GenEntity(kind, Node(), nullptr, text, -1);
        EXPECT_EQ(Crossweb.Collected().entities.back().text, String(text).ToConstChar());
    }
}

TEST_F(CrosswebTest, AnEntityIsHeldByTheInnermostOpenLevel) {
    CNode *program = Node(0), *statement = Node(1, 2), *variable = Node(1, 5), *next = Node(2);
    Crossweb.GenEntity(String("PROGRAM"), program, nullptr, String("P"), -1);
    Crossweb.IncOffset(program);
    Crossweb.GenEntity(String("STAT"), statement, program, String("A = B;"), -1);
    Crossweb.IncOffset(statement);
    Crossweb.GenEntity(String("VAR"), variable, program, String("B"), -1);
    Crossweb.GenEntity(String("VAR"), variable, statement, String("again"), -1);  // kept once
    Crossweb.DecOffset();
    Crossweb.GenEntity(String("STAT"), next, program, String("END;"), -1);
    Crossweb.DecOffset();
    Crossweb.DecOffset();  // more closes than opens: nothing to close

    const auto& entities = Crossweb.Collected().entities;
    ASSERT_EQ(entities.size(), 4u);
    EXPECT_EQ(entities[0].container, 0u);
    EXPECT_EQ(entities[1].container, Id(program));
    EXPECT_EQ(entities[2].container, Id(statement));
    EXPECT_EQ(entities[2].parent, Id(program));  // the parent named, apart from the container
    EXPECT_EQ(Text(entities[2].text), "B");
    EXPECT_EQ(entities[2].line, 1);
    EXPECT_EQ(entities[2].column, 5);
    EXPECT_EQ(entities[3].container, Id(program));

    // An export that ends with levels open leaves none to the next.
    Crossweb.IncOffset(program);
    Crossweb.ConvertToStatic();
    Crossweb.GenEntity(String("STAT"), Node(3), nullptr, String("X"), -1);
    EXPECT_EQ(Crossweb.Collected().entities.back().container, 0u);
}

TEST_F(CrosswebTest, RelationsNameTheirRecordsRolesAndAreKeptOnce) {
    const crossweb::Relationship ports(String("ports"), String("Data"), String("Use"));
    CNode *port = Node(), *data = Node();
    Crossweb.GenRelation(&ports, port, data);
    Crossweb.GenRelation(&ports, port, data);
    Crossweb.GenRelation(&ports, port, nullptr);
    Crossweb.GenRelation(nullptr, port, data);  // a record that could not be made

    const auto& relations = Crossweb.Collected().relations;
    ASSERT_EQ(relations.size(), 2u);
    EXPECT_EQ(Text(relations[0].tag) + " " + Text(relations[0].firstRole) + " " + Text(relations[0].secondRole),
              "ports Data Use");
    EXPECT_EQ(relations[0].first, Id(port));
    EXPECT_EQ(relations[0].second, Id(data));
    EXPECT_EQ(relations[1].second, 0u);
}

TEST_F(CrosswebTest, EachPairOfEndsKeepsEachKindOfRelationOnce) {
    // Pairs whose ids differ in their low bits, or only in which end is
    // which, are pairs of their own; a second kind between the same ends
    // is a relation of its own.
    const crossweb::Relationship ports(String("ports"), String("Data"), String("Use"));
    const crossweb::Relationship impl(String("impl"), String("CtrlConst"), String("Impl"));
    std::vector<CNode*> nodes;
    for (int i = 0; i < 40; ++i) nodes.push_back(Node());
    for (int round = 0; round < 2; ++round)
        for (CNode* other : nodes) {
            Crossweb.GenRelation(&ports, nodes[0], other);
            Crossweb.GenRelation(&ports, other, nodes[0]);
            Crossweb.GenRelation(&impl, nodes[0], other);
        }
    std::set<std::tuple<std::string, unsigned, unsigned>> kept;
    for (const auto& relation : Crossweb.Collected().relations)
        EXPECT_TRUE(kept.emplace(relation.tag, relation.first, relation.second).second);
    EXPECT_EQ(kept.size(), 2u * 40 - 1 + 40);
}

TEST_F(CrosswebTest, ANodeAskedForLatelyGetsANewIdOnceForgotten) {
    // The ids of the last nodes asked for are kept at hand: forgetting
    // either of the two, or every id, must reach them too.
    for (int forgotten = 0; forgotten < 2; ++forgotten) {
        crossweb::ResetCWIDs();
        CNode *first = Node(), *second = Node();
        EXPECT_EQ(Id(first), 1u);
        EXPECT_EQ(Id(second), 2u);
        CNode* gone = forgotten == 0 ? first : second;
        crossweb::ForgetCWID(gone);
        EXPECT_EQ(Id(gone), 3u);
        EXPECT_EQ(Id(forgotten == 0 ? second : first), forgotten == 0 ? 2u : 1u);
        crossweb::ResetCWIDs();
        EXPECT_EQ(Id(second), 1u);
        EXPECT_EQ(Id(nullptr), 0u);
    }
}

TEST_F(CrosswebTest, APortsAttributesCanBeOverriddenByAFileOption) {
    CNode* get = Node();
    Crossweb.GenPortWithAttrs(get, String("IN"), String("CONSOLE"), String("GET"), nullptr, String(), -1,
                              String("GET FILE(F) LIST(A);"));
    Crossweb.GenAttr(get, String("PORTTYPE"), "FILE");
    Crossweb.GenAttr(get, String("PORTNAME"), "F");

    const crossweb::Records& records = Crossweb.Collected();
    ASSERT_EQ(records.entities.size(), 1u);
    EXPECT_EQ(Text(records.entities[0].kind), "PORT");
    std::string attributes;
    for (const auto& a : records.attributes) attributes += Text(a.name) + "=" + Text(a.value) + " ";
    EXPECT_EQ(attributes, "DIRECT=IN PORTTYPE=FILE PORTNAME=F ");
    EXPECT_EQ(recording_.Calls().size(), 3u);  // the port's own parts are not calls of their own
}

TEST_F(CrosswebTest, ModuleAndFilesAndTakingTheRecords) {
    Crossweb.SetModule(String("Program"), String("A.pli"));
    Crossweb.GenFile(0, String("A.pli"));
    Crossweb.GenFile(1, String("INC"));
    EXPECT_EQ(recording_.Text(), "SetModule \"Program\" \"A.pli\"\nGenFile \"A.pli\" 0\nGenFile \"INC\" 1\n");
    const crossweb::Records taken = Crossweb.TakeRecords();
    EXPECT_EQ(taken.files.size(), 2u);
    EXPECT_EQ(Text(taken.moduleName), "A.pli");
    EXPECT_TRUE(Crossweb.Collected().IsEmpty());
}

// A node's records are found through its id, which outlives the records:
// once they are taken, the next export's are its own, whatever the nodes it
// asked for before (here in another order, one of them left out).
TEST_F(CrosswebTest, TakenRecordsLeaveNoTraceInTheNextExport) {
    CNode* a = Node(1);
    CNode* b = Node(2);
    CNode* c = Node(3);
    for (CNode* node : {a, b, c}) Crossweb.GenEntity(String("STMT"), node, nullptr, String("S"), -1);
    const unsigned idA = Id(a), idC = Id(c);
    Crossweb.TakeRecords();

    EXPECT_FALSE(Crossweb.HasEntity(a));
    Crossweb.GenEntity(String("STMT"), c, nullptr, String("C"), -1);
    Crossweb.GenAttr(a, String("Name"), "A");  // before its entity, after another node
    Crossweb.GenEntity(String("STMT"), a, nullptr, String("A"), -1);
    Crossweb.GenAttr(c, String("Name"), "C");
    const auto& records = Crossweb.Collected();
    ASSERT_EQ(records.entities.size(), 2u);
    EXPECT_EQ(records.entities[0].id, idC);
    EXPECT_EQ(records.entities[1].id, idA);
    EXPECT_EQ(Text(records.entities[1].text), "A");
    ASSERT_EQ(records.attributes.size(), 2u);
    EXPECT_EQ(records.attributes[0].entity, idA);
    EXPECT_EQ(Text(records.attributes[0].value), "A");
    EXPECT_EQ(records.attributes[1].entity, idC);
    EXPECT_TRUE(Crossweb.HasEntity(a));
    EXPECT_FALSE(Crossweb.HasEntity(b));
}

// Records handed back lend their long texts' room to the next program's:
// each new text is its own, whatever the text that room held before.
TEST_F(CrosswebTest, TextsWrittenIntoTheRoomOfRecordsHandedBackAreTheirOwn) {
    const auto run = [this](const std::vector<std::u16string>& texts) {
        for (const std::u16string& text : texts) {
            CNode* node = Node();
            Crossweb.GenEntity(String("STMT"), node, nullptr, String(text), -1);
            Crossweb.GenAttr(node, String("VALUE"), String(text));
        }
        crossweb::Records taken = Crossweb.TakeRecords();
        std::string seen;
        for (const auto& e : taken.entities) seen += Text(e.text) + "|";
        for (const auto& a : taken.attributes) seen += Text(a.value) + "|";
        Crossweb.KeepRoomOf(taken.entities, taken.attributes);
        return seen;
    };
    run({u"A LONG FIRST STATEMENT TEXT OF THE FIRST PROGRAM;", u"SHORT", u"ANOTHER LONG TEXT, LONGER THAN INLINE;"});
    EXPECT_EQ(run({u"X = 'CAF\u00C9 AU LAIT ET CR\u00C8ME';", u"Y = 1234567890123;", u"Z"}),
              "X = 'CAF\u00C9 AU LAIT ET CR\u00C8ME';|Y = 1234567890123;|Z|"
              "X = 'CAF\u00C9 AU LAIT ET CR\u00C8ME';|Y = 1234567890123;|Z|");
}

TEST_F(CrosswebTest, TheReadViewFindsEntitiesByTypeRelationAndAttribute) {
    const crossweb::Relationship ports(String("ports"), String("Data"), String("Use"));
    CNode *program = Node(), *port = Node(), *data = Node();
    Crossweb.GenEntity(String("PROGRAM"), program, nullptr, String("P"), -1);
    Crossweb.IncOffset(program);
    Crossweb.GenEntity(String("PORT"), port, program, String("CALL X(A);"), -1);
    Crossweb.GenEntity(String("VAR"), data, port, String("A"), -1);
    Crossweb.GenAttr(port, String("PORTNAME"), "X");
    Crossweb.GenRelation(&ports, port, data);

    crossweb::CTBase base;
    EXPECT_EQ(base.GetIndexRel(String("vardecl")), -1);
    const int rel = base.GetIndexRel(String("ports"));
    int count = 0;
    const std::vector<int> found = base.GetFileEtities(-1, String("PORT"), -1, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(base.GetSerialId(found[0]), Id(port));
    EXPECT_EQ(base.GetAttrValue(found[0], base.GetIndexAttr(String("PORTNAME"))).ToConstChar(), "X");
    EXPECT_EQ(base.GetRelatedEntities(found[0], rel, 1), std::vector<int>{base.GetSeqId(Id(data))});
    EXPECT_EQ(base.GetRelatedEntities(base.GetSeqId(Id(data)), rel, 0), found);
    EXPECT_EQ(base.GetEntity(found[0]).container, int(Id(program)));
    EXPECT_EQ(base.GetEntity(base.GetSeqId(Id(program))).container, -1);
    EXPECT_EQ(base.GetEntityType(base.GetEntity(found[0]).type).ToConstChar(), "PORT");
    EXPECT_EQ(base.GetSeqId(999), -1);
}

TEST_F(CrosswebTest, IdsHaveOneTextFormAndAreReseededFromASavedList) {
    CNode *a = Node(), *b = Node(), *c = Node();
    Id(a);
    Id(b);
    EXPECT_EQ(crossweb::GetCWID(b).ToConstChar(), "00000002");
    unsigned parsed = 0;
    ASSERT_TRUE(crossweb::ParseCWID(crossweb::GetCWID(b), parsed));
    EXPECT_EQ(parsed, 2u);
    // Every digit place, upper-case letters, leading zeros, the highest id.
    for (const auto& [id, text] : {std::pair{0x0u, "00000000"}, std::pair{0xAu, "0000000A"},
                                   std::pair{0x1F2Eu, "00001F2E"}, std::pair{0x12345678u, "12345678"},
                                   std::pair{0x9ABCDEF0u, "9ABCDEF0"}, std::pair{0xFFFFFFFFu, "FFFFFFFF"}}) {
        EXPECT_EQ(crossweb::CWIDToString(id).ToConstChar(), text);
        ASSERT_TRUE(crossweb::ParseCWID(crossweb::CWIDToString(id), parsed));
        EXPECT_EQ(parsed, id);
    }

    LNodeIDPList saved;
    saved.AddToTail(b, 2);
    saved.AddToTail(a, 1);
    saved.AddToTail(c, 0);          // no id
    saved.AddToTail(nullptr, 3);    // no node: the highest id the model gave
    saved.AddToTail(c, 0x7fffffff); // beyond any id made: a damaged list
    saved.AddToTail(a, 4);          // a node given twice keeps its first id
    crossweb::SeedCWIDs(saved);
    EXPECT_EQ(crossweb::GetNodeByCWID(1), a);
    EXPECT_EQ(crossweb::GetNodeByCWID(2), b);
    EXPECT_EQ(crossweb::GetCWID(c).ToConstChar(), "");
    EXPECT_EQ(Id(c), 4u);  // new ids continue above every id given

    crossweb::ForgetCWID(b);
    EXPECT_EQ(crossweb::GetNodeByCWID(2), nullptr);
    EXPECT_EQ(crossweb::IDs().Count(), 2);
    EXPECT_EQ(crossweb::IDs().FindID(2), nullptr);

    // The node asked for last, forgotten or reset, gets a new id.
    EXPECT_EQ(Id(b), 5u);
    crossweb::ForgetCWID(b);
    EXPECT_EQ(Id(b), 6u);
    crossweb::ResetCWIDs();
    EXPECT_EQ(Id(b), 1u);
}

// The list of ids a model saves: in the order given while every id is kept,
// in id order once one is forgotten; a node forgotten and met again gets a
// new id, and its old one names nothing.
TEST_F(CrosswebTest, TheListOfIdsKeepsItsOrderAndAForgottenNodeGetsANewId) {
    // The saved model writes the visited entries: they must be the list's.
    auto listed = [] {
        std::vector<std::pair<unsigned, CNode*>> entries, visited;
        for (const LNodeIDPEntry* e = crossweb::IDs().First(); e; e = e->next) entries.emplace_back(e->id, e->node);
        crossweb::ForEachCWID([&visited](CNode* node, unsigned id) { visited.emplace_back(id, node); });
        EXPECT_EQ(visited, entries);
        EXPECT_EQ(crossweb::CountCWIDs(), int(entries.size()));
        return entries;
    };
    CNode *a = Node(), *b = Node(), *c = Node(), *d = Node();
    LNodeIDPList saved;
    saved.AddToTail(c, 3);
    saved.AddToTail(a, 1);
    saved.AddToTail(b, 2);
    crossweb::SeedCWIDs(saved);
    EXPECT_EQ(Id(d), 4u);
    using Entries = std::vector<std::pair<unsigned, CNode*>>;
    EXPECT_EQ(listed(), (Entries{{3, c}, {1, a}, {2, b}, {4, d}}));
    EXPECT_EQ(crossweb::GetNodeByCWID(3), c);

    crossweb::ForgetCWID(a);
    EXPECT_EQ(listed(), (Entries{{2, b}, {3, c}, {4, d}}));
    EXPECT_EQ(Id(a), 5u);
    EXPECT_EQ(crossweb::GetNodeByCWID(1), nullptr);
    EXPECT_EQ(crossweb::GetNodeByCWID(5), a);
    EXPECT_EQ(Id(b), 2u);

    crossweb::ResetCWIDs();
    for (CNode* node : {d, c, b, a}) Id(node);
    crossweb::ForgetCWID(c);
    crossweb::ForgetCWID(c);  // twice: nothing more
    EXPECT_EQ(listed(), (Entries{{1, d}, {3, b}, {4, a}}));
    EXPECT_EQ(crossweb::GetCWID(c).ToConstChar(), "");
    EXPECT_EQ(crossweb::GetNodeByCWID(2), nullptr);
    EXPECT_EQ(crossweb::HighestCWID(), 4u);
}

TEST_F(CrosswebTest, ASavedModelKeepsTheIdsOfItsNodes) {
    std::string pattern = ::testing::TempDir() + "zvxrefXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const String savedProject = cfg->GetProjectPath();
    cfg->SetProjectPath(String(pattern));
    ErrorTable->Reset();

    auto* program = new CSequence();
    CNode *first = Node(1), *second = Node(2);
    program->AddNext(first);
    program->AddNext(second);
    Id(second);  // ids in another order than the tree's
    Id(first);
    ASSERT_TRUE(SaveTree(program, String("Models/T.tree"), String("DefaultTree")));
    crossweb::ResetCWIDs();
    Id(Node());  // a later process's ids are replaced

    CNode* restored = RestoreTree(nullptr, String("Models/T.tree"), String("DefaultTree"));
    ASSERT_NE(restored, nullptr);
    auto* list = static_cast<CSequence*>(restored);
    EXPECT_EQ(crossweb::GetCWID(list->First()->Get()).ToConstChar(), "00000002");
    EXPECT_EQ(crossweb::GetCWID(list->First()->Next()->Get()).ToConstChar(), "00000001");
    EXPECT_EQ(crossweb::IDs().Count(), 2);

    // The highest ids went to nodes an export made and freed before the
    // save: the kept ids come back unchanged above the list's length, and a
    // later run's new nodes get ids above every one the model ever gave.
    crossweb::ResetCWIDs();
    CNode* made = Node();
    Id(made);          // 1, freed
    Id(list->First()->Get());  // 2
    CNode* also = Node();
    Id(also);          // 3, freed
    CNode* kept = list->First()->Next()->Get();
    Id(kept);          // 4
    CNode* freed = Node();
    Id(freed);         // 5, freed
    crossweb::ForgetCWID(made);
    crossweb::ForgetCWID(freed);
    crossweb::ForgetCWID(also);
    ASSERT_TRUE(SaveTree(restored, String("Models/T.tree"), String("DefaultTree")));
    crossweb::ResetCWIDs();
    restored = RestoreTree(nullptr, String("Models/T.tree"), String("DefaultTree"));
    ASSERT_NE(restored, nullptr);
    list = static_cast<CSequence*>(restored);
    EXPECT_EQ(crossweb::GetCWID(list->First()->Next()->Get()).ToConstChar(), "00000004");
    EXPECT_EQ(crossweb::GetCWID(list->First()->Get()).ToConstChar(), "00000002");
    EXPECT_EQ(Id(Node()), 6u);

    cfg->SetProjectPath(savedProject);
    std::filesystem::remove_all(pattern);
}

}  // namespace
