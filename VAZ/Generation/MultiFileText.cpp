#include "VAZ/Generation/MultiFileText.h"

#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Generation/Invalidator.h"
#include "baselib/Node.h"
#include "VAZ/Layout/SourceItem.h"
#include "baselib/Check.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace {

constexpr const char* kUnit = "VAZ\\Generation\\MultiFileGen";

void CheckFailed(int line) {
    if (!DoDebug()) _Zv_ASSERT(kUnit, line);
}

std::string ProjectFolder() {
    std::string folder = cfg->GetProjectPath().ToConstChar();
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

// The member name an include statement wrote for file number `number`, as
// the source spelled it; empty when the pool does not record it.
String IncludedMember(const SourcePool* pool, int number) {
    if (!pool) return String();
    for (int i = 0; i < pool->Count(); ++i) {
        const SourcePoolItem& entry = (*pool)[unsigned(i)];
        if (const auto* include = dynamic_cast<const IncludeDescr*>(entry.item.descr); include && include->file == number)
            return include->name;
        if (String found = IncludedMember(entry.subPool, number); !found.isEmpty()) return found;
    }
    return String();
}

// A member that is not an identifier was written as a string: it is
// written so again, its quotes doubled.
String AsIncludeMember(const String& member) {
    const std::u16string& text = member.u16();
    const auto identifierChar = [](char16_t ch) {
        return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') || ch == u'_' ||
               ch == u'$' || ch == u'#' || ch == u'@';
    };
    const bool identifier = !(text[0] >= u'0' && text[0] <= u'9') && std::all_of(text.begin(), text.end(), identifierChar);
    if (identifier) return member;
    std::u16string quoted = u"'";
    for (char16_t ch : text) {
        quoted += ch;
        if (ch == u'\'') quoted += ch;
    }
    return String(quoted + u"'");
}

// Members are looked up ignoring case: `%include mem;` finds MEM.
bool SameMemberName(const String& a, const String& b) {
    const std::u16string& x = a.u16();
    const std::u16string& y = b.u16();
    return x.size() == y.size() &&
           std::equal(x.begin(), x.end(), y.begin(), [](char16_t p, char16_t q) { return ToUpper(p) == ToUpper(q); });
}

String Underscored(String name) {
    std::u16string text = name.u16();
    for (char16_t& ch : text)
        if (ch == u'-') ch = u'_';
    return String(std::move(text));
}

// The extension of an include file: the longest configured include
// extension its name ends with (".incl.pl1"), else the part from its last
// point. A member's output keeps it, so the %INCLUDE statement names the
// member without it, as the source did.
std::size_t IncludeExtensionLength(const String& fileName) {
    std::u16string name = fileName.u16();
    for (char16_t& ch : name) ch = ToUpper(ch);
    std::size_t longest = 0;
    for (String extension : PLICfg->GetIncludeExtensions().SplitBy(u',')) {
        if (extension.isEmpty()) continue;
        if (extension[0] != u'.') extension = u"." + extension;
        std::u16string ending = extension.u16();
        for (char16_t& ch : ending) ch = ToUpper(ch);
        if (name.size() > ending.size() && name.ends_with(ending)) longest = std::max(longest, ending.size());
    }
    if (longest != 0) return longest;
    const std::size_t point = name.find_last_of(u'.');
    return point == std::u16string::npos ? 0 : name.size() - point;
}

// The folder `name` beside the output folder `path` ("OUT/" gives
// "PLIINCLUDE/" for "PLIINCLUDE"); empty when that lies outside the project.
String SiblingFolder(const String& path, const String& name) {
    std::u16string text = path.u16();
    if (!text.empty() && text.back() == u'/') text.pop_back();
    if (text.empty()) return String();
    const std::size_t slash = text.rfind(u'/');
    return String(slash == std::u16string::npos ? std::u16string() : text.substr(0, slash + 1)) + name + u"/";
}

// Whether two names of the project folder are one file.
bool SameProjectFile(const String& a, const String& b) {
    const auto path = [](const String& name) {
        const std::filesystem::path given(name.ToConstChar());
        return given.is_absolute() ? given : std::filesystem::path(ProjectFolder()) / given;
    };
    std::error_code error;
    return std::filesystem::equivalent(path(a), path(b), error);
}

// Makes the folder inside the project; false (reported) when it would leave it.
bool MakeProjectFolder(const String& folder) { return MakeConfinedFolder(ProjectFolder(), folder); }

}  // namespace

