#pragma once
// The preprocessor's token source: cuts the character stream of a
// SourceBuffer into raw tokens (blanks and comments included), knows the
// 48-character spellings and the configured or autodetected OR and NOT signs,
// and stamps each token with the lexer's id. Nested lexers (forced texts,
// prelude, includes) are chained under their parent and get fresh ids.
#include "DIDAzivo/SourceBuffer.h"
#include "DIDAzivo/Export.h"
#include "VAZ/Common/Lex.h"

#include <string>
#include <vector>

class DIDAZIVO_API MacroLexer : public AbsLexer {
public:
    explicit MacroLexer(const String& fileName);
    MacroLexer(String text, const Pos& start);
    MacroLexer(String text, const Pos& fixedStart, const Pos& fixedStop);
    // Save: a copy that reads on from the same place (not open).
    MacroLexer(const MacroLexer& saved);
    MacroLexer& operator=(const MacroLexer&) = delete;

    // Every token, blanks and comments included.
    lex NextRaw();
    // The next token that is neither a blank run nor a comment.
    lex Next() override;
    // Gives a token back (at most the Lookup setting's count at a time).
    void Unget(lex& token) override;

    void ChainTo(MacroLexer& parent);
    void InheritFrom(const MacroLexer& parent);
    void Restore(const MacroLexer& saved);

    SourceBuffer& Buffer() { return buffer_; }
    const SourceBuffer& Buffer() const { return buffer_; }
    Pos GetPos() const { return buffer_.CurrentPos(); }
    const Pos& LastStop() const { return lastStop_; }
    int Id() const { return id_; }
    int Counter() const { return counter_; }
    MacroLexer* Parent() const { return parent_; }
    void ClearParent() { parent_ = nullptr; }

    bool skipping = false;
    bool forcedText = false;  // a forced-macro text: a line feed is a blank

private:
    void ScanToken(lex& token, bool takeStart);
    void ScanNormal(lex& token, bool takeStart);
    // The fast path of normal text; Unit: the buffer's unit width.
    template <class Unit>
    bool ScanPlainUnits(lex& token, bool takeStart);
    bool ScanPlain(lex& token, bool takeStart) {
        return buffer_.NarrowText() ? ScanPlainUnits<unsigned char>(token, takeStart)
                                    : ScanPlainUnits<char16_t>(token, takeStart);
    }
    bool ScanLineEnd(lex& token, bool takeStart);
    void ScanPlainLineEnd(lex& token, bool takeStart);
    void ScanWordRest(lex& token, bool name);
    void ScanBlankRest(lex& token, unsigned line);
    void ScanString(lex& token, bool takeStart);
    void ScanComment(lex& token, bool takeStart);
    void ReportCommentLeftOpen(const lex& comment);
    void ScanCommentGraphic(lex& token, bool takeStart);
    void ScanGraphic(lex& token, bool takeStart);
    void EndToken(lex& token);
    bool EnteredAtEnd(int message);

    CharRecord NextChar();
    // Appends the run of plain characters ahead that `take` maps to a unit
    // (0 ends the run), as NextChar would read them one by one; true when it
    // took any, `stop` then the last one's position.
    template <class Take>
    bool TakeRun(Take take, Pos& stop);
    // The next character is plainly not `c`: no need to read it to compare.
    bool PlainlyNot(char16_t c) const;
    void PutBack(const CharRecord& r);
    bool MatchPair(char16_t first, char16_t second, Pos& firstPos, Pos& secondPos);
    bool IsOrSymbol(const CharRecord& r);
    bool IsNotSymbol(const CharRecord& r);
    void Finish(lex& token, lextype kind);
    // With double-byte input expected, reports a text whose shift codes do
    // not pair up around exactly its double-byte characters.
    void CheckShiftCodes(const lex& token);
    void Append(char16_t ch) { text_.push_back(ch); }
    void Append(std::u16string_view s) { text_.append(s); }

    SourceBuffer buffer_;
    CharRecord putBack_[2];
    int putBackTop_ = -1;
    bool atEnd_ = false;
    unsigned lastCommentLine_ = 0;
    bool doubleQuoted_ = false;
    int graphicState_ = 0;
    std::u16string text_;          // the token being built, reused
    std::vector<lex> ungot_;       // tokens given back, last on top
    MacroLexer* parent_ = nullptr;
    Pos lastStop_;
    int id_ = 0;
    int counter_ = 0;
};
