#pragma once
// OutText: the sink into which every node generator writes its PL/I text.
// Which layout comes out is the business of the writer behind it: FileText
// writes plain text between output margins; later writers keep the source's
// layout or its include and macro structure. Generators reach a writer only
// through these operations.
#include "VAZ/Common/Export.h"
#include "baselib/FileCoordinate.h"
#include "baselib/String.h"

#include <string_view>

class lex;

// The kind of construct that Begin opens.
enum class ConstrLevel : int {
    Phrase = 1,     // expressions, types, attributes: parts of a statement
    Line = 2,       // statements
    Paragraph = 3,  // procedures, packages, some declarations and statements
};

class VAZ_API OutText {
public:
    // Generators only test the type against Plain.
    enum GeneratorType : int { Plain = 0, KeepLayout = 1, MultiFile = 2, Smart = 4 };

    OutText() : type_(Smart) {}
    explicit OutText(GeneratorType type) : type_(type) {}
    OutText(const OutText&) = default;
    OutText& operator=(const OutText&) = default;

    GeneratorType Type() const { return type_; }

    // A keyword written as new text at the place of its source token.
    virtual void Out(const String& text, lex& token) = 0;
    // One token of new text; the writer separates it by its blank rules.
    virtual void Out(const String& text) = 0;
    // A token as the source has it (its text, positions and id).
    virtual void Out(lex& token) = 0;
    // Opens a construct whose source runs from start to stop; closed by End.
    virtual void Begin(ConstrLevel level, const FileCoordinate& start, const FileCoordinate& stop) = 0;
    virtual void End() = 0;
    // Opens a construct starting on a new line at the left margin; closed by End.
    virtual void Drop() = 0;
    // Gives the innermost construct its enclosing construct's indentation and
    // starts a new line (END under the statement that opened the block).
    virtual void Back() = 0;
    virtual bool Open() = 0;
    virtual bool Append() = 0;
    // Ends the output; false when it could not be written (reported).
    virtual bool Close() = 0;
    virtual void ForceNewLine() = 0;
    virtual void SetUnordered() {}
    virtual void ResetUnordered() {}
    virtual void GroupBegin(const lex&) {}
    virtual void GroupEnd() {}
    // The source column shared by most of the following statements.
    virtual void SetCurrentOffset(int) {}
    virtual void ResetCurrentOffset() {}
    // Text that may span lines, written as it stands (comments, header).
    virtual void OutString(const String& text) = 0;
    // Writes the source text from start to stop (a statement nobody
    // touched) as it stands instead of its generated text; false when the
    // writer keeps no source text, and the generators write it.
    virtual bool CopySource(const FileCoordinate&, const FileCoordinate&) { return false; }
    // The same for a part of a statement written anew (an expression, a
    // condition nobody touched): its source text from start to stop.
    virtual bool CopySourcePart(const FileCoordinate&, const FileCoordinate&) { return false; }
    // The same for a PROCEDURE statement nobody touched, whose body the
    // generators write: also copied by a writer that writes statements
    // token by token, as their words alone do not keep a condition prefix's
    // lines and spelling.
    virtual bool CopySourceHeader(const FileCoordinate& start, const FileCoordinate& stop) {
        return CopySourcePart(start, stop);
    }
    // Whether the source spells `word` at `at`: a writer that keeps the
    // source keeps a short form the source chose (a condition's UNDF).
    virtual bool SpellsAt(const FileCoordinate&, std::u16string_view) { return false; }

protected:
    // A writer is always used and destroyed as its concrete class.
    ~OutText() = default;

private:
    GeneratorType type_;
};

// True for a position without source text: a negative line or column.
inline bool IsUndefinedPosition(const FileCoordinate& at) { return at.Line() < 0 || at.Column() < 0; }
