#pragma once
// The generator frame: one description per node class serves GenText and
// GenHeader. A description is a function that walks its node once over a
// GenSink; the text sink turns each step into writer calls, the header sink
// into a one-line string. Where text and header really differ, a description
// says so with the named branches (Semicolon, TextOmits, OnText, OnHeader).
//
// The vocabulary (each rule as the frame defines it):
//   Keyword(t, k)   keyword rule: present and changed Out(t, lex), present
//                   Out(lex), absent Out(t); header " " + t
//   NodeKeyword     a keyword at the node's own place (present and changed)
//   Text(t)         Out(t); header " " + t
//   TextOnly(t)     Out(t); nothing in the header
//   Son(x)          son rule for a son of open family: by family, else the
//                   placeholder comment; header " " + the son's header
//   Direct(x)       a son of known family; header: the son's header as it is
//   List(seq, ...)  list rule: empty entries (and omitted ones when asked)
//                   skipped, "," between written entries; header " ," and
//                   " " + each entry's header
//   Placeholder()   the placeholder comment
//   Begin/End/Drop/Back/ForceNewLine   structure: text only
//   Prosynthesis(s) the prosynthesis branch: true when the statement's
//                   prosynthesis was written in its place
//   StatementPrefix(s)        labels and condition prefixes (base part)
//   ProsynthesisLabels(p)     the labels of a prosynthesis (base part)
//   OncePerPass(p, write)     the written mark of a shared prosynthesis
// Comments are written by the frame before a node's description runs, once
// per node: a description never writes them, and a base part called by a
// derived description therefore writes none either.
#include "VAZ/Generation/GenShared.h"
#include "VAZ/Generation/OutText.h"

#include "baselib/NodeText.h"

#include <functional>
#include <string>
#include <string_view>

class CpliNode;
class CpliExpr;
class CpliType;
class CpliStatement;
class CpliProsynthesis;
class CpliCompound;
class CpliCondition;

// A text a description hands the sink: a literal or a node's text stays a
// view (a header appends its units; no String is made for each of the
// thousands of keywords and names a program's headers hold), a String is
// passed on as it is.
class SinkText {
public:
    // A literal or a table's text (null: the empty text).
    SinkText(const char16_t* units) : view_(units ? std::u16string_view(units) : std::u16string_view()) {}
    SinkText(const NodeText& text) : view_(text.view()) {}
    SinkText(const String& text) : view_(text.view()), string_(&text) {}
    // Units that outlive the call.
    explicit SinkText(std::u16string_view units) : view_(units) {}

    // The text as a String: the one given, else one made in `room`.
    const String& AsString(String& room) const { return string_ ? *string_ : (room = String(view_)); }
    // Appends the text's units at once.
    void AppendTo(std::u16string& to) const { to += view_; }

private:
    std::u16string_view view_;
    const String* string_ = nullptr;
};

// Which checked cast a list entry passes before its generator runs.
enum class ListItems { ByFamily, Exprs, Nodes };
// Whether a list leaves out entries whose node is omitted.
enum class Omitted { Written, Skipped };

class VAZ_API GenSink {
public:
    virtual ~GenSink() = default;

    virtual void Keyword(SinkText text, const KeyLex& key) = 0;
    void KeywordIfPresent(SinkText text, const KeyLex& key) {
        if (key.Present()) Keyword(text, key);
    }
    void NodeKeyword(SinkText text, const CNode& node) { Keyword(text, NodeKeyLex(node)); }
    virtual void Text(SinkText text) = 0;
    virtual void TextOnly(SinkText text) {
        OnText([&](OutText& out) {
            String room;
            out.Out(text.AsString(room));
        });
    }
    virtual void Son(CNode* son) = 0;
    virtual void Direct(CpliNode* son) = 0;
    virtual void Direct(CpliExpr* son) = 0;
    virtual void Direct(CpliType* son) = 0;
    virtual void List(CSequence* list, ListItems items = ListItems::ByFamily, Omitted omitted = Omitted::Written,
                      SinkText separator = u",") = 0;
    virtual void Placeholder() = 0;

