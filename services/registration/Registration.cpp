/*
 * Brings a source file into the workspace as a copy and ties it to a repository object, converting
 * the bytes on the way when asked to. RegisterEx wraps Register and sets useEncoding_, which
 * decides there between a plain file copy and CopySource. Register runs its checks before it
 * copies, then finds or creates the object, posts its attributes and asks the language component
 * last. CopySource and ReadSource share Convert, which takes an EBCDIC or a plain path; both end
 * in the ProcessLines that works column by column. The EBCDIC table is kept between conversions in
 * codePageTable_.
 */
#include "services/registration/Registration.h"

#include "services/registration/CodePage.h"
#include "services/registration/DerivedFiles.h"
#include "services/registration/EncodingSettings.h"
#include "services/registration/FileBytes.h"
#include "services/registration/Locales.h"

#include "components/Protocols.h"
#include "components/Registry.h"
#include "workspace/FrontEnd.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kOriginalSource = "OriginalSource";
constexpr int kTextCopyFailed = 509;

// The sizes are compared first because std::equal gets no end for `b`. The lambda takes unsigned
// char since std::tolower is undefined for negative values, which a plain char above 0x7F can be.
bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The same file in any letter case (the copy registered again).
bool SamePath(const std::string& a, const std::string& b) {
    // When both paths exist the file system decides, so links and different spellings of one file
    // match. The comparison by text, without regard to case, is what remains when either path is
    // missing or the two are not equivalent.
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec)) return true;
    return EqualNoCase(fs::path(a).lexically_normal().string(), fs::path(b).lexically_normal().string());
}

// A directory exists afterwards; a plain file in its place is removed first.
bool EnsureDirectory(const std::string& path) {
    // Errors of the single steps are dropped on purpose: the last is_directory gives the answer,
    // whatever happened before it.
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    if (fs::exists(path, ec)) fs::remove(path, ec);
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

// A table file name: one plain name, nothing that leads out of its folder.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}


bool IsBlank(char b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; }

// A table file is one plain name in the data folder: the options cannot
// point anywhere else.
std::string TableFilePath(FrontEnd& frontEnd, const std::string& name) {
    if (!IsPlainName(name)) throw RegistrationError(RegistrationError::kBadEncodingOptions,
                                                    "The code-page table '" + name + "' is not a plain file name");
    return frontEnd.GetZivoName(FrontEnd::kDataFolder) + "/" + name;
}

}  // namespace

RegistrationService::RegistrationService() = default;
RegistrationService::~RegistrationService() = default;

// The flag is set only for the length of this call, so a direct call of Register copies the bytes
// unchanged. It is reset after the catch and not inside the try, so that a failed registration
// does not leave it on for the next one.
RegistrationResult RegistrationService::RegisterEx(FrontEnd& frontEnd, const std::string& type, const std::string& name,
                                                   const std::string& sourceFile, bool withEncoding) {
    useEncoding_ = withEncoding;
    lastError_.clear();
    RegistrationResult result = rUnexpectedRegistrationError;
    try {
        result = Register(frontEnd, type, name, sourceFile);
    } catch (const std::exception& e) {
        result = rUnexpectedRegistrationError;
        lastError_ = e.what();
    }
    useEncoding_ = false;
    return result;
}

// Each part between slashes must pass IsPlainName, which also refuses empty parts. "SUB\A.cpy"
// becomes "SUB/A.cpy", while "/A.cpy", "SUB//A.cpy" and "SUB/../A.cpy" give an empty string. For
// the last part `slash` is npos, and substr cuts the oversized length down to the end of the name.
std::string RegistrationService::ObjectFileName(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        if (!IsPlainName(name.substr(start, slash - start))) return {};
        if (slash == std::string::npos) return name;
        start = slash + 1;
    }
}

