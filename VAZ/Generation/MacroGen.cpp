// Macro-keeping regeneration: the event order, the run, the output of the
// stretches and the dump of the tables.
#include "VAZ/Generation/MacroGen.h"

#include "VAZ/Common/CharClasses.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Generation/GenShared.h"
#include "VAZ/Generation/GenUntouched.h"
#include "VAZ/Layout/ProjectDump.h"
#include "VAZ/Layout/SourceItem.h"
#include "VAZ/Layout/TextLayout.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Check.h"
#include "baselib/FileTable.h"
#include "baselib/NodeCopier.h"

#include <algorithm>
#include <climits>

namespace {

constexpr const char* kUnit = "VAZ\\Generation\\MacroGen";
constexpr unsigned kLastLine = 2147483647u;

bool IsFileBound(int kind) { return kind == MacroEvent::FileStart || kind == MacroEvent::FileStop; }

String PosText(const Pos& at) { return Format("%d:%u:%u", at.file, at.coord.line, at.coord.column); }

String EventText(const MacroEvent& e) {
    return Format("%s,%d,%d,%u,%s,%s-(%s)%u,moved:%d,gen:%d", MacroEvent::KindName(e.kind), e.what, e.owner, e.seq,
                  e.nl ? "nl" : "  ", PosText(e.pos), PosText(e.pos2), e.order, int(e.moved), int(e.gen));
}

String PairText(const MacroEvent& a, const MacroEvent& b) { return u"(" + EventText(a) + u"," + EventText(b) + u")"; }

// Sets a node's and its sons' coordinates to undefined, so that a copy is
// written wholly anew.
void ResetCoordinates(CNode* root) {
    FileCoordinate undefined;
    undefined.SetLine(-1);
    undefined.SetColumn(-1);
    std::vector<CNode*> pending{root};
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        node->SetNodeStart(undefined);
        node->SetNodeEnd(undefined);
        for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next()) pending.push_back(slot->Get());
    }
}

// A statement written anew from its header, leading blanks removed.
String HeaderStatement(CNode* node) {
    const std::u16string text = (NodeAs<CpliNode>(node)->GenHeader() + u";").u16();
    const std::size_t first = text.find_first_not_of(u' ');
    return String(first == std::u16string::npos ? std::u16string() : text.substr(first));
}

unsigned dumpCounter = 0;

bool Before(const Pos& a, const Pos& b) {
    return std::pair(a.coord.line, a.coord.column) < std::pair(b.coord.line, b.coord.column);
}

bool IsNameUnit(char16_t ch) { return MBCS::IsIdentChar(ch) || (ch >= u'0' && ch <= u'9'); }

bool SameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               return MBCS::ToUpper(x) == MBCS::ToUpper(y);
           });
}

}  // namespace

const char* MacroEvent::KindName(int kind) {
    static const char* const names[] = {"FileStart ", "TextStart ", "DelStart  ", "DelStop   ",
                                        "InclStart ", "InclStop  ", "TextStop  ", "FileStop  "};
    return kind >= 0 && kind <= 7 ? names[kind] : "";
}

bool MacroEventLess::operator()(const MacroEvent& a, const MacroEvent& b) const {
    if (a.pos.file != b.pos.file) return a.pos.file < b.pos.file;
    if (IsFileBound(a.kind) || IsFileBound(b.kind)) {
        if (a.kind == MacroEvent::FileStart) return b.kind != MacroEvent::FileStart;
        if (b.kind == MacroEvent::FileStop) return a.kind != MacroEvent::FileStop;
        return false;
    }
    if (a.pos.coord.line == b.pos.coord.line && a.pos.coord.column == b.pos.coord.column) {
        if (a.order != b.order) return a.order < b.order;
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.seq < b.seq;
    }
    if (a.pos.coord.line != b.pos.coord.line) return a.pos.coord.line < b.pos.coord.line;
    return a.pos.coord.column < b.pos.coord.column;
}

MacroGen::MacroGen(CpliProgram* program, const String& name, FCComparator* comparator, InputReader* reader)
    : program_(program),
      macroTrace_(program->SourceLayout ? program->SourceLayout->MacroTree() : nullptr),
      out_(name, program->SourceLayout ? program->SourceLayout->Pool() : nullptr, comparator, reader),
      reader_(reader) {}

