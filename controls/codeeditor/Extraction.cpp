/*
 * Moves selected lines out of the edited source into a new registered object and puts a COPY
 * statement in their place. Run picks the kind by the edited type; Extract then widens the
 * selection, asks for a name, writes the file, registers it, and changes the text only after all
 * of that has succeeded. Links to the project follow and may fail without undoing the move. Ids of
 * derived copybooks wait in a list until LinkDerivedCopybook is called after a save.
 */
#include "controls/codeeditor/Extraction.h"

#include "controls/codeeditor/EditorControl.h"
#include "controls/codeeditor/EditorShared.h"
#include "controls/codeeditor/ZvtEdit2.h"
#include "dialogs/InputBox.h"
#include "repository/ObjectModel.h"
#include "services/registration/Registration.h"
#include "workspace/FrontEnd.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace {

// The types are compared exactly with the upper-cased type of the edited object. For a COBOL
// source and the name ABC the first row gives the file ABC.CPY and the statement "COPY ABC. "
// behind seven blanks.
const ExtractionKind kKinds[] = {
    {{"COBOL", "COPYBOOK"}, "COPYBOOK", "COPYBOOK", ".CPY", 7, ". ", "FolderIncludesCopybook", true},
    {{"MFS", nullptr}, "MFS", "MFS", ".MFS", 9, " ", "FolderIncludesMfs", false},
};

// The relation a source records for a copybook it derives, by its type.
const std::pair<const char*, const char*> kDerivedRelations[] = {
    {"COBOL", "CobolDerivesCopybook"},
    {"COPYBOOK", "CopybookDerivesCopybook"},
};

constexpr const char* kMembership = "BelongsTo";
constexpr int kMaxNameBytes = 60;
constexpr int kNameHelpContext = 1280000;
constexpr qsizetype kMaxTargetPath = 255;
constexpr QStringView kOf = u" OF ";
// The blank is refused too, so a name with " OF " passes only because that part was joined first.
// "A OF B" becomes A_OF_B.CPY and passes, while "A OF B OF C" becomes "A_OF_B OF C.CPY" and is
// refused for its remaining blanks.
constexpr QStringView kRefusedCharacters = u" <>,\\/*:;'][}{|?";

QString Upper(const std::string& text) { return QString::fromStdString(text).toUpper(); }

QString Error(int text, const QStringList& values = {}) {
    return editor::MessageBox(editor::Text(text, values), {"OK"}, DialogIcon::Critical);
}

}  // namespace

const ExtractionKind* ExtractionKindOf(const QString& type) {
    for (const ExtractionKind& kind : kKinds)
        for (const char* sourceType : kind.sourceTypes)
            if (sourceType && type == QLatin1String(sourceType)) return &kind;
    return nullptr;
}

// With the extension .CPY, "ABC" and "ABC." both give ABC.CPY, "ABC.TXT" stays as typed, and
// "ABC.X.Y" gives ABC.CPY; the base name is ABC each time. An empty answer has an empty base name
// and gives nullopt as well. Extra blanks around " OF " are dropped from the object name only, so
// the COPY statement keeps the spelling of the answer.
std::optional<ExtractionNames> ExtractionNamesOf(const QString& answer, const QString& extension) {
    ExtractionNames names;
    const qsizetype dot = answer.indexOf(u'.');
    if (dot < 0) {
        names.baseName = answer;
        names.fullName = answer + extension;
    } else {
        names.baseName = answer.left(dot);
        const QStringView typed = QStringView(answer).mid(dot + 1);
        // A typed extension stays; a second one goes with the first.
        names.fullName = !typed.isEmpty() && !typed.contains(u'.') ? answer : names.baseName + extension;
    }
    if (names.baseName.isEmpty()) return std::nullopt;
    names.objectName = names.fullName;
    if (const qsizetype of = names.fullName.indexOf(kOf); of >= 0) {
        QString before = names.fullName.left(of);
        while (before.endsWith(u' ')) before.chop(1);
        qsizetype after = of + kOf.size();
        while (after < names.fullName.size() && names.fullName[after] == u' ') ++after;
        names.objectName = before + "_OF_" + names.fullName.mid(after);
    }
    return names;
}

bool HasRefusedNameCharacter(const QString& objectName) {
    for (const QChar c : objectName)
        if (kRefusedCharacters.contains(c)) return true;
    return false;
}

QString CopyStatement(const ExtractionKind& kind, const QString& baseName) {
    return QString(kind.statementIndent, u' ') + "COPY " + baseName + QLatin1String(kind.statementEnd);
}

std::optional<PaneRange> WholeLines(const PaneRange& selection, const std::function<int(int)>& lineLength) {
    PaneRange range = selection;
    if (range.stopY < range.startY) {
        std::swap(range.startX, range.stopX);
        std::swap(range.startY, range.stopY);
    } else if (range.startY == range.stopY && range.stopX < range.startX) {
        std::swap(range.startX, range.stopX);
    }
    range.startX = 0;
    // A line the selection touches only at its first column stays.
    if (range.stopX == 0) --range.stopY;
    if (range.stopY < range.startY) return std::nullopt;
    range.stopX = lineLength(range.stopY);
    if (range.startY == range.stopY && range.startX >= range.stopX) return std::nullopt;
    return range;
}