RegistrationResult RegistrationService::Register(FrontEnd& frontEnd, const std::string& type, const std::string& name,
                                                 const std::string& sourceFile) {
    // Cleared before the first check, so that an early return or an exception cannot leave the id
    // of an earlier registration behind.
    registeredObjectId_.clear();
    ObjectModel* repository = frontEnd.Repository();
    if (!repository) throw std::runtime_error("no workspace is open");
    const ModelEntityType* entity = frontEnd.Model().Entity(type);
    if (!entity) throw std::runtime_error("the entity type " + type + " is not defined");
    const std::string& sourceAttribute = entity->sourceAttribute;
    const std::string directory = frontEnd.SourceDirectory(type);
    const std::string workspace = frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder);
    const std::string fileName = ObjectFileName(name);
    if (fileName.empty()) throw std::runtime_error("\"" + name + "\" is not a file name below the type's folder");
    const std::string relative = directory + "/" + fileName;
    const std::string target = workspace + "/" + relative;

    std::error_code ec;
    if (!frontEnd.WorkspacePath(directory) || !EnsureDirectory(workspace + "/" + directory))
        return rErrorOnCreateSourceDirectory;
    // Nothing on the way to the copy may be a link: it could lead the copy
    // out of the type's folder.
    if (derived_files::ConfinedPath(workspace + "/" + directory, fileName).empty())
        throw std::runtime_error("\"" + name + "\" leads through a link out of the folder " + directory);
    if (!fs::is_regular_file(sourceFile, ec)) return rSourceFileIsMissed;
    if (sourceFile.size() > kMaxPath) return rErrorOnSetOriginalSourceAttr;
    if (relative.size() > kMaxPath) return rErrorOnSetSourceAttr;
    // The source may already be the file in the type's folder. Then nothing is copied, an existing
    // target is no conflict, and the failure paths below must not delete it, because it is the
    // user's own file.
    const bool inPlace = SamePath(target, sourceFile);
    if (!inPlace && fs::exists(target, ec)) return rFileAllreadyExists;

    // The guarded steps: a failure removes the copy and is logged.
    auto failGuarded = [&](const std::string& description) {
        // Returns a code instead of throwing, so RegisterEx does not fill LastError() for these
        // failures; their text is in the log entry.
        if (!inPlace) fs::remove(target, ec);
        frontEnd.Log().Add("Register", 2, {}, description, {});
        return rUnexpectedRegistrationError;
    };
    if (!inPlace) {
        // create_directories returns false also when there was nothing to create, which is why
        // is_directory is asked first. The plain copy uses copy_options::none, so a target that
        // appeared since the check above makes it fail and is not overwritten.
        try {
            // The folders of a name that keeps its dropped folders.
            if (!fs::is_directory(fs::path(target).parent_path(), ec) &&
                !fs::create_directories(fs::path(target).parent_path(), ec))
                throw std::runtime_error(RegistrationText(frontEnd, 501, {fs::path(target).parent_path().string()}));
            if (useEncoding_) {
                CopySource(frontEnd, type, sourceFile, target);
            } else if (!fs::copy_file(sourceFile, target, fs::copy_options::none, ec) || ec) {
                throw RegistrationError(RegistrationError::kCopyFailed,
                                        RegistrationText(frontEnd, kTextCopyFailed, {sourceFile, target}));
            }
        } catch (const std::exception& e) {
            return failGuarded(e.what());
        }
    }

    std::optional<ObjectRef> object;
    try {
        object = repository->FindObject(type, fileName);
        const std::size_t dot = fileName.rfind('.');
        // For "PAY.cbl" the lookup goes on with "PAY" and then with NotFoundName("PAY"). The test
        // dot > 0 keeps a name such as ".cbl" from being looked up as an empty name.
        if (!object && dot != std::string::npos && dot > 0) {
            // The bare name, or the object a verify made for it when it
            // found no file.
            auto bare = repository->FindObject(type, fileName.substr(0, dot));
            if (!bare) bare = repository->FindObject(type, NotFoundName(fileName.substr(0, dot)));
            // Only an object without a source is taken over. One that has a source belongs to
            // another file, so it keeps its name and a new object is made below.
            if (bare && repository->Attribute(bare->id, sourceAttribute).value_or("").empty()) {
                repository->Rename(bare->id, fileName);
                // Read again after the rename, since `bare` was filled before it.
                object = repository->Object(bare->id);
            }
        }
    } catch (const RepositoryError&) {
        // A failed lookup counts as not found. NewObject then has to succeed, and its failure is
        // the one that gets reported.
        object.reset();
    }
    bool created = false;
    if (!object) {
        try {
            object = repository->NewObject(type, fileName);
            created = true;
        } catch (const std::exception& e) {
            return failGuarded(e.what());
        }
    }
    if (!sourceAttribute.empty() && !repository->Attribute(object->id, sourceAttribute).value_or("").empty())
        return rObjectAllreadyExists;
    // Both attributes go out in one Post. "OriginalSource" is set only for types whose model
    // defines it, and a type without a source attribute gets no path at all.
    ObjectEdit edit(object->id);
    if (!sourceAttribute.empty()) edit.Set(sourceAttribute, relative);
    if (entity->attributes.count(kOriginalSource)) edit.Set(kOriginalSource, sourceFile);
    repository->Post(edit);
    // An object that had no source (made by a verify that met a reference
    // to it, or taken over under its file name) drops what was derived
    // without its text, and what uses it goes back to verification.
    if (!created) InvalidateObjectFiles(frontEnd, object->id);

    // The language component's hook; a component that cannot be made or
    // does not answer the protocol accepts.
    QString objectId = QString::fromStdString(object->id);
    bool accepted = true;
    if (auto component = ComponentRegistry::Instance().Create(QString::fromStdString(entity->languageComponent))) {
        if (auto* hook = ProtocolOf<LanguageComponent>(component.get())) {
            try {
                accepted = hook->OnObjectRegister(frontEnd, objectId);
            } catch (const std::exception&) {
                accepted = true;
            }
        }
    }
    if (!accepted) {
        // Only an object made by this call is taken back, along with its copy; one that existed
        // before stays. The copy is kept when it was registered in place. The result is
        // rNoRefreshNeeded, which RefreshSource passes over without a log entry.
        if (created) {
            for (const DerivedFile& file : repository->DeleteObjects({object->id}))
                if (auto path = frontEnd.WorkspacePath(file.path)) fs::remove(*path, ec);
            if (!inPlace) fs::remove(target, ec);
        }
        return rNoRefreshNeeded;
    }
    registeredObjectId_ = objectId.toStdString();
    return rOK;
}