MacroGen::~MacroGen() = default;

// ------------------------------------------------------------ the run

void MacroGen::GenerateSlice() {
    const RunChangesScope runChanges(program_);
    Prepare();
    CollectMacroOffsets();
    RegisterProgram(program_);
    DumpTables();
    MarkSlice(program_);
    DumpTables();
    BuildEvents();
    DumpTables();
    if (textToGen_.empty()) return;
    out_.LeaveMembersToCaller();
    if (!out_.Open()) return;
    current_ = 0;
    outputName_[1] = out_.OutputName(0);
    for (CComment* comment = program_->Comments(); comment; comment = comment->next) {
        OutTextAt(mainFile_, u"/*" + comment->text + u"*/", Pos());
        NewLine();
    }
    // The header ends its line: the program's first line follows it.
    // (A header standing for the source's own is ended by the source's line
    // breaks after it.)
    if (SmartOutText* writer = CurrentWriter(); writer && !writer->AtLineStart() && !writer->SkippedHeaderLines())
        NewLine();
    GenerateFile(mainFile_, 0);
    out_.Close();
}

void MacroGen::GenerateFile(int file, int depth) {
    if (generatedFiles_.count(file) || depth > 256) return;
    // Marked first: an include that names its own file is not entered again.
    generatedFiles_.insert(file);
    if (!changedFiles_.count(file)) return;
    for (const MacroPair& pair : textToGen_)
        if (pair.start.pos.file == file) GeneratePair(file, pair, depth);
}

void MacroGen::GeneratePair(int file, MacroPair pair, int depth) {
    BeforePair(pair);
    const bool lineEnd = pair.stop.nl;
    MacroEvent& s = pair.start;
    MacroEvent& e = pair.stop;
    if (!s.gen) return;
    if (s.moved && e.moved) {
        s.pos = s.pos2;
        e.pos = e.pos2;
    }
    if ((s.kind == MacroEvent::DelStart && s.what == 7) || (e.kind == MacroEvent::DelStop && e.what == 7)) return;
    if (s.kind == MacroEvent::FileStart) s.pos = FileBegin(file);
    if (e.kind == MacroEvent::FileStop) e.pos = FileEnd(file);
    if (s.kind == MacroEvent::InclStop || s.kind == MacroEvent::DelStop || s.kind == MacroEvent::TextStop)
        s.pos = NextPos(s.pos);
    if (e.kind == MacroEvent::InclStart || e.kind == MacroEvent::DelStart || e.kind == MacroEvent::TextStart)
        e.pos = PrevPos(e.pos);
    if (s.kind == MacroEvent::DelStart) {
        GenerateDeleted(file, pair);
    } else if (s.kind == MacroEvent::InclStart) {
        if (!changedFiles_.count(s.includeFile)) {
            CopyOriginal(file, s.pos, e.pos);
        } else {
            GenerateFile(s.includeFile, depth + 1);
            OutInclude(file, s.includeFile, s.nameOnly, s.pos);
        }
    } else {
        CopyOriginal(file, s.pos, e.pos);
    }
    if (lineEnd) NewLine();
}

void MacroGen::GenerateDeleted(int file, const MacroPair& pair) {
    WriteDeleted(file, pair);
    // What was written stands for the stretch up to its end.
    if (SmartOutText* writer = CurrentWriter(); writer && pair.stop.pos.file == file)
        writer->SkipSourceTo(pair.stop.pos.ToFC());
}

