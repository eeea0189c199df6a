/*
 * Holds source text in a Scintilla widget, taking it from a file and putting it back in the
 * encoding found on reading. LoadFile records the encoding and byte order mark that SaveFile goes
 * by, and picks the language, which decides both the lexer and the way lines are commented out.
 * The widget counts in UTF-8 bytes while callers count columns in characters, so PositionOf and
 * PointOf stand between the two. Colours and font are kept in members because each change of lexer
 * has to receive them again. Keys, mouse presses, focus and selection changes go out as signals.
 */
#include "controls/codeeditor/ZvtEdit2.h"

#include "baselib/TextDecode.h"
#include "controls/codeeditor/PaneLexer.h"
#include "controls/codeeditor/PaneSearch.h"
#include "dialogs/DialogService.h"

#include <Qsci/qsciprinter.h>

#include <QColor>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QPrintDialog>
#include <QSaveFile>

#include <array>

namespace {

constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";
constexpr int kMarginColumn = 72;  // the end of the statement area of mainframe sources

// Both codes are above 0, which is what makes GetErrorText answer with the stored message.
enum SaveError { kUnrepresentable = 1, kWriteFailed = 2 };

// Red sits in the lowest byte: 255 is pure red, 65280 pure green and 16711680 pure blue.
QColor ColourOf(int colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

constexpr int kErrorTintAlpha = 70;

}  // namespace

// font_ has to be set before UseLanguage, which hands it to the lexer. That call also creates the
// first lexer, as lexer_ is still null, and from then on ApplyColour and SetPaneFont use lexer_
// without a null test.
ZvtEdit2::ZvtEdit2(QWidget* parent) : QsciScintilla(parent) {
    setUtf8(true);
    font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setMarginLineNumbers(0, true);
    setMarginWidth(0, QStringLiteral("000000"));
    markerDefine(QsciScintilla::Background, kErrorMarker);
    setEdgeMode(QsciScintilla::EdgeLine);
    setEdgeColumn(kMarginColumn);
    setFolding(QsciScintilla::NoFoldStyle);
    setCaretLineVisible(true);
    setCaretLineBackgroundColor(QColor(255, 255, 225));
    UseLanguage(QString());
    connect(this, &QsciScintilla::selectionChanged, this, &ZvtEdit2::EmitSelection);
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this](int, int) { EmitSelection(); });
    connect(this, &QsciScintilla::textChanged, this, &ZvtEdit2::TextChanged);
}

// Members are destroyed after this body but before the QsciScintilla base, so the lexer has to be
// detached here, while it still exists.
ZvtEdit2::~ZvtEdit2() {
    // The lexer belongs to us, not to the editor's QObject tree.
    setLexer(nullptr);
}

// The name is matched without regard to case but stored in the spelling of the table, because
// LoadFile compares it exactly: "utf-8" is kept as "UTF-8". The text already loaded is not decoded
// again.
bool ZvtEdit2::SetCodePage(const QString& codePage) {
    static const QString kKnown[] = {QStringLiteral("Auto"), QStringLiteral("UTF-8"), QStringLiteral("Windows-1252")};
    for (const QString& known : kKnown)
        if (codePage.compare(known, Qt::CaseInsensitive) == 0) {
            codePage_ = known;
            return true;
        }
    return false;
}