MultiFileText::MultiFileText(const String& name, SourcePool* pool, FCComparator* comparator, InputReader* reader)
    : SmartOut(comparator, MultiFile), name_(name), fileCount_(FileTable->Count()), reader_(reader), pool_(pool) {
    writers_.resize(std::size_t(fileCount_));
    opened_.assign(std::size_t(fileCount_), false);
    outputNames_.resize(std::size_t(fileCount_));
    includeNames_.resize(std::size_t(fileCount_));
    changedMembers_.assign(std::size_t(fileCount_), false);
    changedWithin_.assign(std::size_t(fileCount_), false);
    sharedWith_.assign(std::size_t(fileCount_), -1);
    const CSplitedSpec spec(name, '/');
    path_ = spec.Path();
    baseName_ = Underscored(spec.Name());
}

MultiFileText::~MultiFileText() = default;

bool MultiFileText::Kept(int file) const {
    return file != 0 && PLICfg->GetPreserveLegacyIncludes() && !changedMembers_[std::size_t(file)];
}

bool MultiFileText::Unwritten(int file) const { return Kept(file) || sharedWith_[std::size_t(file)] >= 0; }

bool MultiFileText::Suppressed() const { return Unwritten(current_); }

void MultiFileText::WriteChangedMembers(const CNode* program) {
    const Invalidator::RunChanges* changes = Invalidator::ChangesOfRun(program);
    if (!changes) return;
    for (const CNode* node : changes->marked) {
        const FileCoordinate at = node->NodeStart();
        if (IsUndefinedPosition(at) || at.File() <= 0 || at.File() >= fileCount_) continue;
        changedMembers_[std::size_t(at.File())] = true;
        for (int file = at.File(), depth = 0; file != 0 && !changedWithin_[std::size_t(file)] && depth < fileCount_;
             file = ParentOf(file), ++depth)
            changedWithin_[std::size_t(file)] = true;
    }
}

int MultiFileText::InclusionAlike(int file) const {
    if (!shareRepeats_ || changedWithin_[std::size_t(file)]) return -1;
    const auto first = firstWritten_.find((*FileTable)[file].GetName());
    return first == firstWritten_.end() ? -1 : first->second;
}

OutText* MultiFileText::Current() const {
    return current_ >= 0 && current_ < fileCount_ ? writers_[std::size_t(current_)].out : nullptr;
}

int MultiFileText::ParentOf(int file) {
    const FileCoordinate include = (*FileTable)[file].GetIncludeStart();
    return IsUndefinedPosition(include) ? 0 : include.File();
}

String MultiFileText::OpenFile(int index) {
    if (index < 0 || index >= fileCount_ || opened_[std::size_t(index)]) {
        CheckFailed(454);
        return String();
    }
    opened_[std::size_t(index)] = true;
    const String source = (*FileTable)[index].GetName();
    const CSplitedSpec sourceSpec(source, '/');

    const bool keepIncludes = PLICfg->GetPreserveLegacyIncludes();
    String output;
    if (index == 0) {
        output = name_;
    } else if (PLICfg->GetPreserveLegacyStructure()) {
        // "../PLIINCLUDE/" beside the output folder, which must stay in the project.
        const String folder = SiblingFolder(path_, u"PLIINCLUDE");
        if (folder.isEmpty()) ErrorTable->Error(FileCoordinate(), msgUnsafeOutputPath, path_ + u"../PLIINCLUDE/");
        if (folder.isEmpty() || !MakeProjectFolder(folder)) throw OutputNotOpened{path_ + u"../PLIINCLUDE/"};
        output = folder + sourceSpec.NameExt();
    } else if (keepIncludes && !Kept(index)) {
        // A member the run changed goes beside the output under its file's
        // name, where the kept statement finds it first; never over the
        // member itself.
        output = path_ + sourceSpec.NameExt();
        if (SameProjectFile(output, source)) output = MemberOutput(source);
    } else if (keepIncludes) {
        // The kept statement must include the same member: the name as the
        // source wrote it, not the file it was found in.
        const String member = IncludedMember(pool_, index + 1);
        output = member.isEmpty() ? sourceSpec.Name() : AsIncludeMember(member);
    } else if (const int first = InclusionAlike(index); first >= 0) {
        sharedWith_[std::size_t(index)] = first;
        outputNames_[std::size_t(index)] = outputNames_[std::size_t(first)];
        return includeNames_[std::size_t(index)] = includeNames_[std::size_t(first)];
    } else {
        output = MemberOutput(source);
        if (!changedWithin_[std::size_t(index)]) firstWritten_.emplace(source, index);
    }
    outputNames_[std::size_t(index)] = output;
    if (Kept(index)) return includeNames_[std::size_t(index)] = output;

    Writer& writer = writers_[std::size_t(index)];
    if (reader_) {
        writer.layout = std::make_unique<SmartOutText>(output, Comparator(), reader_, true);
        writer.layout->SetHomeFile(index);
        writer.out = writer.layout.get();
    } else {
        writer.plain = std::make_unique<FileText>(output);
        writer.out = writer.plain.get();
    }
    const bool appending = index == 0 && append_;
    if (!(appending ? writer.out->Append() : writer.out->Open())) throw OutputNotOpened{output};

    const CSplitedSpec outputSpec(output, '/');
    if (!appending)
        cmpFile_.Print("%s\n", String(u"//SOURCE:") + (index == 0 ? u"VAZ" : u"PLIINCLUDE") + u"," +
                                   outputSpec.NameExt());
    const std::u16string written = outputSpec.NameExt().u16();
    return includeNames_[std::size_t(index)] =
               String(written.substr(0, written.size() - IncludeExtensionLength(outputSpec.NameExt())));
}

