/*
 * Copies the rules, kernel and margin configuration into one object per run and makes it current
 * through RunCfg. StartRunSettings builds the copy in the constructor, and RestoreSavedSettings
 * later writes the kernel and margin part back. ParseRangeKey stands apart: it touches no
 * settings, only turning a text key into two coordinates with the help of FileTable.
 */
#include "PLIRules/Config/RunSettings.h"

#include "VAZ/Common/PLIConfiguration.h"
#include "baselib/FileTable.h"

#include <memory>

RunSettings* RunCfg = nullptr;

namespace {

// The undefined position: file 0, column field all ones, line -1.
FileCoordinate Undefined() { return FileCoordinate::None(); }

constexpr int kNoFile = (1 << 18) - 1;

// Takes the next "%"-separated field off `rest`; false when none is left.
bool NextField(String& rest, String& field) {
    // The last field has no separator behind it, so it takes the whole remainder and leaves `rest`
    // empty, which ends the next call.
    if (rest.isEmpty()) return false;
    String after;
    if (!rest.SplitBy(u'%', field, after)) {
        field = rest;
        after = String();
    }
    rest = after;
    return true;
}

}  // namespace

RunSettings::RunSettings() : RangeStart(Undefined()), RangeEnd(Undefined()) {
    // All three configuration objects are dereferenced unchecked, so they must exist before a run
    // starts.
    const PLIRulesConfiguration& c = *PLIRulesCfg;
// The same macro list declares the members, so a setting added there is copied here too.
#define PLIRULES_RUN_COPY(type, key, def) key = c.key;
    PLIRULES_CONFIGURATION_SETTINGS(PLIRULES_RUN_COPY)
#undef PLIRULES_RUN_COPY
    ProjectPath = cfg->GetProjectPath();
    MessageFileName = cfg->GetMessageFileName();
    ErrorFileName = cfg->GetErrorFileName();
    ERDFileName = cfg->GetERDFileName();
    ProjectName = cfg->GetProjectName();
    SourceEntityName = cfg->GetSourceEntityName();
    SourceEntityId = cfg->GetSourceEntityId();
    PassExceptions = cfg->GetPassExceptions();
    Leftoutmargin = PLICfg->GetLeftoutmargin();
    Rightoutmargin = PLICfg->GetRightoutmargin();
}

void RunSettings::RestoreSavedSettings() const {
    cfg->SetProjectPath(ProjectPath);
    cfg->SetMessageFileName(MessageFileName);
    cfg->SetErrorFileName(ErrorFileName);
    cfg->SetERDFileName(ERDFileName);
    cfg->SetProjectName(ProjectName);
    cfg->SetSourceEntityName(SourceEntityName);
    cfg->SetSourceEntityId(SourceEntityId);
    cfg->SetPassExceptions(PassExceptions);
    PLICfg->SetLeftoutmargin(Leftoutmargin);
    PLICfg->SetRightoutmargin(Rightoutmargin);
}

bool RunSettings::ParseRangeKey(const String& key, FileCoordinate& start, FileCoordinate& end) {
    String rest = key, field, fileName;
    NextField(rest, field);
    NextField(rest, fileName);
    bool result = true;
    int numbers[4] = {};
    int read = 0;
    for (; read < 4; ++read) {
        bool ok = false;
        if (!NextField(rest, field)) break;
        numbers[read] = field.toInt(10, &ok);
        if (!ok) break;
        if (read == 0) start.SetLine(numbers[0]);
        if (read == 1) start.SetColumn(numbers[1]);
        if (read == 2) end.SetLine(numbers[2]);
        if (read == 3) end.SetColumn(numbers[3]);
    }
    result = read == 4;
    // An explicit file number is taken unchanged and skips the name lookup.
    if (result && NextField(rest, field)) {
        bool ok = false;
        const int file = field.toInt(10, &ok);
        if (ok) start.SetFile(file);
        end.SetFile(start.File());
        return ok;
    }
    int file = kNoFile;
    const String wanted = fileName.GetFullWidth();
    for (int i = 0; i < FileTable->Count(); ++i) {
        if ((*FileTable)[i].GetName().GetFullWidth() == wanted) {
            // Table numbers run one above coordinate file numbers: 1 becomes 0.
            file = (*FileTable)[i].GetNumber() - 1;
            break;
        }
    }
    start.SetFile(file);
    end.SetFile(start.File());
    return result;
}

RunSettings* StartRunSettings() {
    static std::unique_ptr<RunSettings> current;
    // Pointers from an earlier call dangle after this assignment.
    current = std::make_unique<RunSettings>();
    RunCfg = current.get();
    return RunCfg;
}