void MacroGen::WriteDeleted(int file, const MacroPair& pair) {
    CNode* node = NodeOfSeq(pair.start.seq);
    const Pos& start = pair.start.pos;
    const Pos& stop = pair.stop.pos;
    switch (pair.start.what) {
    case 0:
        return CopyOriginal(file, start, stop);
    case 1:
        return ProcedureRemoved(file, pair, node);
    case 2: {
        const ProcInfo* info = InfoOf(node);
        if (!info || !info->mainEntry) return;
        // A header nobody touched is its source, however its attributes read
        // written anew (FIXED DEC(7) comes back as FIXED DECIMAL(7,0)).
        if (info->procedure && SourceOfUntouchedProcedureHeader(*info->procedure, info->mainEntry))
            return CopyOriginal(file, start, stop);
        const String header = HeaderStatement(node);
        if (SameTokens(file, start, stop, header)) return CopyOriginal(file, start, stop);
        std::vector<RenamedWord> renamed;
        for (CSeqIterator it(info->mainEntry->GetLabelMarks()); it; ++it)
            if (auto* label = NodeIf<CpliLabel>(*it))
                if (auto word = RenamedWordAt(label, label->GetDeclare())) renamed.push_back(*word);
        if (!renamed.empty() && CopyRenaming(file, start, stop, header, renamed)) return;
        const Pos after = NextPos(Pos(info->mainEntry->NodeEnd()));
        OutTextAt(file, header, Pos(info->declaration ? info->declaration->NodeStart() : node->NodeStart()));
        return CopyOriginal(file, after, stop);
    }
    case 3: {
        const String header = HeaderStatement(node);
        if (SameTokens(file, start, stop, header)) return CopyOriginal(file, start, stop);
        if (auto* end = NodeIf<CpliEnd>(node)) {
            CNode* label = end->GetLabel();
            const CNode* declaration = nullptr;
            if (auto* var = NodeIf<CpliVar>(label)) declaration = var->GetDeclare();
            else if (auto* varNode = NodeIf<CpliVarNode>(label)) declaration = varNode->GetDeclare();
            if (auto word = RenamedWordAt(label, declaration); word && CopyRenaming(file, start, stop, header, {*word}))
                return;
        }
        const Pos before = PrevPos(StatementStart(node));
        CopyOriginal(file, start, before);
        return OutTextAt(file, header, StatementStart(node));
    }
    default:
        break;
    }
    if (!node || !IsNodeKind(node, CpliStatement::ClassMark())) return;
    CNode* written = node;
    if (copyBeforeGen_) {
        NodeCopier copier;
        written = copier.Copy(node, true);
        ResetCoordinates(written);
    }
    NodeAs<CpliNode>(written)->GenText(out_);
}

std::optional<MacroGen::RenamedWord> MacroGen::RenamedWordAt(const CNode* node, const CNode* declaration) const {
    auto* named = NodeIf<CpliDeclare>(const_cast<CNode*>(declaration));
    if (!reader_ || !node || !named || IsUndefinedPosition(node->NodeStart())) return std::nullopt;
    const FileCoordinate at = node->NodeStart();
    InputFileReader* source = reader_->GetFileReader(at.File());
    if (!source) return std::nullopt;
    const std::u16string_view line =
        source->TextOf({at, FileCoordinate(at.File(), at.Line() + 1, 0), true, false});
    std::size_t length = 0;
    while (length < line.size() && IsNameUnit(line[length])) ++length;
    const String name(named->Repr);
    if (length == 0 || SameName(line.substr(0, length), name.u16())) return std::nullopt;
    Pos stop(at);
    stop.coord.column += unsigned(length - 1);
    return RenamedWord{Pos(at), stop, name};
}

bool MacroGen::CopyRenaming(int file, const Pos& start, const Pos& stop, const String& header,
                            const std::vector<RenamedWord>& renamed) {
    for (const RenamedWord& word : renamed)
        if (word.start.file != file || Before(word.start, start) || Before(stop, word.stop)) return false;
    if (!SameTokens(file, start, stop, header, renamed)) return false;
    Pos from = start;
    for (const RenamedWord& word : renamed) {
        if (Before(from, word.start)) CopyOriginal(file, from, PrevPos(word.start));
        OutTextAt(file, word.name, word.start);
        from = NextPos(word.stop);
        // The rest of the word's line follows the new name as the source
        // had it, however far the longer name pushed it.
        SmartOutText* writer = CurrentWriter();
        if (!writer || from.coord.line != word.stop.coord.line) continue;
        writer->SkipSourceTo(word.stop.ToFC());
        Pos lineEnd = from;
        lineEnd.coord.column = unsigned(LineMargins(from).right);
        const Pos pieceEnd = Before(stop, lineEnd) ? stop : lineEnd;
        if (Before(pieceEnd, from)) continue;
        writer->OutSourceText({from.ToFC(), pieceEnd.ToFC(), true, true}, false);
        from = NextPos(pieceEnd);
    }
    if (!Before(stop, from)) CopyOriginal(file, from, stop);
    return true;
}