std::vector<char> RegistrationService::ReadSource(FrontEnd& frontEnd, const std::string& type,
                                                  const std::string& path) const {
    return Convert(frontEnd, LoadEncodingSettings(frontEnd, type), path);
}

void RegistrationService::CopySource(FrontEnd& frontEnd, const std::string& type, const std::string& from,
                                     const std::string& to) const {
    // The settings are loaded once and handed on to Convert, so the test for a needed change and
    // the conversion itself work from the same options.
    const EncodingSettings settings = LoadEncodingSettings(frontEnd, type);
    const auto fail = [&] {
        throw RegistrationError(RegistrationError::kCopyFailed, RegistrationText(frontEnd, kTextCopyFailed, {from, to}));
    };
    if (settings.ChangeNeeded()) {
        std::vector<char> bytes;
        // CodePageError and RegistrationError pass through with their own, more exact text. Any
        // other exception is turned into the general copy failure that names both files.
        try {
            bytes = Convert(frontEnd, settings, from);
        } catch (const CodePageError&) {
            throw;
        } catch (const RegistrationError&) {
            throw;
        } catch (const std::exception&) {
            fail();
        }
        if (!file_bytes::WriteWhole(to, bytes)) fail();
        return;
    }
    std::error_code ec;
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) || ec) fail();
}

std::vector<char> RegistrationService::Convert(FrontEnd& frontEnd, const EncodingSettings& settings,
                                               const std::string& path) const {
    // The table's name is checked only on the EBCDIC path, so an unusable name in the options does
    // not matter to sources that need no table.
    std::vector<char> bytes = file_bytes::Read(path);
    if (settings.IsEBCDIC) return ConvertEbcdicSource(settings, bytes, TableFilePath(frontEnd, settings.EncodingTable));
    return ConvertPlainSource(settings, std::move(bytes));
}

std::vector<char> RegistrationService::ConvertEbcdicSource(const EncodingSettings& settings,
                                                           const std::vector<char>& bytes,
                                                           const std::string& tableFile) const {
    if (bytes.empty()) return {};
    // The new table is loaded into a local first. If Load throws, codePageTable_ still holds the
    // previous table and not a half-filled one.
    if (!codePageTable_ || strcasecmp(codePageTable_->FileName().c_str(), tableFile.c_str()) != 0) {
        auto table = std::make_unique<CCSID>();
        table->Load(tableFile, 0);
        codePageTable_ = std::move(table);
    }
    codePageTable_->SetAnsiCodePage(settings.RegisteredPage);
    const std::u16string text = codePageTable_->ToUnicode(std::string_view(bytes.data(), bytes.size()), KeepAll);
    const std::string registered = settings.RegisteredPage->FromUnicode(text);
    // Tabs and shift bytes stay as the table produced them; of the line processing, only the
    // blanking of sequence numbers can still apply here.
    return ProcessLines({registered.begin(), registered.end()}, settings, false, false);
}

std::vector<char> RegistrationService::ConvertPlainSource(const EncodingSettings& settings, std::vector<char> bytes) {
    // Text of another locale is brought into the registered locale's code
    // page first, so the lead-byte tests below read the bytes they see.
    if (settings.ConvertsLocale() && settings.SourcePage && settings.RegisteredPage && !bytes.empty()) {
        const std::string converted = settings.RegisteredPage->FromUnicode(
            settings.SourcePage->ToUnicode(std::string_view(bytes.data(), bytes.size())));
        bytes.assign(converted.begin(), converted.end());
    }
    return ProcessLines(bytes, settings, settings.ExpandTabs, settings.RepairShiftBytes());
}

