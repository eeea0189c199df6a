#pragma once
// The edit pane's colouring: a QScintilla custom lexer that runs the line
// scanners (SourceScanners.h) and keeps each line's end state in the line,
// so a change restyles from its own line on, and on past the lines whose
// end state it changed.
#include "controls/codeeditor/SourceScanners.h"

#include <Qsci/qscilexercustom.h>

class PaneLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    PaneLexer(SourceLanguage language, QObject* parent = nullptr);
    const char* language() const override;
    QString description(int style) const override;
    void styleText(int start, int end) override;
    SourceLanguage Language() const { return language_; }

private:
    SourceLanguage language_;
};
