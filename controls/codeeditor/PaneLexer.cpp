/*
 * Colours a Scintilla pane line by line: ScanLine splits a line into styled runs, and these are
 * passed on in text order. The state a line ends in is stored with the line in Scintilla and is
 * the input for the line below. Styling can therefore start at any line whose predecessor already
 * holds its right state.
 */
#include "controls/codeeditor/PaneLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>

PaneLexer::PaneLexer(SourceLanguage language, QObject* parent) : QsciLexerCustom(parent), language_(language) {}

const char* PaneLexer::language() const {
    switch (language_) {
    case SourceLanguage::Pli: return "PL/I";
    case SourceLanguage::Cobol: return "COBOL";
    case SourceLanguage::Mfs: return "MFS";
    case SourceLanguage::Plain: break;
    }
    return "Text";
}

QString PaneLexer::description(int style) const {
    // The index is the style number, so the order must agree with the styles that ScanLine hands
    // out. Style 0 and numbers past the table give an empty string.
    static const char* const kNames[] = {"",        "Normal text",  "Keywords",   "Functions",
                                         "Comments", "Numbers",     "Literals",   "Preprocessor",
                                         "User words", "Error line", "Guide lines", "Shift characters"};
    return style >= 1 && style < int(std::size(kNames)) ? QString::fromLatin1(kNames[style]) : QString();
}

void PaneLexer::styleText(int start, int end) {
    QsciScintilla* pane = editor();
    if (!pane) return;
    const long lineCount = pane->SendScintilla(QsciScintilla::SCI_GETLINECOUNT);
    long line = pane->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long lastAsked = pane->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
    // `start` may lie inside a line, but the scanner needs whole lines, so work begins at the
    // line's first byte with the state of the line above. The first line starts from 0.
    int state = line > 0 ? int(pane->SendScintilla(QsciScintilla::SCI_GETLINESTATE, line - 1)) : 0;
    startStyling(int(pane->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line)));
    QByteArray bytes;
    for (; line < lineCount; ++line) {
        const long from = pane->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
        const long to = pane->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
        const long next = line + 1 < lineCount ? pane->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line + 1)
                                               : pane->SendScintilla(QsciScintilla::SCI_GETLENGTH);
        // One byte more than the text, because Scintilla ends the copied range with a zero byte.
        bytes.resize(to - from + 1);
        pane->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, from, to, bytes.data());
        // Read before the new state overwrites it below; the test that ends the loop needs both.
        const int before = int(pane->SendScintilla(QsciScintilla::SCI_GETLINESTATE, line));
        // Lengths count bytes, not characters, and each run starts where the last one ended, so
        // the runs must add up to the line's text or later colours shift.
        for (const StyledSpan& span : ScanLine(language_, std::string_view(bytes.constData(), to - from), state))
            setStyling(span.length, span.style);
        // The line end is styled too, to keep the styling position in step: 2 bytes for CR LF,
        // none on the last line.
        if (next > to) setStyling(int(next - to), 1);
        pane->SendScintilla(QsciScintilla::SCI_SETLINESTATE, line, state);
        // Past the lines asked for, go on only while end states change.
        if (line >= lastAsked && state == before) break;
    }
}