bool ZvtEdit2::LoadFile(const QString& path, const QString& entityType) {
    const SourceEncoding codePage = codePage_ == QLatin1String("UTF-8")          ? SourceEncoding::Utf8
                                    : codePage_ == QLatin1String("Windows-1252") ? SourceEncoding::Windows1252
                                                                                 : SourceEncoding::Auto;
    SourceCopyText copy;
    std::string error;
    // A failed read returns before anything is touched, so the old text, language and encoding
    // flags stay together.
    if (!ReadSourceCopy(QFile::encodeName(path).toStdString(), codePage, copy, error)) return false;
    hadByteOrderMark_ = copy.byteOrderMark;
    // Taken from the encoding the reader reports, not from codePage_, which may be "Auto".
    savedAsUtf8_ = copy.encoding == SourceEncoding::Utf8;
    const std::u16string& text = copy.units;

    UseLanguage(entityType);
    // Appended by length, so a NUL byte in the text does not cut it short.
    const QByteArray units = QString::fromStdU16String(text).toUtf8();
    // Scintilla ignores text changes while the document is read-only, so the state is lifted for
    // the load and put back afterwards.
    const bool readOnly = isReadOnly();
    setReadOnly(false);
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(units.size()), units.constData());
    setReadOnly(readOnly);
    // One CR LF pair is enough for Windows mode; Mac mode needs a CR and no LF at all, so
    // "a\rb\nc" gives Unix mode. The mode governs line ends typed later, and those in the text
    // stay as they are.
    if (units.contains("\r\n"))
        setEolMode(EolWindows);
    else if (units.contains('\r') && !units.contains('\n'))
        setEolMode(EolMac);
    else
        setEolMode(EolUnix);
    // Without this, Undo would lead back past the load to an empty pane or the previous file's
    // text.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setModified(false);
    setCursorPosition(0, 0);
    ClearMarks();
    return true;
}

// Builds the whole output in memory first, so a text that cannot be encoded is refused before the
// file is opened.
int ZvtEdit2::SaveFile(const QString& path, bool own) {
    const QByteArray units = bytes(0, length());
    QByteArray out;
    if (savedAsUtf8_) {
        if (hadByteOrderMark_) out = kUtf8ByteOrderMark;
        out += units.left(length());
    } else {
        const QString text = QString::fromUtf8(units.constData(), length());
        std::string encoded;
        if (!EncodeWindows1252(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())),
                               encoded)) {
            lastErrorText_ = tr("The text holds characters that the file's code page Windows-1252 cannot hold.");
            return kUnrepresentable;
        }
        out = QByteArray(encoded.data(), qsizetype(encoded.size()));
    }
    // Written beside the file and moved over it: a failed write leaves the
    // old file whole.
    QSaveFile file(path);
    // The tests run in order and stop at the first failure, so commit, which replaces the old
    // file, is reached only after a complete write. A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        lastErrorText_ = file.errorString();
        return kWriteFailed;
    }
    // A copy written elsewhere leaves the document modified, since its own file still lacks the
    // changes.
    if (own) setModified(false);
    return 0;
}

QString ZvtEdit2::GetErrorText(int code) const { return code > 0 ? lastErrorText_ : QString(); }

bool ZvtEdit2::PrintText() {
    QsciPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (DialogService::ExecModal(dialog) != QDialog::Accepted) return false;
    return printer.printRange(this) > 0;
}

// Returns the line commented or uncommented in the language's form, or unchanged when there is
// nothing to remove. CommentBlock relies on the latter to skip lines.
QByteArray ZvtEdit2::Commented(const QByteArray& line, bool comment) const {
    if (comment_.column >= 0) {
        const int column = comment_.column;
        QByteArray changed = line;
        if (comment) {
            // A short line is padded up to the mark's column: with column 6, "ABC" becomes "ABC",
            // three blanks and "*". Elsewhere the mark overwrites, so the other columns do not
            // move.
            if (changed.size() <= column) changed = changed.leftJustified(column + 1, ' ');
            changed[column] = '*';
        } else if (line.size() > column && line[column] == '*') {
            changed[column] = ' ';
        }
        return changed;
    }
    const QByteArray body = line.trimmed();
    const qsizetype first = body.isEmpty() ? line.size() : line.indexOf(body);
    if (comment) return line.left(first) + comment_.open + line.mid(first) + comment_.close;
    if (body.size() < comment_.open.size() + comment_.close.size() || !body.startsWith(comment_.open) ||
        !body.endsWith(comment_.close))
        return line;
    return line.left(first) + body.mid(comment_.open.size(), body.size() - comment_.open.size() - comment_.close.size());
}