    virtual void Begin(ConstrLevel level, const CNode& node) = 0;
    virtual void End() = 0;
    virtual void Drop() = 0;
    virtual void Back() = 0;
    virtual void ForceNewLine() = 0;

    virtual bool Prosynthesis(CpliStatement& statement) = 0;
    virtual void StatementPrefix(CpliStatement& statement) = 0;
    virtual void ProsynthesisLabels(CpliProsynthesis& prosynthesis) = 0;

    // The written mark: a prosynthesis shared by several statements is
    // written (text or header) by the first of them in a pass only; `write`
    // runs unless the node was written in this pass, and marks it after.
    template <class F>
    void OncePerPass(CpliNode& prosynthesis, F&& write) {
        if (WrittenInThisPass(prosynthesis)) return;
        write();
        MarkWrittenInThisPass(prosynthesis);
    }

    // Named branches. A statement's ";" is text only: headers end without it.
    virtual void Semicolon(const KeyLex& key) = 0;
    // True in the text when `omitted` holds: the node writes nothing more
    // after its comments, while its header stays complete.
    virtual bool TextOmits(bool omitted) = 0;
    // Runs `f` with the writer (text sink) or with the header being built
    // (its units, appended to in place).
    template <class F>
    void OnText(F&& f) {
        if (OutText* out = Writer()) f(*out);
    }
    template <class F>
    void OnHeader(F&& f) {
        if (std::u16string* header = HeaderText()) f(*header);
    }
    bool WritesText() { return Writer() != nullptr; }

protected:
    virtual OutText* Writer() { return nullptr; }
    virtual std::u16string* HeaderText() { return nullptr; }
};

// The description of a node class: walks the node once over a sink.
using GenDescription = void (*)(GenSink& sink, CNode& node);

// How a class of the node table is generated.
enum class GenState : int {
    Inherited = 0,    // no generator of its own yet: its base's runs
    Own = 1,          // a description of its own
    Placeholder = 2,  // recorded: the class writes the placeholder comment
};

struct GenClassInfo {
    GenState state;
    GenDescription description;  // its own, or the nearest base's
    const char* reason;          // a recorded placeholder's reason, else null
};

// The node table's generators in family order (kNodeClassCount rows).
VAZ_API const GenClassInfo* GenClasses();

// The whole generators behind every node's GenText and GenHeader: the
// comment step, then the description of the node's class.
VAZ_API void GenerateText(CNode& node, OutText& out);
VAZ_API String GenerateHeader(CNode& node);
// The same header appended to `header` (a caller that makes many keeps one
// buffer for them).
VAZ_API void AppendGeneratedHeader(CNode& node, std::u16string& header);

// A parameter descriptor of an ENTRY attribute: under a writer that keeps
// the source, one nobody touched is its source text (typing completes its
// attributes: FIXED BIN is FIXED BINARY(15)); else its generator writes it.
VAZ_API void DescriptorText(GenSink& g, CNode* descriptor);

// A condition's name: under a writer that keeps the source, the short form
// where the source spells it so (`ON UNDF(F) BEGIN;` written anew keeps
// UNDF), else the full name.
VAZ_API String WrittenConditionName(GenSink& g, const CpliCondition& condition);

// The comment step: every flagged comment as "/*" + text + "*/" and a new line.
VAZ_API void WriteComments(const CNode& node, OutText& out);

// Description of a recorded placeholder class: the placeholder comment.
VAZ_API void DescribePlaceholder(GenSink& sink, CNode& node);

// A compound's body: its statements in order, a layout writer told the column
// most of them start at. `AsSons`: each statement brings its own Begin and End
// and the header walks them too; `Direct`: text only, for a statement whose
// written form holds its body.
enum class BodyWalk { AsSons, Direct };
void WriteCompoundBody(GenSink& g, CpliCompound& compound, BodyWalk walk);

// Runs a walk over a text sink on `out`, or over a header sink and returns
// the header built: for tools and tests that drive the vocabulary directly.
VAZ_API void WithTextSink(OutText& out, const std::function<void(GenSink&)>& walk);
VAZ_API String WithHeaderSink(const std::function<void(GenSink&)>& walk);
