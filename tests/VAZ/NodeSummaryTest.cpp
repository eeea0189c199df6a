// The summary text (Info) of the node classes: every class against the items
// its class table lists, in order, with the enumeration names of the XML dump;
// then the item forms and the guard on nested summaries.
#include "NodeTestSupport.h"

#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Debug/DebugStore.h"
#include "VAZ/Nodes/SummaryItems.h"
#include "servicelib/XMLDocument.h"

#include <map>
#include <set>
#include <sstream>

namespace {

// The items each class adds after its base class's text, in order, by label.
// A label marked "+" is a number written unsigned whatever its member's type.
// The base class is the family's; CpliAttribute writes its own text.
const std::map<std::string, std::string>& SummaryItems() {
    // The map is built on the first call and then shared by reference. An empty item text means
    // that the class adds nothing but its separating blank. The order of the words is the order in
    // which the items must appear, so moving a word changes the expected text, while the order of
    // the entries themselves is free.
    static const std::map<std::string, std::string> items = {
        // Roots and bases.
        {"CpliNode", "+startID +stopID"},
        {"CpliExpr", "+startID +stopID Lp Rp Prosynthesis"},
        {"CpliType", "+startID +stopID"},
        {"CpliStatement", "Prosynthesis Semicolon"},
        {"CpliAsterisk", ""},
        {"CpliCompExpr", ""},
        // Types.
        {"CpliArithmetic", "+scale precision Decimal Fixed Real Sign Scale Precision KeyIEEE KeyNative"},
        {"CpliInt", "Int"},
        {"CpliString", "varying kind Size Repr KeyVarying KeyType KeyNative"},
        {"CpliDim", "Lower Upper"},
        {"CpliAnyType", ""},
        {"CpliArray", "Item"},
        {"CpliEntryType", "Returns"},
        {"CpliGenericType", ""},
        {"CpliWhenType", ""},
        {"CpliArea", "Size KeyNative"},
        {"CpliOffset", "KeyNative"},
        {"CpliPointer", "KeyNative Pointer"},
        {"CpliFile", "File"},
        {"CpliLabelType", "Label"},
        {"CpliEvent", "Event"},
        {"CpliTask", "Task"},
        {"CpliConditionType", "Condition"},
        {"CpliFormatType", "KeyFormat"},
        {"CpliDate", "KeyDate Type"},
        {"CpliPicture", "Repr Picture ArithmeticType StringType"},
        {"CpliBuiltin", "Builtin"},
        {"CpliStructure", ""},
        {"CpliHandleType", "KeyHandle"},
        {"CpliOrdinalType", "KeyOrdinal"},
        {"CpliErrorType", ""},
        // NOMAP entries and attribute records.
        {"CpliNomap", "Index Key"},
        {"CpliAttrBase", "externalname environmentoptions precision scale picture initialto organization"},
        // Simple statements, file descriptions, record I/O.
        {"CpliEmpty", ""},
        {"CpliExit", "Key"},
        {"CpliDelay", "Key"},
        {"CpliDisplay", "Key"},
        {"CpliFileDescr",
         "buffering access usage function KeyBuffering KeyAccess KeyUsage KeyFunction KeyBackwards KeyExclusive "
         "KeyPrint KeyKeyed organization KeyOrganization KeyKeylength KeyKeyloc KeyRecsize KeyRegional KeyBkwd "
         "KeyConsecutive KeyCtlasa KeyGraphic KeyGenkey KeyScalarvarying KeyVsam"},
        {"CpliIOStatement", "KeyFile"},
        {"CpliOpen", "KeyOpen KeyLineSize KeyPageSize KeyTitle"},
        {"CpliClose", "KeyClose"},
        {"CpliRead", "KeyRead KeyInto KeyIgnore KeyKey KeyKeyto KeySet KeyEvent"},
        {"CpliWrite", "KeyWrite KeyFrom KeyKeyfrom KeyKeyto KeyEvent"},
        {"CpliRewrite", "KeyRewrite KeyFrom KeyIgnore KeyKey KeyEvent"},
        {"CpliLocate", "KeyLocate KeyBasedVar KeySet KeyKeyfrom"},
        {"CpliDelete", "KeyDelete KeyKey KeySet KeyEvent"},
        {"CpliUnlock", "KeyUnlock KeyKey"},
        {"CpliFlush", "KeyFlush"},
        // Names and references.
        {"CpliIdentifier", "Repr Key"},
        {"CpliVar", "Declare Key"},
        {"CpliTypeName", "Repr Key"},
        {"CpliTypeRef", "Define Key"},
        {"CpliIdentNode", "Repr Key"},
        {"CpliVarNode", "Declare Key"},
        // Operators, assignments, calls and references.
        {"CpliBinaryOp", "Operation Op OpName"},
        {"CpliAssignment", "Operation By Op OpName"},
        {"CpliBound", "Refer"},
        {"CpliDimension", "Colon"},
        {"CpliConst", "Value Key"},
        {"CpliPointerConst", "pointer_type"},
        {"CpliUnaryOp", "Operation Op OpName"},
        {"CpliCallOrSlice", "EntryName Bracket"},
        {"CpliCall", "EntryName Bracket"},
        {"CpliBuiltinCall", "description Repr"},
        {"CpliBuiltinSubroutine", "description"},
        {"CpliSlice", "Bracket"},
        {"CpliLocator", "Key"},
        {"CpliHandle", "Handle"},
        {"CpliRoughOf", "Key"},
        {"CpliOf", "Of"},
        {"CpliDefined", "Key"},
        {"CpliISub", "i Key"},
        // Allocation, stream I/O, conditions, entry constructors.
        {"CpliAllocateNode", "+level Level Parent"},
        {"CpliAllocate", "Key"},
        {"CpliFreeNode", ""},
        {"CpliFree", "Key"},
        {"CpliPutGet", "Key KeyAllOrFlow KeyData KeyEdit KeyList KeySkip KeySnap KeyString type"},
        {"CpliPut", "KeyLine KeyPage"},
        {"CpliGet", "KeyCopy"},
        {"CpliFormat", "Key"},
        {"CpliFormatItem", "format"},
        {"CpliCondition", "type"},
        {"CpliOn", ""},
        {"CpliSignal", "Key"},
        {"CpliResignal", "Key"},
        {"CpliRevert", "Key"},
        {"CpliDuplicate", ""},
        {"CpliDupStr", ""},
        {"CpliDoDuplicate", ""},
        {"CpliConstructor", "KeyInitial initialto"},
        {"CpliEntryConstructor",
         "KeyEntry KeyReturns caller linkage KeyFetchable KeyByAddr KeyRetcode KeyDescriptor KeyReducible KeyCaller "
         "KeyLinkage KeyInter KeyLimited"},
        // Constructors, DEFINE statements, declarations.
        {"CpliGenericConstructor", "KeyGeneric"},
        {"CpliWhenConstructor", "KeyWhen"},
        {"CpliStructureConstructor", "KeyLike"},
        {"CpliAreaConstructor", "KeyArea KeyNative"},
        {"CpliStringConstructor", "KeyString"},
        {"CpliArrayConstructor", "Lp"},
        {"CpliSimpleConstructor", ""},
        {"CpliOffsetConstructor", "Offset"},
        {"CpliProsynthesisConstructor", "Expression"},
        {"CpliDefineNode", ""},
        {"CpliDefineAlias", ""},
        {"CpliOrdinal", "KeyValue Repr Value"},
        {"CpliDefineOrdinal", ""},
        {"CpliDefineStructure", ""},
        {"CpliDefineStatement", "Key"},
        {"CpliDeclareStatement", "Key"},
        {"CpliDeclare",
         "Type Repr Parent ExternalName Ident Level KeyExternal KeyExternalName KeyList KeyOptional KeyUnion "
         "KeyParameter KeyReserved KeyImported KeyByValue KeyType +LevelValue +Offset +Size"},
        {"CpliElementaryDeclare", ""},
        {"CpliTypeOfDeclare", ""},
        {"CpliACTDeclare", ""},
        {"CpliMemoryDeclare", "Aligned"},
        {"CpliControlDeclare", "Implementation"},
        {"CpliConstantDeclare", "KeyValue"},
        {"CpliFileDeclare", ""},
        {"CpliVarDeclare", "KeyPosition KeyStorage KeyNormal KeyConnected KeyAssignable storage"},
        // Blocks, procedures, IF, GOTO, DO headers.
        {"CpliLabel", "Subscript"},
        {"CpliEntry", "Key Procedure"},
        {"CpliCompound", "SourceLinesNum"},
        {"CpliExec", "type Exec KeyType KeyBody BodyText"},
        {"CpliBlock", "Parent KeyOrder KeyChargraphic KeyInline Begin"},
        {"CpliProgramBlock", ""},
        {"CpliProcedure", "Key KeyRecursive KeyMain KeyNoexecops KeyReentrant KeyFromalien"},
        {"CpliEnd", "kEnd"},
        {"CpliPackage", "Key KeyExports KeyReserves KeyChargraphic KeyOrder KeyReentrant"},
        {"CpliIf", "IfKey ThenKey ElseKey"},
        {"CpliGoto", "Key To"},
        {"CpliDoHeader", "UpthruKey DownthruKey EqualKey WhileKey UntilKey ToKey ByKey RepeatKey LoopKey type"},
        // Control statements, constants, decisions, the program, prosynthesis bases.
        {"CpliDo", "Key"},
        {"CpliWhen", "Prosynthesis Key"},
        {"CpliSelect", "Key"},
        {"CpliStop", "Key"},
        {"CpliLeave", "Key"},
        {"CpliIterate", "Key"},
        {"CpliWait", "Key"},
        {"CpliReturn", "Key"},
        {"CpliCallStatement", "Key KeyTask"},
        {"CpliFetch", "Key KeySet KeyTitle"},
        {"CpliRelease", "Key"},
        {"CpliControlConst", "Key"},
        {"CpliCPConst", "type Key"},
        {"CpliFileConst", "Key"},
        {"CpliDecision", "Statement Proc Var Type ID Sid CWID"},
        {"CpliProgram", "ParseStatus"},
        {"CpliCast", ""},
        {"CpliStructureCast", ""},
        {"CpliFieldCast", "CastTo"},
        {"CpliProsynthesis", "Labels Semicolon"},
        {"CpliWhenProsynthesis", "When Statement"},
        {"CpliSelectProsynthesis", "Key Expression End"},
        // Prosyntheses, DEFAULT and threads.
        {"CpliAssnProsynthesis", "Right Op By"},
        {"CpliDoProsynthesis", "Body Key"},
        {"CpliFactorisedDeclare", "+level Level Lp Aster Declare"},
        {"CpliDeclareProsynthesis", "KeyDcl"},
        {"CpliFactorisedDefault", "Lp Default"},
        {"CpliDefaultProsynthesis", "KeyDft"},
        {"CpliMultiStatProsynthesis", "Key Type"},
        {"CpliExprProsynthesis", ""},
        {"CpliRange", "kind First Last"},
        {"CpliTarget", "KeyRange kind"},
        {"CpliDefault", ""},
        {"CpliDefaultStatement", "KeyDft"},
        {"CpliAttach", "Key KeyThread KeyEnv"},
        {"CpliWaitThread", "Key KeyThread"},
        {"CpliDetach", "Key KeyThread"},
    };
    return items;
}

// Splits on runs of white space, so an empty item text gives no words. Where a table entry is
// broken over several literals, each piece but the last must end in a blank: without it
// "KeyExclusive " and "KeyPrint" would join to one label that no member has.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Returns a std::string of its own, because callers pass temporaries such as the result of Info(),
// which end with the full expression.
std::string Utf8(const String& text) { return text.ToConstChar(); }

// Switches the keyword-token items on or off while it lives.
class TokenItems {
public:
    // The old setting is read in the initializer, before the body overwrites it.
    explicit TokenItems(bool on) : saved_(PLICfg->GetDumpGenerationInfo()) { PLICfg->SetDumpGenerationInfo(on); }
    // Puts back the setting found on entry, also when a failed ASSERT leaves the test early, so
    // later tests are not affected.
    ~TokenItems() { PLICfg->SetDumpGenerationInfo(saved_); }
    // A copy would restore the setting a second time, at the end of its own life.
    TokenItems(const TokenItems&) = delete;
    TokenItems& operator=(const TokenItems&) = delete;

private:
    bool saved_;
};

// The keyword lies in file 1 and ends two columns after its start on the same line. Keyword(4, 2,
// 17) therefore prints as Coords:(1,4,2)-(1,4,4),id:17.
KeyLex Keyword(int line, int column, int id) {
    return KeyLex(FileCoordinate(1, line, column), FileCoordinate(1, line, column + 2), id);
}

// What one round of the all-classes test puts into the members.
struct Filling {
    int enumValue;
    bool linksHoldNodes;  // else every link is set but empty, every type reference null
};

// Gives every member with an item form a value of its own: negative signed
// numbers, large unsigned ones, distinct texts and keyword positions, linked
// labels and an any-type.
void Fill(CNode* node, const Filling& filling) {
    // Counts each visited member, also those the switch leaves alone, so a value tells the
    // position of its member and two swapped items show up in the comparison.
    int k = 0;
    ForEachNodeMember(node, [&](const NodeMemberInfo& m, void* field) {
        ++k;
        switch (m.kind) {
        // The first member would get -2. Being negative, it prints differently in the two number
        // forms: -2 as signed, 4294967294 under a "+" label.
        case NodeMemberKind::Integer: *static_cast<int*>(field) = -(k + 1); break;
        // Above the largest int, so a summary that printed the member as signed would show it:
        // 4000000001 would come out as -294967295.
        case NodeMemberKind::Unsigned: *static_cast<unsigned*>(field) = 4000000000u + unsigned(k); break;
        // Writes through an int pointer, which relies on the enumeration members having the size
        // of an int.
        case NodeMemberKind::Enum: *static_cast<int*>(field) = filling.enumValue; break;
        case NodeMemberKind::String: *static_cast<NodeText*>(field) = String("t" + std::to_string(k)); break;
        case NodeMemberKind::Key: *static_cast<KeyLex*>(field) = Keyword(k, 2, 100 + k); break;
        // With linksHoldNodes false the NodeRef itself exists but holds null. This is a different
        // case from a null link pointer, and both must leave the item out.
        case NodeMemberKind::Link:
            *static_cast<NodeRef**>(field) = new NodeRef(filling.linksHoldNodes ? new CpliLabel() : nullptr);
            break;
        case NodeMemberKind::TypeRef:
            *static_cast<TypeRef*>(field) =
                filling.linksHoldNodes ? TypeRef(new NodeRef(new CpliAnyType())) : TypeRef();
            break;
        // Members of other kinds keep what make() gave them; they have no item form, and Item
        // reports a failure if the table lists one.
        default: break;
        }
    });
}

// The name the XML dump writes for an enumeration attribute of the node.
std::string DumpedName(CNode* node, const std::string& attribute) {
    // Dumps the node, parses the dump again and reads the attribute from the root element. The
    // expected enumeration names thus come from the dump, and the test needs no name tables of its
    // own.
    ZvXML::CXMLDocument document;
    EXPECT_TRUE(document.LoadFromString(String(NodeXMLText(node))));
    return Utf8(document.GetRoot().GetAttribute(String(attribute)));
}

// Looks only in the member array of the class given, and returns null for an unknown name, which
// Item turns into a test failure.
const NodeMemberInfo* MemberNamed(const NodeClassInfo& info, const std::string& name) {
    for (int k = 0; k < info.memberCount; ++k)
        if (name == info.members[k].name) return &info.members[k];
    return nullptr;
}

// One item as the forms of the summary text write it, from the member's kind.
std::string Item(CNode* node, const NodeClassInfo& info, std::string label, bool tokens) {
    // The label is taken by value so that the mark can be cut off before the member is looked up.
    // Reading label[0] is fine because Words yields no empty words.
    const bool asUnsigned = label[0] == '+';
    if (asUnsigned) label.erase(0, 1);
    const NodeMemberInfo* m = MemberNamed(info, label);
    // A label without a member is a mistake in the table. It is reported with its class, and the
    // empty text lets the comparison go on instead of following a null pointer.
    if (!m) {
        ADD_FAILURE() << info.name << " has no member " << label;
        return {};
    }
    void* field = m->field(node);
    switch (m->kind) {
    case NodeMemberKind::Integer:
    case NodeMemberKind::Unsigned: {
        // Both kinds are read as int and turned back for printing. The conversion to unsigned
        // works modulo 2^32, so 4000000001, read as -294967295, prints as 4000000001 again. A
        // number item also begins with a blank of its own, unlike a text item.
        const int value = *static_cast<int*>(field);
        const bool isUnsigned = asUnsigned || m->kind == NodeMemberKind::Unsigned;
        return " " + label + ":" + (isUnsigned ? std::to_string(unsigned(value)) : std::to_string(value)) + "; ";
    }
    case NodeMemberKind::String: return label + ":" + Utf8(static_cast<NodeText*>(field)->ToString()) + "; ";
    case NodeMemberKind::Enum: {
        const std::string name = DumpedName(node, label);
        return name == "???" ? label + ": ???; " : label + ":" + name + "; ";
    }
    case NodeMemberKind::Key:
        // With the setting off the item vanishes altogether, its blanks included. With it on, the
        // text ends in a line break and one blank, which then stands before whatever follows.
        return tokens ? " " + label + " " + Utf8(static_cast<KeyLex*>(field)->ToString()) + "\n " : "";
    case NodeMemberKind::Link: {
        // Neither a null link nor an empty NodeRef leaves a label behind. The nested text is taken
        // from the linked node's own Info(), so this checks how it is embedded and not what it
        // says; the node's own class is checked in its own turn.
        NodeRef* link = *static_cast<NodeRef**>(field);
        return link && link->Get() ? label + ":" + Utf8(link->Get()->Info()) + "; " : "";
    }
    case NodeMemberKind::TypeRef: {
        // Unlike a link, a type reference shows its label even when empty, as "Type(null) ". It is
        // set in parentheses and has no semicolon.
        CType* type = static_cast<TypeRef*>(field)->Get();
        return label + "(" + (type ? Utf8(type->Info()) : "null") + ") ";
    }
    default: ADD_FAILURE() << info.name << "." << label << " has no item form"; return {};
    }
}

// The summary the class tables above give for `node` as an `info`: the base
// class's part, one blank, then the class's items.
std::string Expected(CNode* node, const NodeClassInfo& info, bool tokens) {
    // Climbs the base classes by calling itself until it reaches a class outside the table. The
    // calls to Info() below are qualified by class, which switches virtual dispatch off; a plain
    // node->Info() would return the whole summary under test as its own expected base part.
    const std::string base(info.base);
    std::string text;
    if (base == "CNode" || base == "CType")
        text = Utf8(node->CNode::Info());
    else if (base == "CExpr")
        text = Utf8(static_cast<CExpr*>(node)->CExpr::Info());
    else if (base == "CpliAttribute")
        text = Utf8(NodeAs<CpliAttribute>(node)->CpliAttribute::Info());
    else
        text = Expected(node, *FindNodeClass(base), tokens);
    // One blank for each class level, also where the class has no items. A fresh CpliEmpty thus
    // ends in "stopID:0; " followed by one blank for CpliStatement and one for itself.
    text += ' ';
    // at() throws for a class missing from the table, so the caller leaves such classes out first.
    for (const std::string& label : Words(SummaryItems().at(std::string(info.name)))) text += Item(node, info, label, tokens);
    return text;
}

class VAZNodeSummary : public NodeTest {};

TEST_F(VAZNodeSummary, TheTableNamesEveryClassButTheAttributeSet) {
    // Comparing two sets finds errors both ways: a registered class without an entry and an entry
    // whose class is not registered. The next test depends on this one, because it passes over
    // classes without an entry in silence.
    std::set<std::string> family;
    for (int i = 0; i < kNodeClassCount; ++i) family.insert(std::string(NodeClasses()[i].name));
    family.erase("CpliAttribute");
    std::set<std::string> listed;
    for (const auto& [name, items] : SummaryItems()) listed.insert(name);
    EXPECT_EQ(listed, family);
}

// Every class, with every enumeration at the values around each table's
// bounds, with links holding nodes and with links empty, with and without the
// token items.
TEST_F(VAZNodeSummary, EveryClassShowsItsItemsInOrderWithTheDumpsNames) {
    // These are 20 rounds, run once with and once without the token items. Only the round with
    // value 0 has empty links. A new enumeration value that moves the end of a name table needs
    // its neighbours added here.
    const Filling fillings[] = {{-1, true}, {0, false}, {1, true},   {2, true},   {3, true},   {4, true},
                                {5, true},  {6, true},  {7, true},   {11, true},  {12, true},  {13, true},
                                {14, true}, {15, true}, {51, true},  {53, true},  {54, true},  {130, true},
                                {255, true}, {256, true}};
    for (bool tokens : {true, false}) {
        // Lives for one pass of the outer loop, so the summary, the expected text and the
        // summaries nested in both are made under the same setting.
        TokenItems switched(tokens);
        for (const Filling& filling : fillings) {
            for (int i = 0; i < kNodeClassCount; ++i) {
                const NodeClassInfo& info = NodeClasses()[i];
                // Leaves out CpliAttribute, which writes its own text and has no entry to look up.
                if (!SummaryItems().count(std::string(info.name))) continue;
                CNode* node = info.make();
                Fill(node, filling);
                // The failure message of the comparison shows neither the class nor the round, so
                // the trace adds both.
                SCOPED_TRACE(std::string(info.name) + " enum " + std::to_string(filling.enumValue));
                // Stops at the first difference. One wrong item form would otherwise be reported
                // again for many classes in each round.
                ASSERT_EQ(Utf8(node->Info()), Expected(node, info, tokens));
            }
        }
    }
}

TEST_F(VAZNodeSummary, ItemFormsAndBlanks) {
    TokenItems off(false);
    auto* node = new CpliNode();
    node->SetstartID(1);
    node->SetstopID(2);
    // The two blanks before startID have separate sources: one divides the class from its base
    // text, the other belongs to the number form.
    EXPECT_EQ(Utf8(node->Info()), "pliNode  startID:1;  stopID:2; ");

    // A statement without a prosynthesis adds only its blank; an empty link
    // is no link.
    auto* empty = new CpliEmpty();
    EXPECT_EQ(Utf8(empty->Info()), "pliEmpty  startID:0;  stopID:0;   ");
    empty->Prosynthesis = new NodeRef();
    EXPECT_EQ(Utf8(empty->Info()), "pliEmpty  startID:0;  stopID:0;   ");

    // The attribute record starts with the attribute list, not with a node text.
    EXPECT_EQ(Utf8((new CpliAttrBase())->Info()),
              "AttrList:;  externalname:; environmentoptions:;  precision:0;  scale:0; picture:; initialto:iNONE; "
              "organization:oCONSECUTIVE; ");

    auto* declare = new CpliVarDeclare(String(u"X"));
    declare->storage = CpliVarDeclare::StorageType(7);
    declare->LevelValue = 1;
    // Parent is null and the token items are off, so both leave no trace between the others, while
    // the empty ExternalName keeps its label.
    EXPECT_EQ(Utf8(declare->Info()),
              "pliVarDeclare  startID:0;  stopID:0;  Type(null) Repr:X; ExternalName:;  LevelValue:1;  Offset:0; "
              " Size:0;   storage: ???; ");
}

TEST_F(VAZNodeSummary, TokenItemsFollowTheSettingEachOnItsOwnLine) {
    auto* exit = new CpliExit();
    // Only Key is set. Semicolon keeps its initial state, and the text below shows that a keyword
    // which is not present is written all the same.
    exit->Key = Keyword(4, 2, 17);
    const std::string node = "pliExit  startID:0;  stopID:0; ";
    {
        // The inner block ends this switch before the next one is made, so each restores the value
        // it found.
        TokenItems on(true);
        // Semicolon comes first because it belongs to the base class CpliStatement. Before each
        // label stand the blank of the class level and the blank of the item; the blank after the
        // line break closes the item before.
        EXPECT_EQ(Utf8(exit->Info()), node + "  Semicolon Coords:(0,0,0)-(0,0,0),id:0,present:0,changed:1\n "
                                             "  Key Coords:(1,4,2)-(1,4,4),id:17,present:1,changed:0\n ");
    }
    TokenItems off(false);
    // What remains are the blanks of the two class levels, CpliStatement and CpliExit.
    EXPECT_EQ(Utf8(exit->Info()), node + "  ");
}

TEST_F(VAZNodeSummary, NamesFromTheEnumerationTables) {
    TokenItems off(false);
    // Each case pairs a node with the piece of text that its enumeration value must produce.
    // Values with a name stand beside values without one, such as description 130 against 256.
    struct Case {
        CNode* node;
        const char* item;
    } cases[] = {
        {new CpliBuiltinCall(CpliBuiltinCall::BuiltinDescription(130), String(u"ENDFILE")), "description:ENDFILE; "},
        {new CpliBuiltinCall(CpliBuiltinCall::BuiltinDescription(51), String(u"NULL")), "description:_NULL; "},
        {new CpliBuiltinCall(CpliBuiltinCall::BuiltinDescription(256), String(u"X")), "description: ???; Repr:X; "},
        {new CpliCPConst(CpliCPConst::ConstType(2)), "type:ctAnyconst; "},
        {new CpliMultiStatProsynthesis(CpliMultiStatProsynthesis::apType(4)), "Type: ???; "},
    };
    // Searches for the item alone, so changes to other items do not break these cases. The item is
    // printed on failure to tell which case it was.
    for (const Case& c : cases) EXPECT_NE(Utf8(c.node->Info()).find(c.item), std::string::npos) << c.item;
    auto* condition = new CpliCondition();
    condition->type = CpliCondition::ConditionType(53);
    // The blank in front makes sure that "type" is the whole label and not the end of a longer
    // one.
    EXPECT_NE(Utf8(condition->Info()).find(" type:ctNOUNKNOWN; "), std::string::npos);
}

TEST_F(VAZNodeSummary, NestedSummariesEmbedTheirChainsAndStopAtACircle) {
    TokenItems off(false);
    auto* outer = new CpliDeclare(String(u"A"));
    auto* inner = new CpliDeclare(String(u"B"));
    auto* leaf = new CpliDeclare(String(u"C"));
    // The chain runs from C over B to A, so the summary of C holds that of B, which in turn holds
    // that of A.
    inner->Parent = new NodeRef(outer);
    leaf->Parent = new NodeRef(inner);
    const std::string text = Utf8(leaf->Info());
    // The text expected inside is what inner gives when asked directly: nesting must not change a
    // summary as long as no limit is met.
    EXPECT_NE(text.find("Repr:C; Parent:" + Utf8(inner->Info()) + "; "), std::string::npos);
    EXPECT_NE(text.find("Repr:B; Parent:" + Utf8(outer->Info()) + "; "), std::string::npos);

    // A statement and its prosynthesis that name each other: the second visit
    // of a node is cut short.
    auto* when = new CpliWhenProsynthesis();
    auto* statement = new CpliEmpty();
    when->Statement = new NodeRef(statement);
    statement->Prosynthesis = new NodeRef(when);
    const std::string circle = Utf8(when->Info());
    // The dots are expected at Statement and not at Prosynthesis. The walk goes from when to
    // statement and into when once more, and stops where statement would be written a second time.
    EXPECT_NE(circle.find("Statement:...; "), std::string::npos) << circle;
    // The nesting limit could also end a circle in dots, but only after many rounds. The bound on
    // the length asks for a stop at the repeated node.
    EXPECT_LT(circle.size(), 1000u);

    // A chain deeper than the limit ends in "..." too.
    auto* deepest = new CpliDeclare(String(u"D0"));
    // Makes kSummaryNestingLimit + 5 declarations on top of D0, each the child of the one before,
    // so the chain passes the limit whatever its value.
    for (int level = 1; level <= kSummaryNestingLimit + 5; ++level) {
        auto* next = new CpliDeclare(String("D" + std::to_string(level)));
        next->Parent = new NodeRef(deepest);
        // The variable moves on to the newest node, from which the whole chain can be followed
        // back to D0.
        deepest = next;
    }
    const std::string deep = Utf8(deepest->Info());
    EXPECT_NE(deep.find("Parent:...; "), std::string::npos);
    // D0 is the far end of the chain, so its text is missing only if the walk really stopped
    // before it.
    EXPECT_EQ(deep.find("Repr:D0;"), std::string::npos);
}

}  // namespace
