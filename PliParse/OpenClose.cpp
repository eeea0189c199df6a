// OPEN and CLOSE: one statement node per comma-separated file group; the
// nodes of a statement with several groups share one record of the
// statement as written.
#include "PliParse/OpenClose.h"

#include "PliParse/Conditions.h"
#include "PliParse/Declarations/AttributeParsing.h"
#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/Keywords.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"
#include "VAZ/DeclareAttributes/AttributeTable.h"
#include "VAZ/Nodes/Nodes.h"

namespace {

constexpr int kOpenBadSeparator = 5772;
constexpr int kOpenFileMissing = 5773;
constexpr int kCloseFileRepeated = 5774;
constexpr int kCloseEnvironmentUnknown = 5775;
constexpr int kCloseEnvironmentIgnored = 5776;
constexpr int kCloseFileMissing = 5777;
constexpr int kCloseBadSeparator = 5778;

// The groups of one statement into `statements`, each a statement of its
// own; several are tied to one record of the statement as written.
template <class Group>
bool EatFileGroups(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword,
                   Group&& eatGroup, int badSeparator, CpliMultiStatProsynthesis::apType type) {
    // Groups are collected here first and reach `statements` only after the closing ";", so a
    // failure in a later group adds none of the earlier ones.
    auto* groups = new CSequence();
    lex separator;
    for (;;) {
        CpliIOStatement* statement = eatGroup(parser, keyword);
        if (!statement) return false;
        groups->AddNext(statement);
        StartAt(statement, keyword);
        // Previous must be asked before Next takes the separator: in CLOSE FILE(A), FILE(B); the
        // first statement ends at the ")" after A. Both start at CLOSE.
        EndAt(statement, parser.Previous());
        separator = parser.Next();
        if (separator.kind == ltSemicolon) break;
        if (separator.kind != ltComma) {
            SyntaxError(separator.start, badSeparator, separator.text);
            return false;
        }
    }
    // The loop breaks only after adding a group, so a first one exists. It alone gets the labels.
    auto* first = static_cast<CpliStatement*>(groups->First()->Get());
    AttachLabelMarks(first, labels);
    if (groups->Count() == 1) {
        // The statement as written ends at its ";" (the record of several
        // groups holds theirs).
        first->Semicolon = MarkOf(separator);
        statements.AddNext(first);
        return true;
    }
    auto* record = new CpliMultiStatProsynthesis(type);
    // One NodeRef serves all the groups, so each statement leads to the same record. The record's
    // labels come from the first statement, which must have been given them by now.
    auto* recordSlot = new NodeRef(record);
    record->SetLabels(&first->LabelMarks);
    for (CSeqIterator it(groups); it; ++it) {
        auto* statement = static_cast<CpliStatement*>(*it);
        statement->SetProsynthesis(recordSlot);
        record->GetStatements()->AddToTail(statements.AddNext(statement));
    }
    record->Key = MarkOf(keyword);
    StartAt(record, keyword);
    // Here the last token read is the ";", so the record, unlike its statements, runs to the end
    // of the statement as written.
    EndAt(record, parser.Previous());
    return true;
}

// The value and written keyword of OPEN's own options, read from the set.
void TakeOpenOptions(CpliOpen* open, const PliAttr& set) {
    // `item.key` is the keyword as written, while the values come from the set's getters.
    // Attributes outside these four are passed over; EatOpenFile gives the whole set to
    // MakeFileDescr.
    for (const AttrItem& item : set.GetItems()) {
        switch (item.attr) {
        case aTITLE:
            open->KeyTitle = item.key;
            open->SetTitle(set.GetFileTitleA());
            break;
        case aLINESIZE:
            open->SetKeyLineSize(item.key);
            open->SetLineSize(set.GetFileLinesize());
            break;
        case aPAGESIZE:
            open->SetKeyPageSize(item.key);
            open->SetPageSize(set.GetFilePagesize());
            break;
        case aFILE:
            open->KeyFile = item.key;
            open->SetFile(set.GetFileRef());
            break;
        default:
            break;
        }
    }
}

// ENVIRONMENT "(" word ")" of CLOSE: read, reported, not kept.
bool EatCloseEnvironment(PliParser& parser) {
    if (!EatOpenParen(parser, "ENVIRONMENT")) return false;
    const lex word = parser.Next();
    // Either way an error is reported and the word dropped, but only a failed parenthesis check
    // makes the result false. LEAVE gives 5776, a word outside these three 5775.
    switch (StatementKeyword(word)) {
    case kwLEAVE:
    case kwREREAD:
    case kwUNLOAD:
        SyntaxError(word.start, kCloseEnvironmentIgnored, word.text);
        break;
    default:
        SyntaxError(word.start, kCloseEnvironmentUnknown, word.text);
        break;
    }
    return EatCloseParen(parser, "ENVIRONMENT");
}

}  // namespace

CpliOpen* EatOpenFile(PliParser& parser, const lex& keyword) {
    // The OPEN marker makes the attribute reader take FILE(reference).
    PliAttr set;
    AddAttribute(set, synm_OPEN_statement, &keyword.start);
    EatAttributeList(parser, set, false);
    auto* open = new CpliOpen();
    open->SetFileDescr(set.MakeFileDescr());
    TakeOpenOptions(open, set);
    // Without FILE the node is still returned, so the caller can set its keyword mark without a
    // null test.
    if (!set.Is(aFILE)) SyntaxError(keyword.start, kOpenFileMissing, AttrRepr(aFILE));
    return open;
}

CpliClose* EatCloseFile(PliParser& parser, const lex& keyword) {
    auto* close = new CpliClose();
    for (;;) {
        const lex token = parser.Next();
        const int option = StatementKeyword(token);
        if (option == kwFILE) {
            close->KeyFile = MarkOf(token);
            // A second FILE is reported but still read: FILE(A) FILE(B) goes on to call SetFile
            // with B, and the mark is that of the second keyword.
            if (close->GetFile()) SyntaxError(token.start, kCloseFileRepeated, AttrRepr(aFILE));
            CpliExpr* file = EatParenthesisedList(parser, EatExpressionOrAsterisk, "FILE");
            if (!file) return nullptr;
            RegisterContextualUse(file, {aFILE});
            close->SetFile(file);
        } else if (option == kwENVIRONMENT) {
            if (!EatCloseEnvironment(parser)) return nullptr;
        } else {
            // The token that ends the group goes back, since EatFileGroups reads it as the
            // separator.
            parser.Unget(token);
            break;
        }
    }
    // A group without FILE does not stop the statement: for CLOSE; the ";" is put back, 5777 is
    // reported at the keyword and a node is still returned.
    if (!close->GetFile()) SyntaxError(keyword.start, kCloseFileMissing, AttrRepr(aFILE));
    return close;
}

bool EatOpen(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword) {
    auto group = [](PliParser& p, const lex& k) -> CpliIOStatement* {
        CpliOpen* open = EatOpenFile(p, k);
        // Each group gets its own mark of the one OPEN keyword, which EatOpenFile leaves to its
        // caller.
        open->KeyOpen = MarkOf(k);
        return open;
    };
    return EatFileGroups(parser, statements, labels, keyword, group, kOpenBadSeparator,
                         CpliMultiStatProsynthesis::tOpen);
}

// EatCloseFile serves directly as the group reader; its null for a failed argument makes
// EatFileGroups return false.
bool EatClose(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword) {
    return EatFileGroups(parser, statements, labels, keyword, EatCloseFile, kCloseBadSeparator,
                         CpliMultiStatProsynthesis::tClose);
}
