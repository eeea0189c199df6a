// Declarations: one DECL entity each, with its name, dimensions, storage
// length, level, structure and include facts and the attributes of its type.
#include "PLIBind/Crossweb/WalkSupport.h"
#include "PliFlow/PliFlow.h"
#include "RAROrer/Process.h"
#include "VAZ/Common/Helpers.h"
#include "baselib/Configuration.h"
#include "baselib/PointerMap.h"

namespace {

using namespace xref;

// The nodes given their type attributes in this export. A structure sends
// its fields' before each field sends its own (and a substructure's fields
// once for every structure above it); the values depend on the type alone,
// so a node is sent them once: a second sending would change no record.
PointerMap<bool> typedNodes;

void SendAttr(CNode* node, const Word& name, const String& value) { Collector().GenAttr(node, name, value); }
void SendAttr(CNode* node, const Word& name, std::u16string_view value) { Collector().GenAttr(node, name, value); }
// Without this overload, a char pointer would take the standard conversion to bool, ahead of any
// conversion to a String, and "FIXED" would be sent as true.
void SendAttr(CNode* node, const Word& name, const char* value) { Collector().GenAttr(node, name, value); }
void SendAttr(CNode* node, const Word& name, int value) { Collector().GenAttr(node, name, value); }
void SendAttr(CNode* node, const Word& name, bool value) { Collector().GenAttr(node, name, value); }

const CpliInt* ConstantBound(const TypeRef& bound) { return NodeIf<CpliInt>(bound.Get()); }

// "1:10,0:3": the constant dimensions in order; a dimension with a missing or
// non-constant bound is left out.
String DimensionsText(const CpliArray* array) {
    // With bounds 1:10, then a non-constant one, then 0:3, the result is "1:10,0:3", so a place in
    // the text is not a dimension number. If nothing is constant, the text stays empty.
    String text;
    for (TypeRefPEntry* e = array->Dims ? array->Dims->First() : nullptr; e; e = e->next) {
        const auto* dimension = NodeIf<CpliDim>(e->GetItem().Get());
        const CpliInt* lower = dimension ? ConstantBound(dimension->Lower) : nullptr;
        const CpliInt* upper = dimension ? ConstantBound(dimension->Upper) : nullptr;
        if (!lower || !upper) continue;
        // The test is on the text built so far, not on the position, so a skipped first dimension
        // leaves no leading comma.
        if (!text.isEmpty()) text += String(u",");
        text += Whole(lower->Int, 0) + String(u":") + Whole(upper->Int, 0);
    }
    return text;
}

// Looks through an array constructor to its item, so an array of structures counts as a structure
// too.
bool IsStructureConstructor(CpliConstructor* constructor) {
    if (auto* array = NodeIf<CpliArrayConstructor>(constructor)) constructor = array->GetItem();
    return NodeIf<CpliStructureConstructor>(constructor) != nullptr;
}

// Decides whether GenDeclaration sends attributes at all; a declaration refused here still gets
// its entity and has its sons walked. An entry type passes only on a CpliVarDeclare.
bool HasDescribedType(const CpliDeclare* declaration, const CType* type) {
    if (NameView(declaration) == u"*" || !type || NodeIf<CpliBuiltin>(type)) return false;
    return !NodeIf<CpliEntryType>(type) || NodeIf<CpliVarDeclare>(declaration);
}

void DeclarationAttributes(CpliDeclare* declaration, CType* type) {
    SendAttr(declaration, u"Name"_text, NameView(declaration));
    if (auto* array = NodeIf<CpliArray>(type)) SendAttr(declaration, u"Dimensions"_text, DimensionsText(array));
    const auto size = static_cast<unsigned long>(GetSize(declaration));
    // Whole units only: a size of 20 with a unit of 8 gives 2, and the remainder is dropped.
    SendAttr(declaration, u"Length"_text, int(size / static_cast<unsigned long>(cfg->GetSizeUnit())));
    // A declaration without a level counts as top level, like one at level 1; one at level 2 gets
    // Level alone.
    if (declaration->Level.Present()) {
        SendAttr(declaration, u"Level"_text, int(declaration->LevelValue));
        if (declaration->LevelValue == 1) SendAttr(declaration, u"TopLevel"_text, true);
    } else {
        SendAttr(declaration, u"TopLevel"_text, true);
    }
    if (IsStructureConstructor(declaration->GetTypeConstructor())) SendAttr(declaration, u"Elementary"_text, false);
    // Either end lying outside file 0 is enough. MarkFromInclude exempts the DECL kind, so the
    // attribute is sent here instead.
    if (declaration->NodeStart().File() != 0 || declaration->NodeEnd().File() != 0)
        SendAttr(declaration, u"FromInclude"_text, true);
    // The null type makes the callee take the declaration's own type and apply its once-per-node
    // check.
    GenTypeAttributes(declaration, nullptr);
}

// Each field goes back through GenTypeAttributes, so a field that is itself a structure passes the
// call on to its own fields.
void FieldTypeAttributes(CpliDeclare* declaration) {
    CpliStructureConstructor* structure = GetStructureConstructor(declaration);
    for (CSeqIterator it(structure ? structure->GetFields() : nullptr); it; ++it)
        if (auto* field = NodeIf<CpliDeclare>(*it)) GenTypeAttributes(field, nullptr);
}

void ArithmeticAttributes(CNode* node, const CpliArithmetic* type) {
    // Only fixed types carry these two: FIXED DECIMAL(7,2) sends Digits 7 and Fraction 2, a float
    // type neither.
    if (type->fixed) {
        SendAttr(node, u"Digits"_text, type->precision);
        SendAttr(node, u"Fraction"_text, int(type->scale));
    }
    SendAttr(node, u"FixedOrFloat"_text, type->fixed ? "FIXED" : "FLOAT");
    SendAttr(node, u"RealOrComplex"_text, type->real ? "REAL" : "COMPLEX");
    SendAttr(node, u"DecimalOrBinary"_text, type->decimal ? "DECIMAL" : "BINARY");
}

}  // namespace

