#include "VAZ/Common/Lex.h"

#include "baselib/FileTable.h"
#include "baselib/Format.h"

// ---------------------------------------------------------------- Pos

Pos::Pos(const FileCoordinate& fc)
    : file(fc.File() + 1),
      coord(0, unsigned(fc.Line() + 1), unsigned(fc.Column() + 1), unsigned(fc.Column() + 1)) {}

String Pos::Filename() const {
    // The file table reports an index outside its range and gives a blank entry.
    return String((*FileTable)[file - 1].GetName());
}

FileCoordinate Pos::ToFC() const {
    return FileCoordinate(file - 1, int(coord.line) - 1, int(coord.column) - 1);
}

Pos::operator FileCoordinate() const { return FileCoordinate(file - 1, int(coord.line), int(coord.column)); }

// ---------------------------------------------------------------- lex

void lex::MakeFictive() {
    stop = start;
    stop.coord.column = start.coord.column - 1;
}

bool lex::IsFictive() const {
    return start.file == stop.file && start.coord.line == stop.coord.line &&
           start.coord.column == stop.coord.column + 1;
}

String lex::ToString() const {
    const FileCoordinate a = start.ToFC();
    const FileCoordinate b = stop.ToFC();
    return Format("Coords:(%d,%u,%u)-(%d,%u,%u),Repr:%s,Id:%d", a.File(), unsigned(a.Line()),
                  unsigned(a.Column()), b.File(), unsigned(b.Line()), unsigned(b.Column()), text, id);
}

// ---------------------------------------------------------------- KeyLex

int KeyLexRecord::SerialTag = 0;

namespace {
constexpr int kKeyLexWords = 9;

void CoordinateToWords(const FileCoordinate& fc, int* words) {
    words[0] = fc.File();
    words[1] = fc.Line();
    words[2] = fc.Column();
}

FileCoordinate WordsToCoordinate(const int* words) { return FileCoordinate(words[0], words[1], words[2]); }
}  // namespace

void KeyLex::Serialize(ObjectStore& store) {
    int words[kKeyLexWords];
    if (store.IsStoring()) {
        CoordinateToWords(start, words);
        CoordinateToWords(stop, words + 3);
        words[6] = id;
        words[7] = present ? 1 : 0;
        words[8] = changed ? 1 : 0;
        for (int& w : words) store << w;
    } else if (store.IsRestoring()) {
        for (int& w : words) store << w;
        start = WordsToCoordinate(words);
        stop = WordsToCoordinate(words + 3);
        id = words[6];
        present = words[7] != 0;
        changed = words[8] != 0;
    } else if (!DoDebug()) {
        _Zv_ASSERT("VAZ\\Common\\KeyLex", 94);
    }
}

String KeyLex::ToString() const {
    return Format("Coords:(%d,%d,%d)-(%d,%d,%d),id:%d,present:%d,changed:%d", start.File(), start.Line(),
                  start.Column(), stop.File(), stop.Line(), stop.Column(), id, present ? 1 : 0,
                  changed ? 1 : 0);
}

Persistent* CreateKeyLex(ObjectStore&) { return new KeyLexRecord(); }

// ---------------------------------------------------------------- recovery

void Skip(AbsLexer& lexer, const VAZ::array<lextype>& stopBefore, const VAZ::array<lextype>& stopAfter) {
    for (;;) {
        lex token = lexer.Next();
        if (token.kind == ltEOF || stopBefore.Contains(token.kind)) {
            lexer.Unget(token);
            return;
        }
        if (stopAfter.Contains(token.kind)) return;
    }
}

void SkipToEnd(AbsLexer& lexer) {
    static const VAZ::array<lextype> none;
    static const VAZ::array<lextype> statementEnd{ltPercent};
    static const VAZ::array<lextype> endStatementEnd{ltSemicolon};
    for (;;) {
        Skip(lexer, none, statementEnd);
        lex token = lexer.Next();
        if (token.kind == ltEOF) return;
        if (token.text == "END") {
            Skip(lexer, none, endStatementEnd);
            return;
        }
        lexer.Unget(token);
    }
}
