/*
 * Stores writer calls as entries in calls_ instead of laying out text. Each method gives Add a
 * short word and puts its arguments into the new entry; Log joins the words in call order.
 */
#include "VAZ/Generation/RecordingOut.h"

// The entry is already in calls_ when callers fill it through the reference, which they use at
// once and do not keep.
RecordingOut::Call& RecordingOut::Add(std::string word) {
    calls_.push_back(Call{});
    calls_.back().word = std::move(word);
    return calls_.back();
}

void RecordingOut::Out(const String& text, lex& token) {
    Call& call = Add("+" + text.ToConstChar());
    call.text = text;
    call.token = token;
    call.hasToken = true;
}

void RecordingOut::Out(const String& text) { Add(text.ToConstChar()).text = text; }

void RecordingOut::Out(lex& token) {
    Call& call = Add("=" + token.text.ToConstChar());
    call.text = token.text;
    call.token = token;
    call.hasToken = true;
}

void RecordingOut::Begin(ConstrLevel level, const FileCoordinate& start, const FileCoordinate& stop) {
    // The word shows only the level, "<2" for Line; the positions are found in the entry alone.
    Call& call = Add("<" + std::to_string(int(level)));
    call.level = level;
    call.start = start;
    call.stop = stop;
}

void RecordingOut::End() { Add(">"); }
void RecordingOut::Drop() { Add("<drop"); }
void RecordingOut::Back() { Add("back"); }
bool RecordingOut::Open() {
    Add("open");
    return true;
}
bool RecordingOut::Append() {
    Add("append");
    return true;
}
bool RecordingOut::Close() {
    Add("close");
    return true;
}
void RecordingOut::ForceNewLine() { Add("nl"); }
void RecordingOut::SetUnordered() { Add("unordered("); }
void RecordingOut::ResetUnordered() { Add(")unordered"); }

void RecordingOut::GroupBegin(const lex& token) {
    Call& call = Add("group(=" + token.text.ToConstChar());
    call.token = token;
    call.hasToken = true;
}

void RecordingOut::GroupEnd() { Add(")group"); }

void RecordingOut::SetCurrentOffset(int column) {
    Add("off(" + std::to_string(column) + ")").offset = column;
}

void RecordingOut::ResetCurrentOffset() { Add("off()"); }

void RecordingOut::OutString(const String& text) {
    std::string shown;
    // The word gets a backslash and an n for a line break, while the entry's text keeps the real
    // one.
    for (char c : text.ToConstChar()) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    Add("\"" + shown + "\"").text = text;
}

std::string RecordingOut::Log() const {
    std::string log;
    for (const Call& call : calls_) {
        // Begin at Line, Out of END and End give "<2 END >"; an empty first word leaves no blank.
        if (!log.empty()) log += ' ';
        log += call.word;
    }
    return log;
}