// One pass over the bytes with a small state. `column` is the zero-based column of the next byte,
// `mark` the length of `out` up to the last byte worth keeping on the line, `run` says that the
// previous character was double-byte, and `secondByte` that the next byte completes one. Only LF
// ends a line here; a lone CR counts as a column.
std::vector<char> RegistrationService::ProcessLines(const std::vector<char>& bytes, const EncodingSettings& settings,
                                                    bool expandTabs, bool repairShiftBytes) {
    constexpr char kShiftOut = 0x0E, kShiftIn = 0x0F;
    // Columns count from zero: the lead area is columns 0 to 5, and the trailing area starts at
    // column 72, the 73rd byte of a line.
    constexpr std::size_t kLeadNumeration = 6, kLastTextColumn = 71, kTabWidth = 8;
    if (bytes.empty()) return {};
    std::vector<char> in = bytes;  // the shift-in repair writes ahead into the input
    std::vector<char> out;
    out.reserve(in.size());
    std::size_t column = 0, mark = 0;
    bool run = false, secondByte = false;
    // Everything written goes through here except the later overwrite of a blank by a shift-out,
    // so inserted bytes count as columns too.
    const auto append = [&](char b) {
        out.push_back(b);
        ++column;
        if (!IsBlank(b)) mark = out.size();
    };
    for (std::size_t i = 0; i < in.size(); ++i) {
        char b = in[i];
        // A trail byte is copied without any test, because its value may equal that of an ordinary
        // character. `mark` is moved explicitly for the same reason: a trail byte that looks like
        // a blank must not be trimmed at the line end.
        if (secondByte) {
            append(b);
            mark = out.size();
            run = true;
            secondByte = false;
            continue;
        }
        const bool lineByte = b != '\r' && b != '\n' && b != '\t';
        if (settings.RemoveLeadNumeration && column < kLeadNumeration && lineByte) b = ' ';
        if (settings.RemoveNumeration && column > kLastTextColumn && lineByte) b = ' ';
        if (b == '\t') {
            // `stop` is the last column before the next tab stop, since the append(b) below adds
            // the final one. From column 10 it is 15: expansion writes five blanks and then the
            // sixth, ending at column 16. An unexpanded tab stays one byte but moves `column`
            // equally far, so the numbering areas keep their place.
            const std::size_t stop = column / kTabWidth * kTabWidth + kTabWidth - 1;
            if (expandTabs) {
                while (column < stop) append(' ');
                b = ' ';
            }
            column = stop;
        }
        if (settings.IsLeadByte(static_cast<uint8_t>(b))) {
            // Where the shift bytes had been turned into blanks, the blanks beside the run are
            // overwritten and the length stays the same: blank, lead, trail, blank becomes 0E,
            // lead, trail, 0F. In[i + 2] is a blank only after the last character of a run.
            if (repairShiftBytes && !settings.SOSIRemoved) {
                if (!run && !out.empty() && out.back() == ' ') out.back() = kShiftOut;
                if (i + 2 < in.size() && in[i + 2] == ' ') in[i + 2] = kShiftIn;
            } else if (repairShiftBytes && !run) {
                append(kShiftOut);
            }
            secondByte = true;
        } else {
            // With the shift bytes gone there is no blank to reuse, so they are inserted and the
            // line grows: lead, trail, "A" becomes 0E, lead, trail, 0F, "A".
            if (repairShiftBytes && settings.SOSIRemoved && run) append(kShiftIn);
            run = false;
        }
        append(b);
        if (b == '\n') {
            // Cutting back to `mark` drops the blanked numbers, the blanks before them and an old
            // CR. The line then ends in CR LF even if it came with LF alone. `mark` starts at the
            // line's beginning, so a blank line shrinks to its line end and never into the line
            // before.
            if (settings.RemoveNumeration) {
                out.resize(mark);
                append('\r');
                append('\n');
            }
            column = 0;
            mark = out.size();
        }
    }
    return out;
}

// CR LF counts as one line end, and empty lines are kept: "A", CR LF, LF, "B" gives "A", "" and
// "B". A line end at the very end of the file adds no further empty line.
std::vector<std::string> RegistrationService::ProcessLines(const std::vector<char>& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(std::move(line));
            // A moved-from string has an unspecified value, so it is cleared before it is filled
            // again.
            line.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}