// A frame statement whose header, blanks, comments and the case of words
// aside, is its source text: the source is copied, so an unchanged frame
// keeps its spelling, spacing and comments. Inside quotes case counts.
bool MacroGen::SameTokens(int file, const Pos& start, const Pos& stop, const String& header,
                          const std::vector<RenamedWord>& renamed) const {
    if (!reader_ || start.file != file || stop.file != file) return false;
    // Text outside the input margins (carriage control, sequence areas)
    // is no token: the copy keeps it.
    const FileLayout::MARGINS margins = LineMargins(start);
    auto squeezed = [&margins](std::u16string_view text, const std::vector<int>* columns) {
        std::u16string kept;
        char16_t quote = 0;
        for (std::size_t k = 0; k < text.size(); ++k) {
            const char16_t ch = text[k];
            if (columns && ch != u'\n' &&
                ((*columns)[k] < int(margins.left) - 1 || (*columns)[k] >= int(margins.right)))
                continue;
            if (quote == 0 && (ch == u' ' || ch == u'\t' || ch == u'\n')) continue;
            if (quote == 0 && text.substr(k).starts_with(u"/*")) {
                const std::size_t close = text.find(u"*/", k + 2);
                if (close == std::u16string_view::npos) break;
                k = close + 1;
                continue;
            }
            if (ch == u'\'' || ch == u'"') quote = quote == 0 ? ch : quote == ch ? char16_t(0) : quote;
            kept.push_back(quote == 0 && ch >= u'a' && ch <= u'z' ? char16_t(ch - u'a' + u'A') : ch);
        }
        return kept;
    };
    InputFileReader* source = reader_->GetFileReader(start.ToFC().File());
    if (!source) return false;
    std::vector<int> columns;
    std::u16string written;
    Pos from = start;
    auto piece = [&](const Pos& to) {
        if (Before(to, from)) return;
        const std::u16string_view text = source->TextOf({from.ToFC(), to.ToFC(), true, true}, &columns);
        written += squeezed(text, &columns);
    };
    for (const RenamedWord& word : renamed) {
        piece(PrevPos(word.start));
        written += squeezed(word.name.u16(), nullptr);
        from = NextPos(word.stop);
    }
    piece(stop);
    return written == squeezed(header.u16(), nullptr);
}

bool MacroGen::LineIsBlankUpTo(const Pos& at) const {
    if (!reader_) return false;
    const FileCoordinate to = at.ToFC();
    const std::u16string before = reader_->GetText({FileCoordinate(to.File(), to.Line(), 0), to, true, true});
    return before.find_first_not_of(u" \t") == std::u16string::npos;
}

bool MacroGen::RestOfLineIsBlank(const Pos& at) const {
    if (!reader_) return false;
    const FileCoordinate from = at.ToFC();
    const std::u16string rest =
        reader_->GetText({from, FileCoordinate(from.File(), from.Line() + 1, 0), true, false});
    return rest.find_first_not_of(u" \t\n") == std::u16string::npos;
}

// ------------------------------------------------------------ positions

// The source's own margins: positions are source columns, so a line ends at
// the input's right margin (the output's would cut a wider source's lines).
FileLayout::MARGINS MacroGen::LineMargins(const Pos& at) const {
    const FileCoordinate line = at.ToFC();
    InputFileReader* file = reader_ && line.File() >= 0 && line.File() < reader_->FileCount()
                                ? reader_->GetFileReader(line.File())
                                : nullptr;
    // A restored tree's process knows a file's own margins (*PROCESS
    // MARGINS) only from the file.
    const FileLayout::MARGINS source =
        file ? file->InputMarginsAt(std::max(0, line.Line()))
             : FileLayout::MARGINS{std::uint32_t(PLICfg->GetLeftinmargin()), std::uint32_t(PLICfg->GetRightinmargin())};
    const std::uint32_t left = std::max<std::uint32_t>(1, source.left);
    return {left, std::max(left, source.right)};
}