// Rewrites line by line inside one undo action, so a single Undo takes back the whole block.
void ZvtEdit2::CommentBlock(bool comment) {
    if (!CanComment() || isReadOnly()) return;
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    // getSelection gives -1 when nothing is selected; the caret's line is then the block.
    if (lineFrom < 0) {
        getCursorPosition(&lineFrom, &indexFrom);
        lineTo = lineFrom;
    } else if (indexTo == 0 && lineTo > lineFrom) {
        --lineTo;  // a selection ending at a line's start leaves that line alone
    }
    beginUndoAction();
    for (int line = lineFrom; line <= lineTo; ++line) {
        // Asked for afresh on each turn, because rewriting the lines above has shifted the
        // positions. The end excludes the line-end characters, so they survive the replacement.
        const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
        const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
        const QByteArray text = bytes(int(start), int(end)).left(int(end - start));
        const QByteArray changed = Commented(text, comment);
        if (changed == text) continue;
        SendScintilla(SCI_SETTARGETSTART, start);
        SendScintilla(SCI_SETTARGETEND, end);
        SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(changed.size()), changed.constData());
    }
    endUndoAction();
}

// Steps x whole characters from the line's start: in "äb", column 2 lies 3 bytes in, as "ä" takes
// two. It does not stop at the line's end, which is why GotoPosition limits x first.
long ZvtEdit2::PositionOf(int x, int y) const {
    const long start = SendScintilla(SCI_POSITIONFROMLINE, y);
    return SendScintilla(SCI_POSITIONRELATIVE, start, x);
}

void ZvtEdit2::PointOf(long position, int& x, int& y) const {
    y = int(SendScintilla(SCI_LINEFROMPOSITION, position));
    x = int(SendScintilla(SCI_COUNTCHARACTERS, SendScintilla(SCI_POSITIONFROMLINE, y), position));
}

// Start is the earlier end of the selection whichever way it was dragged. With nothing selected
// both ends are the caret, so the result is always true.
bool ZvtEdit2::GetSelection(PaneRange& range) const {
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    PointOf(start, range.startX, range.startY);
    PointOf(end, range.stopX, range.stopY);
    return true;
}

// Forgets the last empty match, so a search from a newly set caret may find an empty match there.
// Code that wants to remember one must set emptyMatchAt_ after this call.
void ZvtEdit2::SetSelection(const PaneRange& range) {
    emptyMatchAt_.reset();
    SendScintilla(SCI_SETSEL, PositionOf(range.startX, range.startY), PositionOf(range.stopX, range.stopY));
}

bool ZvtEdit2::GotoPosition(int x, int y, bool showLine) {
    if (y < 0 || y >= lines() || x < 0) return false;
    emptyMatchAt_.reset();
    // A column past the line's end becomes the line's end: x = 80 on a line of 10 characters goes
    // to column 10.
    const long position = PositionOf(std::min(x, GetLineLength(y)), y);
    SendScintilla(SCI_GOTOPOS, position);
    if (showLine) ensureLineVisible(y);
    return true;
}

void ZvtEdit2::ShowCaretFromFirstColumn() {
    const auto fit = [this] {
        const long offset = SendScintilla(SCI_GETXOFFSET);
        if (offset == 0) return;
        const long caret = SendScintilla(SCI_GETCURRENTPOS);
        // The point is measured in the scrolled view, so adding the offset gives where the caret
        // would be unscrolled. With offset 200, a caret at 100 moves to 300, which fits a room of
        // 792, and the view scrolls back.
        const long unscrolled = SendScintilla(SCI_POINTXFROMPOSITION, 0UL, caret) + offset;
        const long room = viewport()->width() - SendScintilla(SCI_TEXTWIDTH, STYLE_DEFAULT, "W");
        if (unscrolled < room) SendScintilla(SCI_SETXOFFSET, 0UL);
    };
    fit();
    // The pane is the timer's context, so the call is dropped if the pane is destroyed first.
    QTimer::singleShot(0, this, fit);
}

int ZvtEdit2::GetLineLength(int y) const {
    if (y < 0 || y >= lines()) return 0;
    return int(SendScintilla(SCI_COUNTCHARACTERS, SendScintilla(SCI_POSITIONFROMLINE, y),
                             SendScintilla(SCI_GETLINEENDPOSITION, y)));
}

QString ZvtEdit2::GetTextRange(const PaneRange& range) const {
    const long from = PositionOf(range.startX, range.startY);
    const long to = PositionOf(range.stopX, range.stopY);
    if (to <= from) return QString();
    const QByteArray units = bytes(int(from), int(to));
    return QString::fromUtf8(units.constData(), int(to - from));
}

