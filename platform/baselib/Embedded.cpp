/*
 * Gives embedded-statement modules list handling for a node's sons, translation of text indexes
 * into source positions, and a cursor over words, strings and parenthesised groups. The scanner
 * holds only a view, so the statement text must outlive it. Its indexes are the ones the position
 * methods take, so one pair of numbers can both cut out a piece and place a node. Sons are stored
 * as a count followed by that many slots.
 */
#include "baselib/Embedded.h"

#include <cstdint>
#include <string>

void CEmbeddedNode::SerializeSonList(ObjectStore& store) {
    if (store.IsStoring()) {
        int n = SonCount();
        store << n;
        for (NodeRef* r = FirstSon(); r; r = r->Next()) store << *r;
    } else if (store.IsRestoring()) {
        // The old slots go first, so that the list is not a mix of old and restored sons.
        ClearSons();
        int n = 0;
        store.StreamCount(n, sizeof(std::uint32_t) + 1);
        // The store chains each slot as it reads it.
        for (int i = 0; i < n; ++i) store << *new NodeRef;
    }
}

void CEmbeddedNode::AssignSonList(CNode* source, NodeCopier* copier) {
    for (NodeRef* r = source->FirstSon(); r; r = r->Next()) {
        auto* slot = new NodeRef;
        // An empty source slot passes its null to CopySon and still gets a new slot.
        slot->Set(copier->CopySon(this, *slot, r->Get()));
    }
}

void CEmbeddedNode::CheckSonsAre(int mark, const char* what) const {
    for (NodeRef* r = FirstSon(); r; r = r->Next())
        if (r->Get() && !r->Get()->IsKindOf(mark))
            throw StoreError(std::string(Name()) + ": a son is not " + what);
}

FileCoordinate EmbeddedInput::SourceAt(int index) const {
    const std::u16string_view t = text.view();
    int line = start.Line();
    int lineStart = -1;  // index of the last line feed before `index`
    for (int i = 0; i < index && i < int(t.size()); ++i) {
        if (t[std::size_t(i)] == u'\n') {
            ++line;
            lineStart = i;
        }
    }
    // With start column 10 and a line feed at index 2, index 1 gives column 11 on the first line
    // and index 4 gives 4 - 2 - 1 = 1 on the next. A line feed itself counts to the line it ends.
    const int column = lineStart < 0 ? start.Column() + index : index - lineStart - 1;
    return FileCoordinate(start.File(), line, column);
}

FileCoordinate EmbeddedInput::NodeAt(int index) const {
    FileCoordinate at = SourceAt(index);
    // With a shift of 6, column 10 on a later line becomes 4.
    if (at.Line() != start.Line()) at.SetColumn(at.Column() - marginShift);
    return at;
}

FileCoordinate EmbeddedInput::HostAt(int index) const {
    FileCoordinate at = SourceAt(index);
    at.SetColumn(at.Column() - marginShift);
    return at;
}

// ---------------------------------------------------------------------------

bool EmbeddedScanner::IsWordChar(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'#' || c == u'@' || c == u'$' || c > 0x7F;
}

void EmbeddedScanner::SkipBlanks() {
    while (index_ < int(text_.size())) {
        const char16_t c = text_[std::size_t(index_)];
        if (c != u' ' && c != u'\n' && c != u'\t' && c != u'\r') break;
        ++index_;
    }
}

// Where no word character follows the blanks, only the blanks are consumed; a loop over words
// needs SkipItem to get past such a character.
String EmbeddedScanner::Word() {
    SkipBlanks();
    const int first = index_;
    while (index_ < int(text_.size()) && IsWordChar(text_[std::size_t(index_)])) ++index_;
    String word(text_.substr(std::size_t(first), std::size_t(index_ - first)));
    word.Upper();
    return word;
}

String EmbeddedScanner::PeekWord() {
    const int keep = index_;
    String word = Word();
    index_ = keep;
    return word;
}

// `at` must be on the opening quote, which alone decides the closing one. For 'it''s' the result
// is 7; an unclosed string runs to the end of the text.
int EmbeddedScanner::SkipString(int at) const {
    const char16_t quote = text_[std::size_t(at)];
    for (int i = at + 1; i < int(text_.size()); ++i) {
        if (text_[std::size_t(i)] != quote) continue;
        if (i + 1 < int(text_.size()) && text_[std::size_t(i + 1)] == quote) {
            ++i;  // a doubled quote stands for one
            continue;
        }
        return i + 1;
    }
    return int(text_.size());
}

int EmbeddedScanner::MatchingParen(int open) const {
    int depth = 0;
    // The loop head has no step because SkipString already returns the index after the string.
    for (int i = open; i < int(text_.size());) {
        const char16_t c = text_[std::size_t(i)];
        if (c == u'\'' || c == u'"') {
            i = SkipString(i);
            continue;
        }
        if (c == u'(') ++depth;
        if (c == u')' && --depth == 0) return i;
        ++i;
    }
    return -1;
}

// Moves at least one character unless the text is exhausted. It also steps over ";", so test AtEnd
// first.
void EmbeddedScanner::SkipItem() {
    SkipBlanks();
    if (index_ >= int(text_.size())) return;
    const char16_t c = text_[std::size_t(index_)];
    if (c == u'\'' || c == u'"') {
        index_ = SkipString(index_);
    } else if (c == u'(') {
        const int close = MatchingParen(index_);
        index_ = close < 0 ? int(text_.size()) : close + 1;
    } else if (IsWordChar(c)) {
        while (index_ < int(text_.size()) && IsWordChar(text_[std::size_t(index_)])) ++index_;
    } else {
        ++index_;
    }
}

// The range must lie within the text; an all-blank one ends with first equal to end and an empty
// result.
String EmbeddedScanner::Piece(int& first, int& end) const {
    auto blank = [](char16_t c) { return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r'; };
    while (first < end && blank(text_[std::size_t(first)])) ++first;
    while (end > first && blank(text_[std::size_t(end - 1)])) --end;
    return String(text_.substr(std::size_t(first), std::size_t(end - first)));
}
