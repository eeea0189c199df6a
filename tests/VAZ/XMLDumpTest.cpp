// The model XML dump: the writer's forms, the element of every node class and
// a small program against its golden file.
#include "NodeTestSupport.h"

#include "VAZ/Debug/DebugStore.h"
#include "baselib/Configuration.h"
#include "servicelib/XMLDocument.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>

namespace {

namespace fs = std::filesystem;

// The stop column is two past the start, in file 1: Keyword(4, 2, 17) covers (1,4,2)-(1,4,4) with
// id 17.
KeyLex Keyword(int line, int column, int id) {
    return KeyLex(FileCoordinate(1, line, column), FileCoordinate(1, line, column + 2), id);
}

// What one writing step puts out.
std::string Written(const std::function<void(DebugStore&)>& write) {
    DebugStore store;
    // Collects the output in memory, where TakeText picks it up, so a form can be compared without
    // a file.
    store.OpenMemory();
    write(store);
    return store.TakeText();
}

// Gives every node below `root` (sons, sequence items, expression types) an id
// in walking order, so a dump does not depend on how many nodes the process
// made before.
void NumberTree(CNode* root) {
    unsigned next = 1;
    std::set<CNode*> seen;
    std::function<void(CNode*)> walk = [&](CNode* node) {
        // A node can be reached by several ways, such as a type shared by two constants. The set
        // gives it one id at the first visit and ends the walk on cycles; null sons use up no id.
        if (!node || !seen.insert(node).second) return;
        node->SetID(next++);
        // The type is walked before the sons, so an expression with id 1 gives its type id 2 and
        // its first son a later one. Changing this order changes the ids in the golden file.
        if (node->IsKindOf(CExpr::ClassMark())) walk(static_cast<CExpr*>(node)->ExprType.Get());
        for (NodeRef* son = node->FirstSon(); son; son = son->Next()) walk(son->Get());
    };
    walk(root);
}

// Attribute names of every start tag, in order (values never hold '"').
std::vector<std::vector<std::string>> StartTagAttributes(const std::string& xml) {
    // The space around '=' is optional because the writer uses both forms, n = "5" and c="3, 120,
    // 7". End tags and the XML declaration don't match, since a letter must follow '<'. Group 2
    // takes the whole run of attributes.
    static const std::regex tag(R"(<([A-Za-z]\w*)((?:\s+\w+\s?=\s?"[^"]*")*)\s*/?>)");
    static const std::regex attribute(R"((\w+)\s?=\s?")");
    std::vector<std::vector<std::string>> tags;
    // The default-made iterator named end marks the end of any match sequence, so the inner loop
    // uses it too.
    for (std::sregex_iterator t(xml.begin(), xml.end(), tag), end; t != end; ++t) {
        // Copied into a named string because the inner iterator keeps positions in it, and a
        // temporary would be gone after the loop header.
        std::string attributes = (*t)[2];
        std::vector<std::string> names;
        for (std::sregex_iterator a(attributes.begin(), attributes.end(), attribute); a != end; ++a)
            names.push_back((*a)[1]);
        tags.push_back(names);
    }
    return tags;
}

bool IsWellFormed(const std::string& xml) {
    // The parsed document is dropped; what counts is whether the loader accepts the text.
    ZvXML::CXMLDocument document;
    return document.LoadFromString(String(xml));
}

class VAZXMLDump : public NodeTest {};