// Replaces only the selected text where that gives the right line, and the whole line where text
// behind the margin has to keep its columns. A selection over several lines is replaced without
// regard to the margin.
bool ZvtEdit2::ReplaceSelection(const QString& text) {
    if (isReadOnly()) return false;
    // An empty match replaced leaves the caret where the next one must not
    // be taken again (a pattern that matches nothing would never end).
    const bool emptyMatch = EmptyCaret().has_value();
    PaneRange selection;
    if (GetSelection(selection) && selection.startY == selection.stopY) {
        // The text past the right margin (a sequence number) stays in its
        // columns: the whole line is rewritten, the caret put behind the
        // replacement.
        const QString line = LineText(selection.startY);
        const int start = selection.startX;
        const std::optional<QString> card =
            pane_search::ReplaceKeepingSequenceArea(line, start, selection.stopX - start, text, rightMargin_);
        if (!card) return false;
        // When the result equals a plain splice, nothing behind the margin needs moving and the
        // ordinary replacement below will do.
        if (*card != line.left(start) + text + line.mid(selection.stopX)) {
            SetSelection({0, selection.startY, int(line.size()), selection.startY});
            replaceSelectedText(*card);
            const int caret = start + int(text.size());
            SetSelection({caret, selection.startY, caret, selection.startY});
            // Set last, because SetSelection has just cleared it; for the same reason emptyMatch
            // was read before the first change.
            emptyMatchAt_ = emptyMatch ? EmptyCaret() : std::nullopt;
            return true;
        }
    }
    replaceSelectedText(text);
    emptyMatchAt_ = emptyMatch ? EmptyCaret() : std::nullopt;
    return true;
}

bool ZvtEdit2::FindText(const QString& text, bool down, bool matchCase, bool wholeWord, bool scroll, bool wrap,
                        PaneRange& range) {
    if (text.isEmpty()) return false;
    const QByteArray needle = text.toUtf8();
    const long rangeStart = PositionOf(range.startX, range.startY);
    const long rangeEnd = PositionOf(range.stopX, range.stopY);
    const long caret = down ? SendScintilla(SCI_GETSELECTIONEND) : SendScintilla(SCI_GETSELECTIONSTART);
    // A caret outside the range is moved to its nearer end. The range must not be reversed, as
    // std::clamp needs its lower bound first.
    const long from = std::clamp(caret, rangeStart, rangeEnd);
    SendScintilla(SCI_SETSEARCHFLAGS, (matchCase ? SCFIND_MATCHCASE : 0) | (wholeWord ? SCFIND_WHOLEWORD : 0));
    auto search = [&](long start, long end) {
        SendScintilla(SCI_SETTARGETSTART, start);
        SendScintilla(SCI_SETTARGETEND, end);
        return SendScintilla(SCI_SEARCHINTARGET, static_cast<unsigned long>(needle.size()), needle.constData());
    };
    // A backward search is a target whose start lies behind its end.
    long found = down ? search(from, rangeEnd) : search(from, rangeStart);
    // The wrapped search covers the rest of the range, including the current selection, so a sole
    // match is found again.
    if (found < 0 && wrap) found = down ? search(rangeStart, from) : search(rangeEnd, from);
    if (found < 0) return false;
    SendScintilla(SCI_SETSEL, SendScintilla(SCI_GETTARGETSTART), SendScintilla(SCI_GETTARGETEND));
    if (scroll) SendScintilla(SCI_SCROLLCARET);
    searchResult_.emplace();
    GetSelection(*searchResult_);
    return true;
}

// The colour is also stored, so that ApplyColours can give it to a later lexer.
void ZvtEdit2::SetColor(int colourClass, int colour) {
    colours_[colourClass] = colour;
    ApplyColour(colourClass, colour);
}