// A member is written beside the output under its own name, where the
// output's include statement finds it (members are looked for in the
// program's own folder first) and where a second pass writes it under the
// same name. A name used already (by another member of that name, or by the
// same member included again where its text may differ, see
// ShareRepeatedMembers; members are looked up ignoring case) gets
// "_0", "_1", ...; a member that was read from the output's folder gets the
// output's name, so that it is never written over. Appended programs share
// one folder: their members carry the main source's and the output's names.
String MultiFileText::MemberOutput(const String& source) {
    const std::u16string file = CSplitedSpec(source, '/').NameExt().u16();
    const std::size_t extensionLength = IncludeExtensionLength(String(file));
    String stem(file.substr(0, file.size() - extensionLength));
    const String extension(file.substr(file.size() - extensionLength));
    if (append_) stem += u"_" + CSplitedSpec((*FileTable)[0].GetName(), '/').Name() + u"_" + baseName_;
    else if (SameProjectFile(path_ + stem + extension, source)) stem += u"_" + baseName_;
    std::u16string key = (stem + extension).u16();
    for (char16_t& ch : key) ch = ToUpper(ch);
    if (auto found = nameCount_.find(String(key)); found == nameCount_.end())
        nameCount_.emplace(String(key), 0);
    else
        stem += u"_" + Whole(found->second++);
    return path_ + stem + extension;
}

std::vector<int> MultiFileText::StatementMembers(int file) const {
    const FileCoordinate at = (*FileTable)[file].GetIncludeStart();
    if (IsUndefinedPosition(at)) return {file};
    // A statement the preprocessor runs again (in a %DO loop) brings its
    // members again, the same names in the same order: one run's members
    // end before a name comes again.
    std::vector<int> run;
    std::vector<String> names;
    for (int f = 1; f < fileCount_; ++f) {
        if (!((*FileTable)[f].GetIncludeStart() == at)) continue;
        const String name = IncludedMember(pool_, f + 1);
        const bool again =
            std::any_of(names.begin(), names.end(), [&](const String& seen) { return SameMemberName(seen, name); });
        if (again) {
            if (std::find(run.begin(), run.end(), file) != run.end()) return run;
            run.clear();
            names.clear();
        }
        run.push_back(f);
        names.push_back(name);
    }
    return std::find(run.begin(), run.end(), file) != run.end() ? run : std::vector<int>{file};
}