namespace xref {

void GenDeclaration(CpliDeclare* declaration, CNode* parent) {
    // Done before the checks, so the mark is cleared even on a declaration that is then not
    // reported.
    declaration->ResetAttribute(kSynthetic);
    if (!HasValidPosition(declaration) || !ParentAllows(parent) || declaration->GetAttribute(kEmbeddedGenerated))
        return;
    if (FirstWalk()) {
        Collector().GenEntity(u"DECL"_text, declaration, parent, NameView(declaration), -1);
        MarkFaked(declaration);
    }
    // Runs in both walks, unlike the entity and the offset around it, because the second walk asks
    // for the same ids again.
    Collector().CreateCWID(declaration);
    if (FirstWalk()) Collector().IncOffset(declaration);
    CType* type = declaration->Type.Get();
    if (FirstWalk() && HasDescribedType(declaration, type)) DeclarationAttributes(declaration, type);
    if (CpliConstructor* constructor = declaration->GetTypeConstructor())
        CrosswebWalk(constructor->GetInitial(), declaration);
    // Sons that are declarations are passed over here; the others are walked with this declaration
    // as parent.
    for (NodeRef* son = declaration->FirstSon(); son; son = son->Next())
        if (son->Get() && !NodeIf<CpliDeclare>(son->Get())) CrosswebWalk(son->Get(), declaration);
    // Closes the IncOffset above; an early return between the two would leave the nesting of later
    // entities wrong.
    if (FirstWalk()) Collector().DecOffset();
}

// The set is keyed by node address, so entries left from an earlier export would keep a node at
// the same address from getting its attributes.
void ForgetTypedNodes() { typedNodes.Clear(); }

// With a null type, the node is described by its own type, once per export. With a type given, the
// node is described by that type and the once-only check is bypassed, which lets an array's
// declaration take its item's attributes.
void GenTypeAttributes(CNode* node, CNode* type) {
    if (!type) {
        // FirstWalk is tested first, so the second walk adds nothing to the set.
        if (!FirstWalk() || !typedNodes.FindOrInsert(node, true).second) return;
        auto* declaration = NodeIf<CpliDeclare>(node);
        type = declaration && declaration->Type.Get() ? declaration->Type.Get() : node;
    }
    if (!type || type->Family() != CpliNode::ClassMark() || !FirstWalk()) return;
    if (auto* arithmetic = NodeIf<CpliArithmetic>(type)) {
        ArithmeticAttributes(node, arithmetic);
    } else if (auto* string = NodeIf<CpliString>(type)) {
        static const char* const kKinds[] = {"CHARACTER", "BIT", "GRAPHIC"};
        // The range test guards the table index: kind 1 sends BIT, and a kind outside 0 to 2 sends
        // nothing.
        if (string->kind >= 0 && string->kind < 3) SendAttr(node, u"StringKind"_text, kKinds[string->kind]);
    } else if (auto* picture = NodeIf<CpliPicture>(type)) {
        SendAttr(node, u"Picture"_text, GetPicture(node));
        SendAttr(node, u"NormalizedPicture"_text, NormalizePicture(picture->Repr.ToString()));
        auto* arithmetic = NodeIf<CpliArithmetic>(picture->ArithmeticType.Get());
        if (arithmetic && arithmetic->fixed) {
            SendAttr(node, u"Digits"_text, arithmetic->precision);
            SendAttr(node, u"Fraction"_text, int(arithmetic->scale));
        }
    } else if (auto* array = NodeIf<CpliArray>(type)) {
        auto* declaration = NodeIf<CpliDeclare>(node);
        if (!declaration) return;
        if (GetStructureConstructor(declaration))
            FieldTypeAttributes(declaration);
        else
            GenTypeAttributes(node, array->Item.Get());
    } else if (NodeIf<CpliStructure>(type)) {
        if (auto* declaration = NodeIf<CpliDeclare>(node)) FieldTypeAttributes(declaration);
    }
}

// Kinds are compared as whole strings, and only the node's start decides, not its end.
void MarkFromInclude(CNode* node, const String& kind) {
    static const char16_t* const kExempt[] = {u"DECLARATION", u"DECL",  u"DOSPEC", u"LABEL", u"COND",  u"BUILTIN",
                                              u"CALL",        u"CNTRL", u"CONST",  u"EXPR",  u"SLICE", u"VAR"};
    if (node->NodeStart().File() == 0) return;
    for (const char16_t* exempt : kExempt)
        if (kind.view() == exempt) return;
    Collector().GenAttr(node, u"FromInclude"_text, true);
}

}  // namespace xref