Pos MacroGen::PrevPos(const Pos& at) const {
    const FileLayout::MARGINS margins = LineMargins(at);
    Pos p = at;
    if (at.coord.column > margins.left) {
        --p.coord.column;
    } else {
        --p.coord.line;
        p.coord.column = unsigned(margins.right);
        p.coord.margin = unsigned(margins.right);
    }
    --p.coord.offset;
    return p;
}

Pos MacroGen::NextPos(const Pos& at) const {
    const FileLayout::MARGINS margins = LineMargins(at);
    Pos p = at;
    if (at.coord.column < margins.right) {
        ++p.coord.column;
    } else {
        ++p.coord.line;
        p.coord.column = unsigned(margins.left);
        p.coord.margin = unsigned(margins.left);
    }
    ++p.coord.offset;
    return p;
}

// A source that is a writer's output starts after its header: the output's
// own header stands for it.
Pos MacroGen::FileBegin(int file) {
    SwitchToFile(file - 1);
    const SmartOutText* writer = CurrentWriter();
    const unsigned first = 1 + unsigned(writer ? writer->SkippedHeaderLines() : 0);
    return Pos(file, Coord(0, first, unsigned(LineMargins(Pos(file, Coord(0, 1, 1, 0))).left), 0));
}

Pos MacroGen::FileEnd(int file) {
    SwitchToFile(file - 1);
    return Pos(file, Coord(0, kLastLine, unsigned(LineMargins(Pos(file, Coord(0, kLastLine, 1, 0))).right), 0));
}

// The first of a statement's labels and condition prefixes, else the
// statement itself: a statement written anew writes them all.
Pos MacroGen::StatementStart(CNode* node) const {
    Pos start(node->NodeStart());
    auto* statement = NodeIf<CpliStatement>(node);
    if (!statement) return start;
    auto earlier = [&start](const Pos& at) {
        if (at.file == start.file && std::pair(at.coord.line, at.coord.column) <
                                         std::pair(start.coord.line, start.coord.column))
            start = at;
    };
    for (CSeqIterator it(statement->GetLabelMarks()); it; ++it)
        if (NodeIf<CpliLabel>(*it)) earlier(Pos((*it)->NodeStart()));
    // A prefix starts at the "(" in front of its first condition.
    if (CpliCondition* condition = FirstCondition(statement->GetLabelMarks()))
        earlier(PrevPos(Pos(condition->NodeStart())));
    return start;
}

Pos MacroGen::StatementEnd(CNode* node) { return Pos(node->NodeEnd()); }

// ------------------------------------------------------------ output

SmartOutText* MacroGen::CurrentWriter() const { return current_ >= 0 ? out_.LayoutWriter(current_) : nullptr; }

void MacroGen::SwitchToFile(int index) {
    if (index < 0 || index >= FileTable->Count()) {
        if (!DoDebug()) _Zv_ASSERT(kUnit, 553);
        return;
    }
    if (!out_.IsOpened(index)) {
        outputName_[index + 1] = out_.OpenFile(index);
        current_ = index;
        if (SmartOutText* writer = CurrentWriter()) {
            writer->Begin(ConstrLevel::Paragraph, FileCoordinate(index, 0, 0), FileCoordinate(index, 0, 0));
            // The new output stands at its file's beginning: the first copy
            // starts there, not on a line of its own.
            writer->SkipSourceTo(FileCoordinate(index, 0, 0));
        }
    }
    current_ = index;
    out_.SelectFile(index);
}