TEST_F(VAZXMLDump, AttributeFormsAndEscaping) {
    // Signed numbers are written in decimal and unsigned ones in hex, so -5 stays "-5" while 255u
    // becomes "ff". Special characters become decimal references, for example '&' to &#38; and a
    // tab to &#9;, but the apostrophe stays as it is and U+00E9 is written as its two UTF-8 bytes.
    struct Case {
        std::function<void(DebugStore&)> write;
        std::string expected;
    } cases[] = {
        {[](DebugStore& s) { s.Store(u"n", -5); }, R"( n = "-5")"},
        {[](DebugStore& s) { s.Store(u"n", 255u); }, R"( n = "ff")"},
        {[](DebugStore& s) { s.Store(u"n", unsigned(-1)); }, R"( n = "ffffffff")"},
        {[](DebugStore& s) { s.Store(u"n", 1.5); }, R"( n = "1.5")"},
        {[](DebugStore& s) { s.Store(u"t", String(u"a<b&c\"d?e\tf'g\u00e9")); },
         " t=\"a&#60;b&#38;c&#34;d&#63;e&#9;f'g\xc3\xa9\""},
        {[](DebugStore& s) { s.Store(u"c", FileCoordinate(3, 120, 7)); }, R"( c="3, 120, 7")"},
        {[](DebugStore& s) { s.Store(u"c", FileCoordinate(0, -1, -1)); }, R"( c="0, -1, -1")"},
        {[](DebugStore& s) { s.Store(u"k", Keyword(4, 2, 17)); },
         R"( k="Coords:(1,4,2)-(1,4,4),id:17,present:1,changed:0")"},
        {[](DebugStore& s) { s.StoreKey(u"Key", KeyLex()); },
         R"(<Key id = "0" start="0, 0, 0" stop="0, 0, 0" present = "0"></Key>)"},
        {[](DebugStore& s) { s.StoreAttrList(String(u"A\"B")); }, R"( AttrList = "A&#34;B")"},
        // A broken surrogate pair cannot be written as UTF-8.
        {[](DebugStore& s) { s << std::u16string_view(u"x\xD800y"); }, "x\xEF\xBF\xBDy"},
    };
    for (const Case& c : cases) EXPECT_EQ(Written(c.write), c.expected);
}

TEST_F(VAZXMLDump, NodesSequencesLinksAndLists) {
    auto* asterisk = new CpliAsterisk();
    // A fixed id makes the links predictable: ids are written in hex without a prefix, so this one
    // shows as "2a".
    asterisk->SetID(0x2a);
    auto* sequence = new CSequence(asterisk);
    // A null item keeps its place in the sequence and shows as <NULL/> after the asterisk.
    sequence->AddNext(nullptr);
    // A reference that holds no node is not the same as a null reference: this one is written as a
    // NodeRef with IDREF "0", a null pointer as <NULL/>.
    NodeRef empty;
    NodeRef holding(asterisk);
    auto* links = new NodeRefPList();
    links->AddToTail(&holding);
    links->AddToTail(nullptr);
    std::string element = NodeXMLText(asterisk);

    // Under a name, a null node or reference keeps the name's element around <NULL/>, but a null
    // link list drops the name and leaves a bare <NULL/>. An empty list still writes its element,
    // <L></L>.
    struct Case {
        std::function<void(DebugStore&)> write;
        std::string expected;
    } cases[] = {
        {[](DebugStore& s) { s << static_cast<CNode*>(nullptr); }, "<NULL/>"},
        {[](DebugStore& s) { s.Store(u"Dest", static_cast<CNode*>(nullptr)); }, "<Dest><NULL/></Dest>"},
        {[&](DebugStore& s) { s.Store(u"Args", sequence); }, "<Args>\n<Sequence>" + element + "<NULL/></Sequence></Args>"},
        {[](DebugStore& s) { s << new CSequence(); }, "\n<Sequence></Sequence>"},
        // Nodes of other families show as nothing but their line.
        {[](DebugStore& s) { s << new CEmpty(); }, "\n"},
        {[](DebugStore& s) { s.Store(u"P", static_cast<NodeRef*>(nullptr)); }, "<P><NULL/></P>"},
        {[&](DebugStore& s) { s.Store(u"P", &empty); }, R"(<P><NodeRef IDREF = "0"/></P>)"},
        {[&](DebugStore& s) { s.Store(u"P", &holding); }, R"(<P><NodeRef IDREF = "2a"/></P>)"},
        {[](DebugStore& s) { s.StoreLinks(u"L", nullptr); }, "<NULL/>"},
        {[](DebugStore& s) { s.StoreLinks(u"L", new NodeRefPList()); }, "<L></L>"},
        {[&](DebugStore& s) { s.StoreLinks(u"L", links); }, R"(<L><NodeRef IDREF = "2a"/><NULL/></L>)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Written(c.write), c.expected);
}

TEST_F(VAZXMLDump, ExpressionElementHasTheRootHeaderAndSons) {
    // The values are chosen to tell the number forms apart: the ids 0x1f, 16 and 17 must appear as
    // "1f", "10" and "11", while the line and column numbers stay decimal.
    auto* asterisk = new CpliAsterisk();
    asterisk->SetID(0x1f);
    asterisk->SetAttributes(5);
    asterisk->SetNodeStart(FileCoordinate(2, 10, 4));
    asterisk->SetNodeEnd(FileCoordinate(2, 10, 5));
    asterisk->SetstartID(16);
    asterisk->SetstopID(17);
    // The two parenthesis keys are left unset and show up twice, first as attributes in this form
    // and then as son elements in the noKey form. An unset key reads changed:1, unlike one made
    // with coordinates, which reads changed:0.
    const std::string none = "Coords:(0,0,0)-(0,0,0),id:0,present:0,changed:1";
    const std::string noKey = R"( id = "0" start="0, 0, 0" stop="0, 0, 0" present = "0">)";
    EXPECT_EQ(NodeXMLText(asterisk),
              "\n<pliAsterisk ID = \"1f\" Attributes = \"5\" NodeStart=\"2, 10, 4\" NodeEnd=\"2, 10, 5\""
              " startID = \"10\" stopID = \"11\" Lp=\"" + none + "\" Rp=\"" + none + "\">"
              "<ExprType><NULL/></ExprType><Lp" + noKey + "</Lp><Rp" + noKey + "</Rp>"
              "<Prosynthesis><NULL/></Prosynthesis></pliAsterisk>");
}

// Every class's element, with the members its constructor gives, is one
// well-formed element named after the class, with no attribute twice.
TEST_F(VAZXMLDump, EveryClassWritesAWellFormedElement) {
    for (int i = 0; i < kNodeClassCount; ++i) {
        const NodeClassInfo& info = NodeClasses()[i];
        std::string xml = NodeXMLText(info.make());
        // Names the class in the failure messages of the checks below, since the loop index alone
        // would say little.
        SCOPED_TRACE(info.name);
        EXPECT_TRUE(IsWellFormed(xml));
        // A result of 0 means the text starts with this string. The space after the name keeps a
        // longer class name with the same beginning from passing.
        EXPECT_EQ(xml.rfind(std::string("\n<") + info.persistentName + ' ', 0), 0u);
        // A set drops repeats, so its size falls below the list's as soon as one tag has a name
        // twice. The tags of nested sons are checked as well, each by itself.
        for (const auto& names : StartTagAttributes(xml))
            EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    }
}

// The value of an attribute of the node's own element, as an XML reader sees it.
std::string AttributeOf(CNode* node, const char* name) {
    ZvXML::CXMLDocument document;
    EXPECT_TRUE(document.LoadFromString(String(NodeXMLText(node))));
    // The std::string is built from the pointer before the temporaries of this expression are
    // destroyed.
    return document.GetRoot().GetAttribute(String(name)).ToConstChar();
}

TEST_F(VAZXMLDump, EnumerationsWriteTheirNamesAndOutOfRangeValues) {
    struct Case {
        std::function<CNode*()> make;
        const char* attribute;
        const char* expected;
    } cases[] = {
        {[] { auto* n = new CpliString(); n->varying = CpliString::NONVARYING; return n; }, "varying", "NONVARYING"},
        {[] { auto* n = new CpliString(); n->kind = CpliString::last_elem_in_enum; return n; }, "kind", "???"},
        {[] { auto* n = new CpliBinaryOp(); n->Operation = CpliBinaryOp::Nop; return n; }, "Operation", "Nop"},
        {[] { auto* n = new CpliBinaryOp(); n->Operation = CpliBinaryOp::last_elem_in_enum; return n; }, "Operation", "???"},
        {[] { auto* n = new CpliAssignment(); n->Operation = -1; return n; }, "Operation", "???"},
        {[] { auto* n = new CpliPointerConst(); n->pointer_type = 2; return n; }, "pointer_type", "???"},
        {[] { auto* n = new CpliFileDescr(); n->organization = CpliFileDescr::oNONE; return n; }, "organization", "oNONE"},
        {[] { auto* n = new CpliProgram(); n->ParseStatus = CpliProgram::Relaxed; return n; }, "ParseStatus", "Relaxed"},
    };
    for (const Case& c : cases) EXPECT_EQ(AttributeOf(c.make(), c.attribute), c.expected) << c.attribute;
}

// The names of the son elements of the node's own element, in order.
std::vector<std::string> SonNames(CNode* node) {
    ZvXML::CXMLDocument document;
    EXPECT_TRUE(document.LoadFromString(String(NodeXMLText(node))));
    std::vector<std::string> names;
    // Goes over direct sons without descending, and keeps repeated names, which the cases below
    // rely on.
    for (ZvXML::CXMLNode son = document.GetRoot().GetFirstChild(); son; son = son.GetNextSibling())
        names.push_back(son.GetName().ToConstChar());
    return names;
}

TEST_F(VAZXMLDump, SonsFollowTheClassChainIncludingRepeatedNames) {
    using Names = std::vector<std::string>;
    // These lists are the parts that several classes share. A case joins them in the order in
    // which the members are written, shared parts first and the class's own members last, so a
    // member added to a shared part needs one change here.
    const Names statement = {"Prosynthesis", "LabelMarks", "Semicolon"};
    const Names block = {"Body", "SubBlocks", "SubDeclarations", "ImplicitDeclares", "Parent", "KeyOrder",
                         "KeyChargraphic", "KeyInline", "Begin", "ImplicitVars"};
    const Names declare = {"Type", "Parent", "TypeConstructor", "TypeOf", "Ident", "Level", "KeyExternal",
                           "KeyExternalName", "KeyList", "KeyOptional", "KeyUnion", "KeyParameter",
                           "KeyReserved", "KeyImported", "KeyByValue", "KeyType"};
    auto join = [](std::initializer_list<Names> parts) {
        Names all;
        for (const Names& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // A name may occur twice in one element: the package has two KeyOrder sons, one from the block
    // part and one of its own, and the declare case has two each of Attrs and TypeOf. A reader
    // must therefore go by position as well as by name.
    struct Case {
        std::function<CNode*()> make;
        Names expected;
    } cases[] = {
        // The package's own CHARGRAPHIC and ORDER records follow the block's.
        {[] { return new CpliPackage(); },
         join({statement, block, {"Key", "Exports", "Reserves", "KeyExports", "KeyReserves", "KeyChargraphic",
                                  "KeyOrder", "KeyReentrant"}})},
        // A missing list shows as a lone null in its place.
        {[] { auto* p = new CpliProcedure(); p->SubEntries = nullptr; return p; },
         join({statement, block, {"Key", "NULL", "KeyRecursive", "KeyMain", "KeyNoexecops", "KeyReentrant",
                                  "KeyFromalien"}})},
        {[] { return new CpliTypeOfDeclare(); }, join({declare, {"Attrs", "Attrs", "TypeOf"}})},
        {[] { return new CpliLabel(); }, {"Declare"}},
    };
    ReportRecorder checks;  // the procedure made without its entry list is reported
    for (const Case& c : cases) EXPECT_EQ(SonNames(c.make()), c.expected);
    // Taken after the whole loop, so the four cases together may cause just this one report.
    EXPECT_EQ(checks.Take(), (std::vector<Report>{{"VAZ\\Nodes\\Block", 121}}));
}

TEST_F(VAZXMLDump, AttributeSetsStartWithTheirListAndNoNodeHeader) {
    // Position 0 means that AttrList follows the element name directly, where the elements of
    // other nodes have their ID.
    EXPECT_EQ(NodeXMLText(new CpliAttrBase()).rfind("\n<pliAttrBase AttrList = \"\" externalname=", 0), 0u);
}

// A small program: a block holding a declaration, an assignment of a sum, a
// READ without KEY and a labelled empty statement.
CpliProgram* SmallProgram(CTypeTable& types) {
    auto* program = new CpliProgram();
    auto* block = new CpliProgramBlock();
    program->SetProgramBlock(block);

    auto* declare = new CpliVarDeclare(String(u"X"));
    declare->Ident = Keyword(2, 9, 4);
    declare->LevelValue = 10;
    // The sequence must hold the declaration before the next lines can ask for First(), whose
    // reference is used twice more.
    block->GetImplicitDeclares()->AddNext(declare);
    // Adds the sequence's own reference to the link list, so the declaration appears here as an
    // IDREF and not as a second element.
    block->SubDeclarations->AddToTail(block->GetImplicitDeclares()->First());

    TypeRef fixed = types.Register(CpliArithmetic::CpliBinFixed(15, 0));
    auto* target = new CpliVar();
    // Points the variable at the same reference as the block's list, which ties the use of X to
    // its declaration.
    target->SetDeclare(block->GetImplicitDeclares()->First());
    target->Key = Keyword(3, 2, 7);
    // Both constants get the one registered type, which tests that shared types are numbered once.
    // The text 'a<b' brings a character that must be escaped into the golden file.
    auto* sum = new CpliBinaryOp(CpliBinaryOp::Plus, new CpliConst(String(u"1"), fixed),
                                 new CpliConst(String(u"'a<b'"), fixed));
    sum->Op = Keyword(3, 8, 9);
    auto* assignment = new CpliAssignment();
    assignment->SetDest(target);
    assignment->SetSrc(sum);
    assignment->Op = Keyword(3, 4, 8);
    block->GetBody()->AddNext(assignment);

    auto* read = new CpliRead();
    read->SetFile(new CpliIdentifier(String(u"F")));
    read->SetKeyRead(Keyword(4, 2, 12));
    block->GetBody()->AddNext(read);

    auto* empty = new CpliEmpty();
    // The label is wrapped in a sequence because a statement can carry several.
    auto* labels = new CSequence(new CpliIdentNode(String(u"L1")));
    empty->SetLabelMarks(labels);
    block->GetBody()->AddNext(empty);

    // Comes last, since a node attached after the numbering would keep an id that depends on what
    // the process made before, and the golden file would no longer match.
    NumberTree(program);
    return program;
}

TEST_F(VAZXMLDump, SmallProgramMatchesItsGoldenFile) {
    CTypeTable types;
    CpliProgram* program = SmallProgram(types);
    std::string xml = NodeXMLText(program);
    // ZIVO_UPDATE_GOLDEN=1 rewrites the golden file after a change of the node tables.
    if (std::getenv("ZIVO_UPDATE_GOLDEN"))
        std::ofstream(std::string(ZIVO_FIXTURES_DIR) + "/VAZ/xml_dump_program.xml", std::ios::binary) << xml;
    // When the file is being rewritten, the temporary stream above is closed at the end of its own
    // statement, so the new text is on disk before this read.
    EXPECT_EQ(xml, ReadFixture("xml_dump_program.xml"));
    EXPECT_TRUE(IsWellFormed(xml));
    EXPECT_EQ(NodeXMLText(program), xml);  // a second dump is the same
}

class VAZTreeXMLDump : public NodeTest {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/vaz-xml-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The project sits one level below the temporary folder, so a file written to "../" would
        // land where a test can look for it and where TearDown removes it.
        folder_ = fs::path(pattern) / "project";
        fs::create_directories(folder_);
        // The configuration is shared with other tests, so the old path is kept here and put back
        // in TearDown.
        saved_ = cfg->GetProjectPath();
        cfg->SetProjectPath(String(folder_.string()));
    }
    void TearDown() override {
        cfg->SetProjectPath(saved_);
        fs::remove_all(folder_.parent_path());
    }

    static std::string FileText(const fs::path& path) {
        // A file that cannot be opened reads as empty text, which fails the comparison with the
        // expected declaration.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder_;
    String saved_;
};

TEST_F(VAZTreeXMLDump, WritesTheDeclarationAndTheTreeUnderTheProject) {
    CTypeTable types;
    CpliProgram* program = SmallProgram(types);
    const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    // The dump hands back the node it was given, and "./" resolves against the project folder, not
    // the working directory.
    EXPECT_EQ(TreeXMLDump(program, u"./main.xml"), program);
    EXPECT_EQ(FileText(folder_ / "main.xml"), declaration + NodeXMLText(program));
    EXPECT_TRUE(IsWellFormed(FileText(folder_ / "main.xml")));

    // A null node still produces a file, holding the declaration and <NULL/>, and the call returns
    // null.
    EXPECT_EQ(TreeXMLDump(nullptr, u"null.xml"), nullptr);
    EXPECT_EQ(FileText(folder_ / "null.xml"), declaration + "<NULL/>");
}

TEST_F(VAZTreeXMLDump, NamesOutsideTheProjectWriteNothing) {
    auto* node = new CpliEmpty();
    // The names climb out directly, climb out through a subfolder, are absolute, or are empty. In
    // each case the node comes back as usual, so a caller cannot tell from the result that nothing
    // was written.
    for (const char16_t* name : {u"../outside.xml", u"sub/../../outside.xml", u"/tmp/outside.xml", u""}) {
        EXPECT_EQ(TreeXMLDump(node, name), node);
    }
    EXPECT_EQ(TreeXMLDump(node, nullptr), node);
    EXPECT_FALSE(fs::exists(folder_.parent_path() / "outside.xml"));
    // An empty folder also shows that no "sub" folder was made on the way.
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(VAZTreeXMLDump, UnopenableFileWritesNothingAndClosingTwiceIsReported) {
    auto* node = new CpliEmpty();
    // Folders missing from the path are not created, so the open fails and the project folder
    // stays empty.
    EXPECT_EQ(TreeXMLDump(node, u"missing/folder/x.xml"), node);
    EXPECT_TRUE(fs::is_empty(folder_));

    ReportRecorder reports;
    DebugStore store;
    // No open call came before, so this single Close already finds nothing to close and is
    // reported.
    store.Close();
    EXPECT_EQ(reports.Take(), (std::vector<Report>{{"VAZ\\Debug\\DebugOutput", 78}}));
}

}  // namespace