bool Extraction::Run() {
    const QString edited = control_.zvtEditedObjectID();
    const QString type = edited.isEmpty() ? QString() : Upper(ObjectModel::TypeOfId(edited.toStdString()));
    const ExtractionKind* kind = ExtractionKindOf(type);
    if (!kind || !Extract(*kind)) return false;
    control_.ShowErrors(edited, false, 1, false);
    return true;
}

QString Extraction::AskName() const {
    InputBoxOptions options;
    options.title = editor::Text(544);
    options.maxBytes = kMaxNameBytes;
    options.disableEmpty = true;
    options.helpContext = kNameHelpContext;
    options.isObjectName = true;
    return InputBoxLtd(editor::Text(543), options);
}

// Returns true only when the text was replaced. The steps that can fail come before the
// replacement, so a refusal, a cancelled question or a failed write or registration leaves the
// source text as it was; only the widened selection remains visible.
bool Extraction::Extract(const ExtractionKind& kind) {
    FrontEnd* frontEnd = control_.frontEnd();
    ObjectModel* repository = frontEnd ? frontEnd->Repository() : nullptr;
    if (!repository) return false;
    ZvtEdit2& pane = control_.ZvtEdit();
    PaneRange selection;
    pane.GetSelection(selection);
    if (selection.Empty()) {
        Error(541);
        return false;
    }
    const auto lines = WholeLines(selection, [&pane](int line) { return pane.GetLineLength(line); });
    if (!lines) return false;
    pane.SetSelection(*lines);
    const QString text = pane.GetTextRange(*lines);

    // The answer is upper-cased before it is split, so file, object and statement agree in letter
    // case. An empty answer ends the command without a message.
    const auto names = ExtractionNamesOf(AskName().toUpper(), QLatin1String(kind.extension));
    if (!names) return false;
    if (HasRefusedNameCharacter(names->objectName)) {
        Error(545);
        return false;
    }
    const std::string objectName = names->objectName.toStdString();
    try {
        // Only an existing object with a Source value blocks the name. One that is known merely by
        // name may receive its source through this extraction.
        if (const auto existing = repository->FindObject(kind.newType, objectName))
            if (!repository->Attribute(existing->id, "Source").value_or(std::string()).empty()) {
                Error(546, {names->fullName + "."});
                return false;
            }
    } catch (const std::exception&) {
        // A failing look-up counts as no object.
    }
    const QString statement = CopyStatement(kind, names->baseName);

    // The type's own source folder, so the registration finds the file in place.
    const std::string relative = frontEnd->SourceDirectory(kind.newType) + "/" + objectName;
    const auto target = frontEnd->WorkspacePath(relative);
    if (!target) return false;
    const QString targetPath = QString::fromStdString(*target);
    if (targetPath.size() > kMaxTargetPath) {
        Error(547);
        return false;
    }
    if (QFileInfo::exists(targetPath) &&
        editor::MessageBox(editor::Text(548, {QDir::toNativeSeparators(targetPath), "\n"}), {"&Yes", "&No"},
                           DialogIcon::Question) != "&Yes")
        return false;
    if (!QDir().mkpath(QFileInfo(targetPath).absolutePath())) return false;
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write does
    // not leave a half-written copybook or damage the file the user agreed to overwrite.
    QSaveFile file(targetPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) return false;

    RegistrationService registration;
    if (registration.RegisterEx(*frontEnd, kind.newType, objectName, *target) != rOK) return false;
    const std::string newId = registration.RegisteredObjectId();

    // The selection still covers the whole lines set above, without the last line's break, so the
    // statement needs no break of its own.
    pane.BeginUpdate(true);
    pane.ReplaceSelection(statement);
    pane.EndUpdate();

    // The project holds the new source (its membership shows it in the
    // project's browser) and names it as its copybook.
    try {
        if (const std::string project = frontEnd->CurrentProjectId(); !project.empty()) {
            repository->Link(newId, kMembership, project);
            repository->Link(project, kind.scopeRelation, newId);
        }
    } catch (const std::exception&) {
        // The copybook stands without its project links.
    }
    // The relation is not stored yet, because the edited source on disk still holds the old lines
    // until it is saved.
    if (kind.derived) colDerivedCopybooks_.append(QString::fromStdString(newId));
    return true;
}

void Extraction::LinkDerivedCopybook() {
    // The list is emptied before any check, so the ids are dropped even when the edited type has
    // no relation or there is no repository. A later save does not try them again.
    const QStringList pending = std::exchange(colDerivedCopybooks_, {});
    const QString edited = control_.zvtEditedObjectID();
    FrontEnd* frontEnd = control_.frontEnd();
    ObjectModel* repository = frontEnd ? frontEnd->Repository() : nullptr;
    if (pending.isEmpty() || edited.isEmpty() || !repository) return;
    const QString type = Upper(ObjectModel::TypeOfId(edited.toStdString()));
    const char* relation = nullptr;
    for (const auto& [sourceType, name] : kDerivedRelations)
        if (type == QLatin1String(sourceType)) relation = name;
    if (!relation) return;
    // Each id has its own try block, so one that fails does not keep the following ones from being
    // linked.
    for (const QString& id : pending) {
        try {
            if (repository->Object(id.toStdString())) repository->Link(edited.toStdString(), relation, id.toStdString());
        } catch (const std::exception&) {
            // A copybook deleted meanwhile is passed over.
        }
    }
}
