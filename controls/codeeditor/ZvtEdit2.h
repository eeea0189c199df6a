#pragma once
// The edit pane: a QScintilla editor with the operations the source editor
// uses. Positions are (x column, y line), both from 0; a range is start x,
// start y, stop x, stop y, empty when start equals stop (the caret).
// Texts are loaded and saved in a code page: "UTF-8", "Windows-1252", or
// "Auto" (UTF-8 when the bytes are valid UTF-8, else Windows-1252: the rule
// the analyser reads sources by, so lines and columns agree); a file is
// saved in the encoding it was read in. The language of the object's entity
// type picks the colouring.
#include "controls/codeeditor/Export.h"

#include <QByteArray>
#include <QFont>
#include <QString>

#include <Qsci/qsciscintilla.h>

#include <map>
#include <memory>
#include <functional>
#include <optional>

class PaneLexer;
class QRegularExpression;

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

    // False for a name other than the three above (the code page stays).
    bool SetCodePage(const QString& codePage);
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
    bool CanComment() const { return comment_.column >= 0 || !comment_.open.isEmpty(); }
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
    // Scrolls back to the lines' first column when the caret shows there too
    // (a caret placed before the view had its width scrolls it sideways);
    // checked again once the pending layout has run.
    void ShowCaretFromFirstColumn();
    int GetLineLength(int y) const;
    // Lines joined by "\n".
    QString GetTextRange(const PaneRange& range) const;
    // A selection on one line replaced; the text past the right margin
    // taken by TakeMargins keeps its columns (ReplaceKeepingSequenceArea).
    // False when the replacement does not fit the statement columns.
    bool ReplaceSelection(const QString& text);
    // Where the pane's source ends its statement columns: `source` gives the
    // right margin (0 for none), read again by each TakeMargins (a replacing
    // command takes it once at its start).
    void SetMarginSource(std::function<int()> source) { marginSource_ = std::move(source); }
    void TakeMargins() { rightMargin_ = marginSource_ ? marginSource_() : 0; }
    int RightMargin() const { return rightMargin_; }
    void BeginUpdate(bool) { beginUndoAction(); }
    void EndUpdate() { endUndoAction(); }

    // Searches from the caret inside `range`; the match becomes the selection.
    bool FindText(const QString& text, bool down, bool matchCase, bool wholeWord, bool scroll, bool wrap,
                  PaneRange& range);
    // The same with a regular expression or a wildcard pattern (PaneSearch.h);
    // false also for a malformed pattern.
    bool FindRegExp(const QString& expression, bool down, bool matchCase, bool scroll, bool wrap, PaneRange& range);
    bool FindWildcards(const QString& pattern, bool down, bool matchCase, bool scroll, bool wrap, PaneRange& range);
    // Whether the selection is still the match the last search selected: the
    // pane's change notices of a search may come after the search returned.
    bool SelectionIsSearchResult() const;
    // Whether the text of `range` as a whole is a match of the expression.
    bool MatchRegExp(const QString& expression, bool matchCase, const PaneRange& range) const;
    // Replaces the selection, when it is a match of the expression, by the
    // template with "\0" (the match) and "\1" to "\9" (its groups) filled in.
    bool ReplaceRegExp(const QString& expression, const QString& replacement, bool matchCase);

    // colour = red + 256 * green + 65536 * blue.
    void SetColor(int colourClass, int colour);
    void SetPaneFont(const QFont& font);
    // Syntax colouring on (the language's) or off (all normal text).
    void SetColorize(bool colorize);
    bool Colorize() const { return colorize_; }
    // The 3270 terminal's typing: characters overwrite the text.
    void SetEmulation3270(bool on) { setOverwriteMode(on); }
    bool Emulation3270() const { return overwriteMode(); }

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
    void ApplyColour(int colourClass, int colour);
    // Positions of the pane's UTF-8 text and (column, line) in characters.
    long PositionOf(int x, int y) const;
    void PointOf(long position, int& x, int& y) const;
    void EmitSelection();
    QByteArray Commented(const QByteArray& line, bool comment) const;
    QString LineText(int y) const;
    bool FindPattern(const QRegularExpression& expression, bool down, bool scroll, bool wrap, const PaneRange& range);
    // The caret of the selection, when it is empty.
    std::optional<std::pair<int, int>> EmptyCaret() const;

    QString codePage_ = QStringLiteral("Auto");
    bool savedAsUtf8_ = true;  // the encoding the text was read in
    bool hadByteOrderMark_ = false;
    QString lastErrorText_;
    QString language_;
    // How a line is commented: a mark in a fixed column (COBOL's column 7,
    // MFS's column 1), or the text wrapped in an opening and closing mark.
    struct CommentForm {
        int column = -1;
        QByteArray open, close;
    } comment_;
    std::unique_ptr<PaneLexer> lexer_;
    std::map<int, int> colours_;
    QFont font_;
    bool colorize_ = true;
    // Where the last empty match (found or replaced) left the caret: a search
    // from there passes an empty match over, so that it moves on.
    std::optional<std::pair<int, int>> emptyMatchAt_;
    std::optional<PaneRange> searchResult_;
    static constexpr int kErrorMarker = 1;
    std::function<int()> marginSource_;
    int rightMargin_ = 0;  // 0: no margin known, no line has a sequence area
};