void MacroGen::CopyOriginal(int file, const Pos& from, const Pos& to) {
    SwitchToFile(file - 1);
    // A stretch that ends before it starts copies nothing.
    if (from.file != to.file || Before(to, from)) return;
    Pos stop = to;
    // One that ends in the blanks in front of a statement written anew ends
    // with the line before: the statement starts its own line.
    if (stop.coord.line > from.coord.line && stop.coord.line != kLastLine && LineIsBlankUpTo(stop)) {
        --stop.coord.line;
        stop.coord.column = unsigned(LineMargins(stop).right);
    }
    // One that ends behind the last text of its line leaves the line end to
    // the next stretch, which makes the source's line breaks itself.
    if (stop.coord.column > 1 && stop.coord.line != kLastLine && RestOfLineIsBlank(stop)) {
        const FileCoordinate line(stop.file - 1, int(stop.coord.line) - 1, 0);
        std::vector<int> columns;
        const std::u16string text =
            reader_->GetFileReader(line.File())
                ->GetText({line, FileCoordinate(line.File(), line.Line() + 1, 0), true, false}, &columns);
        const std::size_t last = text.find_last_not_of(u" \t\n");
        if (last != std::u16string::npos && columns.size() > last) stop.coord.column = unsigned(columns[last] + 1);
    }
    Pos start = from;
    // One that starts behind the last text of its line (after a written
    // statement) ends the output line and goes on with the next; on a last
    // line the source does not end, its blanks are all there is to copy.
    InputFileReader* input = reader_->GetFileReader(start.file - 1);
    const bool unendedLast = input && input->UnendedLastLine() == int(start.coord.line) - 1;
    if (start.coord.column > 1 && !unendedLast && RestOfLineIsBlank(start)) {
        ++start.coord.line;
        start.coord.column = 1;
        if (Before(stop, start)) return;
        NewLine();
    }
    // One that starts a line at its left margin takes the columns in front
    // of the margin along, so the line keeps its indentation.
    if (start.coord.column == LineMargins(start).left) start.coord.column = 1;
    if (SmartOutText* writer = CurrentWriter()) writer->OutSourceText({start.ToFC(), stop.ToFC(), true, true}, true);
}

void MacroGen::OutTextAt(int file, const String& text, const Pos& at) {
    SwitchToFile(file - 1);
    SmartOutText* writer = CurrentWriter();
    if (!writer) return;
    if (at.file != -1) writer->MoveTo(at.ToFC());
    writer->OutString(text);
}

void MacroGen::NewLine() {
    if (SmartOutText* writer = CurrentWriter()) writer->UnsafeNewline();
}

void MacroGen::OutInclude(int file, int includeFile, bool nameOnly, const Pos& at) {
    const String name = outputName_[includeFile];
    OutTextAt(file, nameOnly ? name : u"%INCLUDE " + name + u";", at);
}

// ------------------------------------------------------------ dump

String MacroGen::TablesText() const {
    String text = u"FileTable:\n";
    for (const FileDescr& file : *FileTable) text += file.GetName() + u"\n";
    text += u"\nDeletedText:\n";
    for (const MacroPair& pair : deletedText_) text += PairText(pair.start, pair.stop) + u"\n";
    text += u"\nIncludePairs:\n";
    for (const auto& [from, to] : includePairs_) text += PairText(from, to) + u"\n";
    text += u"\nOffsetsWithMacro:\n";
    for (const MacroEvent& event : offsetsWithMacro_) text += EventText(event) + u"\n";
    text += u"\nTextOffsets:\n";
    for (const MacroEvent& event : textOffsets_) text += EventText(event) + u"\n";
    text += u"\nInlinedTextOffsets:\n";
    for (const MacroEvent& event : inlinedTextOffsets_) text += EventText(event) + u"\n";
    text += u"\nTextToGen:\n";
    for (const MacroPair& pair : textToGen_) text += PairText(pair.start, pair.stop) + u"\n";
    text += u"\nChangedFiles:\n";
    for (int file : changedFiles_)
        if (file >= 1 && file <= FileTable->Count()) text += (*FileTable)[file - 1].GetName() + u"\n";
    return text;
}

void MacroGen::DumpTables() const {
    if (!PLICfg->GetDumpGenerationInfo()) return;
    TextFile file;
    const String name = u"dump._MacroGen." + SliceLabel() + u"." + Format("%u", dumpCounter++) + u".txt";
    if (!OpenProjectDump(file, name)) return;
    file.PrintString(TablesText());
    file.Close();
}