// The include statement is copied as written (its case, blanks,
// parentheses, the listing statements and sequence area on its line), a
// member written under another name than the source gave it named anew in
// its place; where no copy can be made it is written anew, naming every
// member of the list once.
void MultiFileText::WriteInclude(int parent, const std::vector<int>& members, const std::vector<String>& names) {
    OutText* out = writers_[std::size_t(parent)].out;
    if (!out || members.empty()) return;
    const FileCoordinate at = (*FileTable)[members.front()].GetIncludeStart();
    FileCoordinate stop = (*FileTable)[members.front()].GetIncludeStop();
    std::vector<SmartOutText::MemberName> named;
    for (std::size_t k = 0; k < members.size(); ++k) {
        const FileDescr& member = (*FileTable)[members[k]];
        if (stop < member.GetIncludeStop()) stop = member.GetIncludeStop();
        const String written = IncludedMember(pool_, members[k] + 1);
        if (written.isEmpty()) break;
        // The source's spelling stays where the member keeps its name.
        named.push_back({written, SameMemberName(written, names[k]) ? written : names[k]});
    }
    SmartOutText* layout = writers_[std::size_t(parent)].layout.get();
    if (layout && named.size() == members.size() && layout->CopyIncludeStatement(at, stop, named)) return;
    String list;
    for (const String& name : names) list += (list.isEmpty() ? u"" : u", ") + name;
    out->Begin(ConstrLevel::Paragraph, at, at);
    out->Out(u"%INCLUDE " + list + u";");
    out->End();
}

void MultiFileText::OpenMembersBefore(const FileCoordinate& at) {
    if (openingMembers_ || membersByCaller_ || IsUndefinedPosition(at) || at.File() < 0 || at.File() >= fileCount_ ||
        !opened_[std::size_t(at.File())])
        return;
    openingMembers_ = true;
    const int current = current_;
    // Only a member of comments only (and of the %INCLUDE statements of
    // such members): one whose statements a run left out (its declarations
    // copied elsewhere) stays out.
    const auto open = [&](const auto& self, int member) -> void {
        if (opened_[std::size_t(member)] || !reader_ || !reader_->HoldsNoStatement(member)) return;
        SwitchToFile(member);
        memberOrder_.PassBefore(member, FileCoordinate(member, std::numeric_limits<int>::max() / 2, 0),
                                [&](int inner) { self(self, inner); });
    };
    memberOrder_.PassBefore(at.File(), at, [&](int member) { open(open, member); });
    if (current_ != current) SwitchToFile(current);
    openingMembers_ = false;
}

void MultiFileText::SwitchToFile(int file) {
    if (file < 0 || file >= fileCount_) return CheckFailed(553);
    if (file == current_) return;
    // The chain of files from the main file down to `file`.
    std::vector<int> chain;
    for (int f = file; f != 0 && int(chain.size()) < fileCount_; f = ParentOf(f)) chain.push_back(f);
    int parent = 0;
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        const int f = *step;
        if (!opened_[std::size_t(f)]) {
            // The members of one statement are opened together: the
            // statement is written once, naming each.
            const std::vector<int> members = StatementMembers(f);
            std::vector<String> names;
            for (const int member : members)
                names.push_back(opened_[std::size_t(member)] ? includeNames_[std::size_t(member)] : OpenFile(member));
            if (!Unwritten(parent)) WriteInclude(parent, members, names);
        }
        parent = f;
    }
    const bool backToIncluder = ParentOf(current_) == file || file == 0;
    current_ = file;
    // Text that follows an include in its including file starts a new line.
    if (backToIncluder && !Suppressed()) {
        if (OutText* out = Current()) {
            out->Begin(ConstrLevel::Paragraph, FileCoordinate(), FileCoordinate());
            out->End();
        }
    }
}

void MultiFileText::Out(lex& token) {
    const FileCoordinate start = token.start.ToFC();
    if (NeedBufferizeCommand() && !IsUndefinedPosition(start) && !IsUndefinedPosition(token.stop.ToFC()))
        return SmartOut::Out(token);
    if (!IsUndefinedPosition(start)) SwitchToFile(start.File());
    if (!Suppressed())
        if (OutText* out = Current()) out->Out(token);
}

void MultiFileText::Out(const String& text, lex& token) {
    const FileCoordinate start = token.start.ToFC();
    if (NeedBufferizeCommand() && !IsUndefinedPosition(start) && !IsUndefinedPosition(token.stop.ToFC()))
        return SmartOut::Out(text, token);
    if (!IsUndefinedPosition(start)) SwitchToFile(start.File());
    if (!Suppressed())
        if (OutText* out = Current()) out->Out(text, token);
}

void MultiFileText::Out(const String& text) {
    if (NeedBufferizeCommand()) return SmartOut::Out(text);
    if (!Suppressed())
        if (OutText* out = Current()) out->Out(text);
}

