#pragma once
// The edit pane: a QScintilla editor with the operations the source editor
// uses. Positions are (x column, y line), both from 0; a range is start x,
// start y, stop x, stop y, empty when start equals stop (the caret).
// Texts are loaded and saved in a code page (a codec name such as
// "ISO-8859-1" or "UTF-8"); the language of the object's entity type picks
// the lexer.
#include "codeeditor/Export.h"

#include <QString>

#include <Qsci/qsciscintilla.h>

#include <memory>

class QsciLexer;

struct PaneRange {
    int startX = 0, startY = 0, stopX = 0, stopY = 0;
    bool Empty() const { return startX == stopX && startY == stopY; }
    bool operator==(const PaneRange&) const = default;
};

// Colour classes of SetColor.
enum ColourClass {
    kNormalText = 1,
    kKeywords = 2,
    kFunctions = 3,
    kComments = 4,
    kNumbers = 5,
    kLiterals = 6,
    kPreprocessor = 7,
    kUserWords = 8,
    kErrorLine = 9,
    kGuideLines = 10,
    kShiftCharacters = 11,
};

class ZVCODEEDITOR_API ZvtEdit2 : public QsciScintilla {
    Q_OBJECT
public:
    explicit ZvtEdit2(QWidget* parent = nullptr);
    ~ZvtEdit2() override;

    // The code page texts are read and written in; an unknown name keeps
    // the one before (Latin-1 at start).
    void SetCodePage(const QString& codePage);
    const QString& CodePage() const { return codePage_; }

    // False when the file cannot be read or does not decode in the code page.
    bool LoadFile(const QString& path, const QString& entityType);
    // 0 written; above 0 a code GetErrorText explains; below 0 failed.
    // own: the document's own save (clears the modified flag).
    int SaveFile(const QString& path, bool own);
    QString GetErrorText(int code) const;

    bool Modified() const { return isModified(); }
    void SetModified(bool modified) { setModified(modified); }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
    bool CanUndo() const { return isUndoAvailable(); }
    bool CanRedo() const { return isRedoAvailable(); }
    bool IsEmpty() const { return length() == 0; }
    // The language has block comments.
    bool CanComment() const { return !commentPrefix_.isEmpty(); }
    int LineCount() const { return lines(); }
    const QString& Language() const { return language_; }

    void Cut() { cut(); }
    void Copy() { copy(); }
    void Paste() { paste(); }
    void Undo() { undo(); }
    void Redo() { redo(); }
    void SelectAll() { selectAll(true); }
    // Prints on the default printer through the print dialog; false when
    // cancelled or nothing was printed.
    bool PrintText();
    // Comments (true) or uncomments the selected lines, or the caret's line.
    void CommentBlock(bool comment);

    bool GetSelection(PaneRange& range) const;
    void SetSelection(const PaneRange& range);
    bool GotoPosition(int x, int y, bool showLine);
    int GetLineLength(int y) const;
    // Lines joined by "\n".
    QString GetTextRange(const PaneRange& range) const;
    bool ReplaceSelection(const QString& text);
    void BeginUpdate(bool) { beginUndoAction(); }
    void EndUpdate() { endUndoAction(); }

    bool FindText(const QString& text, bool down, bool matchCase, bool wholeWord, bool scroll, bool wrap,
                  PaneRange& range);

    // colour = red + 256 * green + 65536 * blue.
    void SetColor(int colourClass, int colour);
    void SetPaneFont(const QFont& font);

    // The line index of a line number (0-based), negative when there is no
    // such line; class kErrorLine marks it, 0 clears the mark.
    int LineIndexFromNumber(int y) const;
    bool SetLineClass(int index, int colourClass);
    void ClearMarks();
    bool IsLineMarked(int index) const;

signals:
    void SelectionChanged(int startX, int startY, int stopX, int stopY);
    void TextChanged();
    void MouseButton(int button, int shift, int x, int y);
    void PaneActivated();
    void KeyPressed(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void UseLanguage(const QString& entityType);
    void ApplyColours();

    QString codePage_ = QStringLiteral("ISO-8859-1");
    QString language_;
    QString commentPrefix_;
    std::unique_ptr<QsciLexer> lexer_;
    std::map<int, int> colours_;
    int errorMarker_ = 0;
    int lastError_ = 0;
};
