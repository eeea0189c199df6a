// Generators of the elementary and file declarations and of the ENTRY,
// GENERIC and WHEN constructors. Each runs a base part of its base class (the
// common declaration part, the INITIAL attribute); that part is reached
// through the generator table, so a base class still without a description
// contributes nothing instead of its placeholder.
#include "VAZ/Nodes/GeneratedGen.h"

namespace {

template <class Base>
void BasePart(GenSink& g, CNode& node) {
    const GenClassInfo& base = GenClasses()[Base::ClassMark() - CpliNode::iFamily];
    if (base.state == GenState::Own) base.description(g, node);
}

// "(" descriptors ")" when the list holds a node; no omission test.
void Descriptors(GenSink& g, NodeRefPList* parameters) {
    bool first = true;
    for (NodeRefPEntry* e = parameters ? parameters->First() : nullptr; e; e = e->Next()) {
        CNode* descriptor = e->GetItem() ? e->GetItem()->Get() : nullptr;
        if (!descriptor) continue;
        g.Text(first ? u"(" : u",");
        first = false;
        DescriptorText(g, descriptor);
    }
    if (!first) g.Text(u")");
}

// KEYWORD [( descriptors )] ... INITIAL, in a construct of its own.
template <class Constructor, class Middle>
void ConstructorText(GenSink& g, Constructor& n, const char16_t* keyword, const KeyLex& key, Middle&& middle) {
    g.Begin(ConstrLevel::Phrase, n);
    g.Keyword(keyword, key);
    Descriptors(g, n.Parameters);
    middle();
    BasePart<CpliConstructor>(g, n);
    g.End();
}

}  // namespace

namespace {

// A descriptor (of a parameter, RETURNS, a GENERIC alternative) the source
// wrote is written as its attribute list, as a DECLARE's items are: its
// type constructor leaves out what has no place in a type (LIKE, the area of
// OFFSET) and writes the precision typing completed. A structure writes its
// members through its constructor.
bool WrittenAsItsAttributes(GenSink& g, CpliElementaryDeclare& n) {
    auto* attrs = NodeIf<CpliAttrBase>(n.Attrs.Get());
    if (!g.WritesText() || !n.Item || !attrs || attrs->GetItems().empty()) return false;
    auto* structure = NodeIf<CpliStructureConstructor>(n.TypeConstructor.Get());
    return !structure || structure->Like.Get() || IsEmptySequence(structure->Fields.Get());
}

}  // namespace

void DescribeCpliElementaryDeclare(GenSink& g, CpliElementaryDeclare& n) {
    g.Begin(ConstrLevel::Phrase, n);
    BasePart<CpliDeclare>(g, n);
    g.Son(WrittenAsItsAttributes(g, n) ? n.Attrs.Get() : n.TypeConstructor.Get());
    g.End();
}

// The file description stands for the type constructor, which is not written.
void DescribeCpliFileDeclare(GenSink& g, CpliFileDeclare& n) {
    BasePart<CpliDeclare>(g, n);
    g.NodeKeyword(u"FILE", n);
    g.Son(n.Descr.Get());
}

void DescribeCpliEntryConstructor(GenSink& g, CpliEntryConstructor& n) {
    ConstructorText(g, n, u"ENTRY", n.KeyEntry, [&] {
        g.KeywordIfPresent(n.Reducible ? u"REDUCIBLE" : u"IRREDUCIBLE", n.GetKeyReducible());
        if (n.Returns.Get() && n.KeyReturns.Present()) {
            g.Keyword(u"RETURNS", n.KeyReturns);
            g.Text(u"(");
            g.Son(n.Returns.Get());
            g.Text(u")");
        }
    });
}

void DescribeCpliGenericConstructor(GenSink& g, CpliGenericConstructor& n) {
    ConstructorText(g, n, u"GENERIC", n.KeyGeneric, [] {});
}

// "When" keeps its mixed case.
void DescribeCpliWhenConstructor(GenSink& g, CpliWhenConstructor& n) {
    const GenericDescriptorScope descriptors;
    ConstructorText(g, n, u"When", n.KeyWhen, [] {});
}
