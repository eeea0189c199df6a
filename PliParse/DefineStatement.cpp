// DEFINE ALIAS, DEFINE STRUCTURE and DEFINE ORDINAL: each names a type. The
// definition holds a declaration of the defined name, so that the later
// passes treat the type name like a declared one.
#include "PliParse/Declarations/AttributeParsing.h"
#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"
#include "VAZ/Nodes/Nodes.h"

namespace {

// The one declaration of an alias or ordinal definition: the defined name
// with its attributes.
CSequence* DeclarationOf(const lex& name, PliAttr* attributes) {
    // The node is built from the name token alone, so attributes that follow the name do not widen
    // its extent here.
    auto* declaration = FromToken(new CpliElementaryDeclare(), name);
    declaration->Repr = name.text;
    declaration->Ident = MarkOf(name);
    declaration->SetAttrs(attributes);
    // A sequence of one, because SetDeclares takes the same kind of list that DEFINE STRUCTURE
    // gets from EatDeclareItems.
    return new CSequence(declaration);
}

// The defined name; `message` when the token is none.
bool EatDefinedName(PliParser& parser, int message, lex& name) {
    // A refused token stays consumed and is left in `name`; the form then returns null and
    // EatDefine reads on from the token after it.
    name = parser.Next();
    if (name.kind == ltIdent) return true;
    SyntaxError(name.start, message, name.text);
    return false;
}

CpliDefineNode* EatDefineAlias(PliParser& parser, const lex&) {
    lex name;
    if (!EatDefinedName(parser, 5854, name)) return nullptr;
    auto* attributes = new PliAttr();
    EatAttributeList(parser, *attributes, false);
    auto* alias = new CpliDefineAlias();
    alias->SetDeclares(DeclarationOf(name, attributes));
    return alias;
}

// False also for a null node, another node kind or a declaration without a type constructor. Only
// the outermost constructor is looked at; a structure with dimensions has an array constructor
// there.
bool IsStructure(const CNode* declaration) {
    const auto* declared = declaration && IsNodeKind(declaration, CpliDeclare::ClassMark())
                               ? static_cast<const CpliDeclare*>(declaration)
                               : nullptr;
    const CNode* constructor = declared ? declared->TypeConstructor.Get() : nullptr;
    return constructor && IsNodeKind(constructor, CpliStructureConstructor::ClassMark());
}

CpliDefineNode* EatDefineStructure(PliParser& parser, const lex& define) {
    auto* flat = new CSequence();
    EatDescriptor(parser, false, *flat);
    // The level numbers decide how many declarations come out: 1 A, 2 B, 2 C gives one, with B and
    // C as its members, while 1 A, 2 B, 1 C gives two and is refused below. A lone 1 A gets no
    // structure mark from CompleteItem, since no deeper level follows it.
    CSequence* declarations = EatDeclareItems(flat);
    if (!declarations) return nullptr;
    // The count is tested first, so First() is dereferenced only when there is an item.
    if (declarations->Count() != 1 || !IsStructure(declarations->First()->Get())) {
        SyntaxError(define.start, 5858);
        return nullptr;
    }
    auto* structure = new CpliDefineStructure();
    structure->SetDeclares(declarations);
    return structure;
}

CpliOrdinal* EatOrdinalValue(PliParser& parser) {
    const lex name = parser.Next();
    if (name.kind != ltIdent) {
        SyntaxError(name.start, 5856, name.text);
        parser.Unget(name);
        return nullptr;
    }
    auto* member = FromToken(new CpliOrdinal(), name);
    member->Repr = name.text;
    const lex value = parser.Next();
    // VALUE is optional. Any other token, such as the comma before the next name, goes back for
    // the list to read.
    if (!(value.text == "VALUE")) {
        parser.Unget(value);
        return member;
    }
    const lex open = parser.Next();
    if (open.kind != ltLParen) {
        SyntaxError(open.start, 5738, "VALUE", open.text);
        return nullptr;
    }
    // Set only once the parenthesis has been read, so a member without a VALUE clause never
    // carries this mark.
    member->KeyValue = MarkOf(value);
    member->Value = EatOptionalInteger(parser);
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, 5739, "VALUE", close.text);
        return nullptr;
    }
    return EndAt(member, close);
}

// Binds the item parser and separator, giving EatParenthesisedList a function that needs only the
// parser.
CSequence* EatValueList(PliParser& parser) { return EatList(parser, EatOrdinalValue, ltComma, true); }

CpliDefineNode* EatDefineOrdinal(PliParser& parser, const lex&) {
    lex name;
    if (!EatDefinedName(parser, 5857, name)) return nullptr;
    CSequence* members = EatParenthesisedList(parser, EatValueList, "ordinal value list");
    if (!members) return nullptr;
    auto* ordinal = new CpliDefineOrdinal();
    ordinal->SetOrdinals(members);
    auto* attributes = new PliAttr();
    // FIXED and BINARY are implied by ORDINAL and not written, hence no position; only the
    // precision is read from the source, after the closing parenthesis of the values.
    AddAttribute(*attributes, aFIXED, nullptr);
    AddAttribute(*attributes, aBINARY, nullptr);
    EatPrecisionAttributes(parser, *attributes);
    ordinal->SetDeclares(DeclarationOf(name, attributes));
    return ordinal;
}

using DefineForm = CpliDefineNode* (*)(PliParser& parser, const lex& define);

struct DefineFormRow {
    const char* word;
    DefineForm form;
};

// EatDefine finds its forms only through this table, so a new form needs just a function and a
// row.
constexpr DefineFormRow defineForms[] = {
    {"ALIAS", EatDefineAlias},
    {"STRUCTURE", EatDefineStructure},
    {"ORDINAL", EatDefineOrdinal},
};

DefineForm FormOf(const lex& word) {
    for (const DefineFormRow& row : defineForms)
        if (word.text == row.word) return row.form;
    return nullptr;
}

}  // namespace

CpliStatement* EatDefine(PliParser& parser, const lex& keyword) {
    const lex word = parser.Next();
    const DefineForm form = FormOf(word);
    if (!form) {
        SyntaxError(word.start, 5859, word.text);
        return nullptr;
    }
    // A failed form leaves the statement without a definition; the ";" test
    // below still decides whether the statement stands.
    auto* statement = new CpliDefineStatement();
    // The form runs before the next token is read, and must consume everything up to the
    // semicolon.
    statement->SetDefineNode(form(parser, keyword));
    statement->Key = MarkOf(keyword);
    const lex end = parser.Next();
    if (end.kind != ltSemicolon) {
        SyntaxError(end.start, 5860, end.text);
        // The statement built so far is dropped, and no further tokens are skipped here, unlike in
        // EatDeclare.
        return nullptr;
    }
    statement->Semicolon = MarkOf(end);
    return statement;
}