void ZvtEdit2::ApplyColour(int colourClass, int colour) {
    const QColor c = ColourOf(colour);
    switch (colourClass) {
    case kErrorLine: {
        // A tint of the colour, not the colour itself: the line's text stays readable.
        QColor tint = c;
        tint.setAlpha(kErrorTintAlpha);
        setMarkerBackgroundColor(tint, kErrorMarker);
        break;
    }
    case kGuideLines: setEdgeColor(c); break;
    default:
        // The remaining classes double as the lexer's style numbers; style 0 follows normal text.
        if (colourClass < kNormalText || colourClass > kShiftCharacters) return;
        lexer_->setColor(c, colourClass);
        if (colourClass == kNormalText) lexer_->setColor(c, 0);
        break;
    }
}

void ZvtEdit2::ApplyColours() {
    for (const auto& [colourClass, colour] : colours_) ApplyColour(colourClass, colour);
}

void ZvtEdit2::SetPaneFont(const QFont& font) {
    font_ = font;
    lexer_->setFont(font_, -1);
    setMarginsFont(font_);
}

// The comment form follows the real language even with colouring off, so commenting keeps working.
// Fixed columns count from 0: 6 is column 7.
void ZvtEdit2::UseLanguage(const QString& entityType) {
    const SourceLanguage language = LanguageOfType(entityType.toStdString());
    language_ = entityType;
    switch (language) {
    case SourceLanguage::Pli: comment_ = {-1, "/*", "*/"}; break;
    case SourceLanguage::Cobol: comment_ = {6, {}, {}}; break;
    case SourceLanguage::Mfs: comment_ = {0, {}, {}}; break;
    case SourceLanguage::Plain: comment_ = {}; break;
    }
    const SourceLanguage coloured = colorize_ ? language : SourceLanguage::Plain;
    if (lexer_ && lexer_->Language() == coloured) return;
    auto lexer = std::make_unique<PaneLexer>(coloured);
    lexer->setDefaultFont(font_);
    lexer->setFont(font_, -1);
    lexer->setDefaultPaper(Qt::white);
    lexer->setPaper(Qt::white, -1);
    // The editor must take the new lexer before the move below destroys the old one, and lexer_
    // must be set before ApplyColours writes to it.
    setLexer(lexer.get());
    lexer_ = std::move(lexer);
    ApplyColours();
}

void ZvtEdit2::SetColorize(bool colorize) {
    colorize_ = colorize;
    UseLanguage(language_);
}

int ZvtEdit2::LineIndexFromNumber(int y) const { return y >= 0 && y < lines() ? y : -1; }

bool ZvtEdit2::SetLineClass(int index, int colourClass) {
    if (index < 0 || index >= lines()) return false;
    if (colourClass == kErrorLine)
        markerAdd(index, kErrorMarker);
    else if (colourClass == 0)
        markerDelete(index, kErrorMarker);
    else
        return false;
    return true;
}

void ZvtEdit2::ClearMarks() { markerDeleteAll(kErrorMarker); }

// The mask has one bit per marker number, so marker 1 is tested with the value 2.
bool ZvtEdit2::IsLineMarked(int index) const { return (markersAtLine(index) & (1u << kErrorMarker)) != 0; }

// Connected to caret moves as well as selection changes, so a listener also hears of a bare caret
// and may get the same range twice.
void ZvtEdit2::EmitSelection() {
    PaneRange range;
    GetSelection(range);
    emit SelectionChanged(range.startX, range.startY, range.stopX, range.stopY);
}

// The signal goes out before the key takes effect, so a listener still sees the old text and
// caret.
void ZvtEdit2::keyPressEvent(QKeyEvent* event) {
    emit KeyPressed(event->key(), event->modifiers());
    QsciScintilla::keyPressEvent(event);
}

void ZvtEdit2::mousePressEvent(QMouseEvent* event) {
    // Handled first, so that a listener finds the caret where the press put it.
    QsciScintilla::mousePressEvent(event);
    // Right is 2, middle is 4, and the left or another button is 1.
    const int button = event->button() == Qt::RightButton ? 2 : event->button() == Qt::MiddleButton ? 4 : 1;
    emit MouseButton(button, int(event->modifiers()), int(event->position().x()), int(event->position().y()));
}

void ZvtEdit2::focusInEvent(QFocusEvent* event) {
    QsciScintilla::focusInEvent(event);
    emit PaneActivated();
}

// The editor shows its own Edit menu on the right button (MouseButton).
void ZvtEdit2::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }
