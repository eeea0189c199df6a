#include "services/registration/Registration.h"

#include "components/Protocols.h"
#include "components/Registry.h"
#include "workspace/FrontEnd.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr const char* kOriginalSource = "OriginalSource";
constexpr int kCopyFailed = 509;

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The same file in any letter case (the copy registered again).
bool SamePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec)) return true;
    return EqualNoCase(fs::path(a).lexically_normal().string(), fs::path(b).lexically_normal().string());
}

// A directory exists afterwards; a plain file in its place is removed first.
bool EnsureDirectory(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    if (fs::exists(path, ec)) fs::remove(path, ec);
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

// An object name is the copy's file name: one plain name, nothing that
// leads out of the type's folder.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string RegistrationText(FrontEnd& frontEnd, int id, const std::vector<std::string>& values) {
    StringTable table;
    std::string error;
    if (!table.Load(frontEnd.GetZivoName(FrontEnd::kDataFolder) + "/strings/registration.txt", error)) return error;
    return table.Fill(id, values);
}

}  // namespace

RegistrationResult RegistrationService::RegisterEx(FrontEnd& frontEnd, const std::string& type, const std::string& name,
                                                   const std::string& sourceFile, bool withEncoding) {
    useEncoding_ = withEncoding;
    RegistrationResult result = rUnexpectedRegistrationError;
    try {
        result = Register(frontEnd, type, name, sourceFile);
    } catch (const std::exception&) {
        result = rUnexpectedRegistrationError;
    }
    useEncoding_ = false;
    return result;
}

RegistrationResult RegistrationService::Register(FrontEnd& frontEnd, const std::string& type, const std::string& name,
                                                 const std::string& sourceFile) {
    registeredObjectId_.clear();
    ObjectModel* repository = frontEnd.Repository();
    if (!repository) throw std::runtime_error("no workspace is open");
    const ModelEntityType* entity = frontEnd.Model().Entity(type);
    if (!entity) throw std::runtime_error("the entity type " + type + " is not defined");
    if (!IsPlainName(name)) throw std::runtime_error("\"" + name + "\" is not a plain file name");
    const std::string& sourceAttribute = entity->sourceAttribute;
    const std::string directory = frontEnd.SourceDirectory(type);
    const std::string workspace = frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder);
    const std::string relative = directory + "/" + name;
    const std::string target = workspace + "/" + relative;

    std::error_code ec;
    if (!frontEnd.WorkspacePath(directory) || !EnsureDirectory(workspace + "/" + directory))
        return rErrorOnCreateSourceDirectory;
    if (!fs::is_regular_file(sourceFile, ec)) return rSourceFileIsMissed;
    if (sourceFile.size() > kMaxPath) return rErrorOnSetOriginalSourceAttr;
    if (relative.size() > kMaxPath) return rErrorOnSetSourceAttr;
    const bool inPlace = SamePath(target, sourceFile);
    if (!inPlace && fs::exists(target, ec)) return rFileAllreadyExists;

    // The guarded steps: a failure removes the copy and is logged.
    auto failGuarded = [&](const std::string& description) {
        if (!inPlace) fs::remove(target, ec);
        frontEnd.Log().Add("Register", 2, {}, description, {});
        return rUnexpectedRegistrationError;
    };
    if (!inPlace) {
        try {
            CopySource(frontEnd, type, sourceFile, target);
        } catch (const std::exception& e) {
            return failGuarded(e.what());
        }
    }

    std::optional<ObjectRef> object;
    try {
        object = repository->FindObject(type, name);
        const std::size_t dot = name.rfind('.');
        if (!object && dot != std::string::npos && dot > 0) {
            auto bare = repository->FindObject(type, name.substr(0, dot));
            if (bare && repository->Attribute(bare->id, sourceAttribute).value_or("").empty()) {
                repository->Rename(bare->id, name);
                object = repository->Object(bare->id);
            }
        }
    } catch (const RepositoryError&) {
        object.reset();
    }
    bool created = false;
    if (!object) {
        try {
            object = repository->NewObject(type, name);
            created = true;
        } catch (const std::exception& e) {
            return failGuarded(e.what());
        }
    }
    if (!sourceAttribute.empty() && !repository->Attribute(object->id, sourceAttribute).value_or("").empty())
        return rObjectAllreadyExists;
    ObjectEdit edit(object->id);
    if (!sourceAttribute.empty()) edit.Set(sourceAttribute, relative);
    if (entity->attributes.count(kOriginalSource)) edit.Set(kOriginalSource, sourceFile);
    repository->Post(edit);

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

std::vector<char> RegistrationService::ReadSource(FrontEnd&, const std::string&, const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RegistrationService::CopySource(FrontEnd& frontEnd, const std::string& type, const std::string& from,
                                     const std::string& to) const {
    std::error_code ec;
    if (!fs::copy_file(from, to, fs::copy_options::none, ec) || ec)
        throw std::runtime_error(RegistrationText(frontEnd, kCopyFailed, {from, to}));
}

std::vector<std::string> RegistrationService::ProcessLines(const std::vector<char>& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(std::move(line));
            line.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}