// A construct opens in the file its text comes from, so that the comments
// in front of it are taken from that file.
void MultiFileText::Begin(ConstrLevel level, const FileCoordinate& start, const FileCoordinate& stop) {
    if (NeedBufferizeCommand()) return SmartOut::Begin(level, start, stop);
    if (!IsUndefinedPosition(start) && start.File() < fileCount_) {
        OpenMembersBefore(start);
        SwitchToFile(start.File());
    }
    beginStack_.push_back(current_);
    if (!Suppressed())
        if (OutText* out = Current()) out->Begin(level, start, stop);
}

void MultiFileText::End() {
    if (NeedBufferizeCommand()) return SmartOut::End();
    if (beginStack_.empty()) {
        if (!DoDebug()) _Zv_ASSERT("VAZ\\Common\\list", 1);
        return;
    }
    const int file = beginStack_.back();
    beginStack_.pop_back();
    if (Unwritten(file)) return;
    if (OutText* out = writers_[std::size_t(file)].out) out->End();
}

void MultiFileText::Back() {
    if (NeedBufferizeCommand() || Suppressed()) return;
    if (OutText* out = Current()) out->Back();
}

void MultiFileText::Drop() {
    Begin(ConstrLevel::Paragraph, FileCoordinate::None(), FileCoordinate::None());
    if (!Suppressed())
        if (OutText* out = Current()) out->ForceNewLine();
}

void MultiFileText::ForceNewLine() {
    if (!Suppressed())
        if (OutText* out = Current()) out->ForceNewLine();
}

void MultiFileText::OutString(const String& text) {
    if (!Suppressed())
        if (OutText* out = Current()) out->OutString(text);
}

// A copy goes to the writer of the file its text lies in; a member whose
// text is not written (its %INCLUDE kept) takes nothing.
bool MultiFileText::CopyInItsFile(const FileCoordinate& start, const FileCoordinate& stop, CopyRoad copy) {
    if (NeedBufferizeCommand() || IsUndefinedPosition(start) || start.File() >= fileCount_ ||
        start.File() != stop.File())
        return false;
    OpenMembersBefore(start);
    SwitchToFile(start.File());
    if (Suppressed()) return false;
    OutText* out = Current();
    return out && (out->*copy)(start, stop);
}

bool MultiFileText::CopySource(const FileCoordinate& start, const FileCoordinate& stop) {
    return CopyInItsFile(start, stop, &OutText::CopySource);
}

bool MultiFileText::CopySourcePart(const FileCoordinate& start, const FileCoordinate& stop) {
    return CopyInItsFile(start, stop, &OutText::CopySourcePart);
}

bool MultiFileText::CopySourceHeader(const FileCoordinate& start, const FileCoordinate& stop) {
    return CopyInItsFile(start, stop, &OutText::CopySourceHeader);
}

bool MultiFileText::SpellsAt(const FileCoordinate& at, std::u16string_view word) {
    InputFileReader* file = reader_ && !IsUndefinedPosition(at) ? reader_->GetFileReader(at.File()) : nullptr;
    return file && !file->SpellingAt(at, word).empty();
}

void MultiFileText::SetCurrentOffset(int column) {
    if (!Suppressed())
        if (OutText* out = Current()) out->SetCurrentOffset(column);
}

bool MultiFileText::Open() {
    // The output folder is made first: the component list lies in it.
    if (!path_.isEmpty() && !MakeProjectFolder(path_)) return false;
    // The component list's name is a setting: it stays in the output folder.
    if (!cmpFile_.OpenOutput(ProjectFolder(), path_ + PLICfg->GetCMPFileName() + u".cmp", false, true)) return false;
    try {
        OpenFile(0);
    } catch (const OutputNotOpened&) {
        cmpFile_.Discard();
        return false;
    }
    return true;
}

bool MultiFileText::Append() {
    append_ = true;
    return Open();
}

// The component list names the outputs: it is kept only with all of them.
bool MultiFileText::Close() {
    // Members after the main file's last statement.
    OpenMembersBefore(FileCoordinate(0, std::numeric_limits<int>::max() / 2, 0));
    bool written = true;
    for (int i = 0; i < fileCount_; ++i) {
        Writer& writer = writers_[std::size_t(i)];
        if (writer.out && opened_[std::size_t(i)]) written = writer.out->Close() && written;
    }
    if (!written) {
        cmpFile_.Discard();
        return false;
    }
    return cmpFile_.Close();
}
