/*
 * Decides which names a repository object may have, asks the user for one, and creates the object
 * with its source file. The rules are plain functions that need no window; ObjectNameDialog
 * applies them at each change of the text and turns the verdict into the text colour, the message
 * and the state of the OK button. The rules depend on the object type, which can itself follow the
 * extension typed, so the type is settled before the name is checked. CreateNewObject does its own
 * checks, then writes the file and only afterwards changes the repository.
 */
#include "frontend/desk/ObjectNames.h"

#include "components/Protocols.h"
#include "components/Registry.h"
#include "dialogs/DialogService.h"
#include "repository/ObjectModel.h"
#include "services/content/Registrator.h"
#include "services/registration/EncodingSettings.h"
#include "services/registration/Locales.h"
#include "services/registration/Registration.h"
#include "workspace/FrontEnd.h"
#include "workspace/OptionQueries.h"
#include "workspace/Options.h"
#include "workspace/QtText.h"
#include "workspace/Strings.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace names {
namespace {
// Never in a name; '/' (or '\\') only between the folder parts of a type
// that keeps folders.
const QString kForbidden = QStringLiteral(":*?<>|,\";");
// Check tests these itself, after PlainNameRefused has tested kForbidden; a name must pass both
// sets whatever its type.
const QString kNeverAllowed = QStringLiteral("![]=");

bool HasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 32; });
}

// Expects a name that went through Canonical: with folders on, backslashes have become '/' by then
// and are not tested here.
bool PlainNameRefused(const QString& name, bool folders) {
    if (name.trimmed().isEmpty() || IsReservedName(name) || HasControlCharacter(name))
        return true;
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return kForbidden.contains(c); }))
        return true;
    if (!folders)
        return name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/'));
    // Folder parts: none empty, none reserved, none "." (".." is a dot rule's).
    const QStringList parts = name.split(QLatin1Char('/'));
    // "a/b" passes, while "/a", "a//b" and "a/" each have an empty part and are refused, as is
    // "a/CON" for its reserved part.
    return std::any_of(parts.begin(), parts.end(), [](const QString& part) {
        return part.trimmed().isEmpty() || part == QLatin1String(".") || IsReservedName(part);
    });
}
}  // namespace

// Compares the whole text without regard to case: "con" and "Com1" are reserved, "console" and
// "COM10" are not. Names with folders are therefore tested part by part by the caller.
bool IsReservedName(const QString& text) {
    static const QStringList kReserved = [] {
        QStringList names = {"NUL", "CON", "PRN", "AUX"};
        for (int i = 1; i <= 9; ++i)
            names << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        return names;
    }();
    return kReserved.contains(text, Qt::CaseInsensitive);
}

// Returns a function that counts the bytes a name takes in the locale's code page. Locale 0, or
// one without a code page, falls back to ByteLength.
ByteCounter NameBytesIn(int32_t locale) {
    std::shared_ptr<const AnsiCodePage> page;
    try {
        if (locale != 0) page = AnsiCodePage::OfLocale(locale);
    } catch (const std::exception&) {
        // No code page known for the locale: the input box's count.
    }
    if (!page) return ByteLength;
    // The counter shares ownership of the page, so it can be stored and used after this function
    // has returned.
    return [page](const QString& text) {
        return int(page->FromUnicode(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size())).size());
    };
}

QString CutToLimit(const QString& name, const ByteCounter& bytes) { return CutToBytes(name, kMaxNameBytes, bytes); }

// Backslashes are converted only where folders are kept: " a\b " becomes "a/b" for such a type.
// For other types the backslash stays, so that Check refuses it.
QString Canonical(const QString& name, const Rules& rules) {
    QString canonical = name.trimmed();
    if (rules.preserveFolders)
        canonical.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return canonical;
}

// Tests the form of the name first and asks `used` last, so the lookup sees only well-formed
// names. Without a `used` function a well-formed name is Free.
Verdict Check(const QString& text, const Rules& rules, const std::function<bool(const QString&)>& used) {
    QString name = Canonical(text, rules);
    if (name.isEmpty())
        return Verdict::Empty;
    // One closing dot is dropped, as the dialog does on OK, so "Orders." is judged as "Orders". A
    // lone "." becomes empty here and is Refused, not Empty.
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (PlainNameRefused(name, rules.preserveFolders))
        return Verdict::Refused;
    // With extensions allowed "a.b" passes and "a..b" does not; without them any remaining dot
    // refuses the name.
    if (rules.allowExtension ? name.contains(QLatin1String("..")) : name.contains(QLatin1Char('.')))
        return Verdict::Refused;
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return kNeverAllowed.contains(c); }))
        return Verdict::Refused;
    return used && used(name) ? Verdict::Used : Verdict::Free;
}

}  // namespace names

ObjectNameDialog::ObjectNameDialog(FrontEnd& frontEnd, const QString& type, bool showTypes, QWidget* parent)
    : QDialog(parent), frontEnd_(frontEnd), nameBytes_(names::NameBytesIn(WorkspaceLocale(frontEnd))), type_(type) {
    setObjectName(QStringLiteral("frmObjectName"));
    setWindowTitle(DialogService::ProductName());
    auto* layout = new QGridLayout(this);
    auto* prompt = new QLabel(this);
    prompt->setObjectName(QStringLiteral("Prompt"));
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("InputFld"));
    // This limit counts characters. A character can take more than one byte, so CheckName cuts to
    // the byte limit as well.
    input_->setMaxLength(names::kMaxNameBytes);
    types_ = new QComboBox(this);
    types_->setObjectName(QStringLiteral("cbTypes"));
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("Msg"));
    message_->setWordWrap(true);
    // Reserves three lines so that the longest message has room before it is shown.
    message_->setMinimumHeight(fontMetrics().lineSpacing() * 3);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("cmdOK"));
    ok_->setDefault(true);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(prompt, 0, 0, 1, 2);
    layout->addWidget(input_, 1, 0);
    layout->addWidget(types_, 1, 1);
    layout->addWidget(message_, 2, 0, 1, 2);
    layout->addWidget(buttons, 3, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        QString name = input_->text().trimmed();
        if (name.endsWith(QLatin1Char('.')))
            name.chop(1);
        // The tidied name is put back into the field because Name() reads it from there after the
        // dialog has closed.
        input_->setText(name);
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // FOLDER is handled apart from the model's entity types: users see it as a project.
    if (type_.compare(QLatin1String("FOLDER"), Qt::CaseInsensitive) == 0)
        typeLabel_ = tr("Project");
    else if (const ModelEntityType* entity = frontEnd_.Model().Entity(type_.toStdString()))
        typeLabel_ = Text(entity->caption);
    else
        typeLabel_ = tr("Object");
    types_->setVisible(showTypes);
    if (showTypes) {
        typeLabel_ = tr("Object");
        updating_ = true;
        // The caption is what the user sees, while the item data holds the type name that type_
        // and findData work with.
        for (const std::string& name : frontEnd_.Model().EntityOrder())
            if (const ModelEntityType* entity = frontEnd_.Model().Entity(name); entity && entity->Has(kLegacy))
                types_->addItem(Text(entity->caption), Text(name));
        types_->model()->sort(0);
        // Looked up after sorting, since sorting moves the rows. A type that is not in the list
        // leaves the combo's current row in charge, and TakeTypeFromList copies that one into
        // type_.
        if (int index = types_->findData(type_); index >= 0)
            types_->setCurrentIndex(index);
        TakeTypeFromList();
        updating_ = false;
        // The activated signal comes from the user's choice only, not from setCurrentIndex, so a
        // type set by CheckName does not count as picked by hand.
        connect(types_, &QComboBox::activated, this, [this] {
            if (updating_)
                return;
            CheckName();
            pickedByHand_ = true;
        });
    }
    prompt->setText(tr("Enter new %1 name").arg(typeLabel_));
    connect(input_, &QLineEdit::textChanged, this, [this] { CheckName(); });
    // The field is still empty and no check has run; CheckName enables the button.
    ok_->setEnabled(false);
}

// Lets the user accept a name already in use, which is otherwise blocked. override_ is set first
// because the check reads it, and the closing call covers a name equal to the text already there,
// for which textChanged is not emitted.
void ObjectNameDialog::SetSaveAs(const QString& name) {
    override_ = true;
    input_->setText(name);
    input_->selectAll();
    CheckName();
}

// Empty unless the dialog was accepted; otherwise in canonical form, with '/' between folders
// where the type keeps them.
QString ObjectNameDialog::Name() const {
    return result() == QDialog::Accepted ? names::Canonical(input_->text(), RulesOfType()) : QString();
}

// With an empty list type_ keeps the value given to the constructor.
void ObjectNameDialog::TakeTypeFromList() {
    if (types_->isVisible() || types_->count() > 0)
        if (int index = types_->currentIndex(); index >= 0)
            type_ = types_->itemData(index).toString();
}

// Every type but FOLDER may have an extension. Folders follow the type's PreserveFolders option:
// an entry that is present counts as on unless its value is "false", and without an entry or
// without options the default of Rules holds.
names::Rules ObjectNameDialog::RulesOfType() const {
    names::Rules rules;
    rules.allowExtension = type_.compare(QLatin1String("FOLDER"), Qt::CaseInsensitive) != 0;
    if (OptionsDocument* options = frontEnd_.WorkspaceOptions()) {
        const pugi::xml_node keep = options->Select("./CASE[@NAME=$type]/BOOL[@NAME='PreserveFolders']",
                                                    {{"type", type_.toStdString()}},
                                                    options->Select(option_queries::kExtensionList));
        rules.preserveFolders = keep && QString(keep.attribute("VALUE").value()).compare("false", Qt::CaseInsensitive) != 0;
    }
    return rules;
}

// Used: an object of the type with that name, unless it is one the
// repository knows without its source yet.
bool ObjectNameDialog::Used(const QString& name) const {
    ObjectModel* repository = frontEnd_.Repository();
    // With no repository there is nothing to clash with.
    if (!repository)
        return false;
    const auto object = repository->FindObject(type_.toStdString(), name.toStdString());
    if (!object)
        return false;
    const ModelEntityType* entity = repository->Model().Entity(object->type);
    const bool sourceless = entity && !entity->sourceAttribute.empty() && entity->Has(kLegacy) &&
                            repository->Attribute(object->id, entity->sourceAttribute).value_or("").empty();
    return !sourceless;
}

// Runs in a fixed order: settle the type, cut the text, check the name, update the display. The
// rules and the lookup both read type_, so checking earlier would judge the name by the previous
// type.
void ObjectNameDialog::CheckName() {
    // Stops the setText call below from entering this method again through textChanged.
    if (updating_)
        return;
    const QString typed = input_->text().trimmed();
    // Once the user has picked a type by hand, the extension no longer changes it.
    if (!pickedByHand_ && types_->count() > 0) {
        // The type follows the extension typed, as registration would take it.
        ExtensionMap map;
        std::string error;
        Registrator(frontEnd_).BuildExtensionMap(map, error);
        const auto found = map.find(Registrator::ExtensionKey(Registrator::ExtensionOf(typed.toStdString())));
        // An extension can belong to several types; the first one is taken, and only if the list
        // offers it. Otherwise the current type stays.
        if (found != map.end() && !found->second.empty())
            if (int index = types_->findData(Text(found->second.front())); index >= 0) {
                updating_ = true;
                types_->setCurrentIndex(index);
                updating_ = false;
            }
    }
    TakeTypeFromList();
    // The field is rewritten only when the cut changes something, because setText moves the cursor
    // to the end and would disturb typing in the middle.
    if (const QString cut = names::CutToLimit(input_->text(), nameBytes_); cut != input_->text()) {
        updating_ = true;
        input_->setText(cut);
        updating_ = false;
    }
    // What is checked is the name as it will be kept: cut to the limit.
    const QString name = names::CutToLimit(typed, nameBytes_);
    const names::Rules rules = RulesOfType();
    const names::Verdict verdict = names::Check(name, rules, [this](const QString& n) { return Used(n); });
    QPalette palette = input_->palette();
    palette.setColor(QPalette::Text, verdict == names::Verdict::Refused || verdict == names::Verdict::Used
                                         ? QColor(Qt::red)
                                         : this->palette().color(QPalette::Text));
    input_->setPalette(palette);
    // Empty and Refused always disable OK; Used disables it unless SetSaveAs has allowed
    // overwriting.
    ok_->setEnabled(verdict == names::Verdict::Free || (verdict == names::Verdict::Used && override_));
    switch (verdict) {
    case names::Verdict::Refused:
        // The second placeholder adds what depends on the type: ".." or "." for the dot rule, and
        // a backslash where folders are not kept.
        message_->setText(tr("%1 name cannot contain any of the following characters:\n / : * ? \" < > | ,%2 ] [ = ! or "
                             "special characters and cannot be a reserved word")
                              .arg(typeLabel_, QLatin1String(rules.allowExtension ? " .." : " .") +
                                                   QLatin1String(rules.preserveFolders ? "" : " \\")));
        break;
    case names::Verdict::Used: message_->setText(tr("Warning! %1 name is already used").arg(typeLabel_)); break;
    // An empty name disables OK without a message, so the dialog does not open with a complaint.
    default: message_->clear();
    }
}

namespace {

// A template's placeholders: %1 the new name without its extension; for a
// qualified name (com.acme.Orders) %QUALIFIER% is its part before the last
// "." and %SIMPLENAME% the part after it.
QString FillTemplate(QString text, const QString& baseName) {
    // For "com.acme.Orders" the last dot is at 8, giving "com.acme" and "Orders". For plain
    // "Orders" it is -1: the qualifier is empty and mid(0) is the whole name.
    const qsizetype dot = baseName.lastIndexOf(QLatin1Char('.'));
    return text.replace(QLatin1String("%QUALIFIER%"), dot < 0 ? QString() : baseName.left(dot))
        .replace(QLatin1String("%SIMPLENAME%"), baseName.mid(dot + 1))
        .replace(QLatin1String("%1"), baseName, Qt::CaseInsensitive);
}

}  // namespace

// Returns the new object's id, or an empty string with `error` set. The refusals come before the
// first write, and the repository changes only after the file is in place.
QString CreateNewObject(FrontEnd& frontEnd, const QString& type, const QString& name, bool projectView, QString& error) {
    ObjectModel* repository = frontEnd.Repository();
    const ModelEntityType* entity = frontEnd.Model().Entity(type.toStdString());
    if (!repository || !entity) {
        error = QObject::tr("No entity type %1 in the open workspace").arg(type);
        return {};
    }
    const std::string typeName = type.toStdString();
    const QString fileName = QString::fromStdString(RegistrationService::ObjectFileName(name.trimmed().toStdString()));
    const std::string relative = frontEnd.SourceDirectory(typeName) + "/" + fileName.toStdString();
    // An empty file name is treated like a path that WorkspacePath rejects; both end in the same
    // error.
    const auto path = fileName.isEmpty() ? std::nullopt : frontEnd.WorkspacePath(relative);
    if (!path) {
        error = QObject::tr("The name %1 leads outside the workspace").arg(name);
        return {};
    }
    // A name in use is refused before anything is written: the object's
    // source stays as it is.
    const std::string objectName = fileName.toStdString();
    // An empty id stands for "not known yet" from here on. A known object whose source is empty
    // passes the test below, and its id is reused when the source is recorded.
    const ObjectRef object = repository->FindObject(typeName, objectName).value_or(ObjectRef{});
    if (!object.id.empty() && !entity->sourceAttribute.empty() &&
        !repository->Attribute(object.id, entity->sourceAttribute).value_or("").empty()) {
        error = QObject::tr("Warning! %1 name is already used").arg(Text(entity->caption)) + QStringLiteral(": ") + fileName;
        return {};
    }
    QString text;
    // Templates are found by type name. One that cannot be opened is no error: the object then
    // starts with an empty source file.
    QFile templateFile(QDir(Text(frontEnd.GetZivoName(FrontEnd::kTemplatesFolder))).filePath(QStringLiteral("Sources/%1.txt").arg(type)));
    // Only the last extension is cut, so "com.acme.Orders.java" fills the template as
    // "com.acme.Orders".
    if (templateFile.open(QIODevice::ReadOnly))
        text = FillTemplate(QString::fromUtf8(templateFile.readAll()), QFileInfo(fileName).completeBaseName());
    const QFileInfo target(Text(*path));
    // The name may contain folders that do not exist yet. The result is not tested here, because a
    // missing folder makes the open below fail and be reported.
    QDir().mkpath(target.absolutePath());
    // QSaveFile replaces the target only at commit, so a failed write leaves a file already there
    // as it was.
    QSaveFile file(target.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        error = QObject::tr("Cannot write %1: %2").arg(target.absoluteFilePath(), file.errorString());
        return {};
    }
    // Creating the object after the commit means a failed write leaves no object without its file.
    const std::string id = object.id.empty() ? repository->NewObject(typeName, objectName).id : object.id;
    // The path stored is the one built from the source directory, not the absolute path the file
    // was written to.
    if (!entity->sourceAttribute.empty())
        repository->Post(ObjectEdit(id).Set(entity->sourceAttribute, relative));
    const StringTable& strings = frontEnd.Strings();
    // Logs a line under the new object's id, using the built-in English text when the string table
    // has no entry for the number.
    auto say = [&](int number, const char* english, std::vector<std::string> values) {
        const std::string text = strings.Text(number).empty() ? FillPlaceholders(english, values) : strings.Fill(number, values);
        frontEnd.Log().Add(strings.Text(598).empty() ? "New" : strings.Text(598), 0, id, text, {});
    };
    say(599, "%1 %2 created", {entity->caption, objectName});
    // An object the project already holds (one known without its source) stays a member once.
    if (projectView && !frontEnd.CurrentProjectId().empty() &&
        repository->IncludeInFolder(frontEnd.CurrentProjectId(), {id}) > 0) {
        say(600, "%1 %2 added to the project %3",
            {entity->caption, objectName, frontEnd.GetZivoName(FrontEnd::kCurrentProject)});
    }
    // The language component hears of the object; what it answers changes nothing here.
    if (auto component = ComponentRegistry::Instance().Create(Text(entity->languageComponent)))
        if (auto* hook = ProtocolOf<LanguageComponent>(component.get())) {
            // The hook gets its own copy of the id, so the id returned below is not affected by
            // what it does with it.
            QString objectId = QString::fromStdString(id);
            // The object and its file exist by now, so an exception from the component must not
            // turn the creation into a failure.
            try {
                hook->OnObjectRegister(frontEnd, objectId);
            } catch (const std::exception&) {
            }
        }
    return QString::fromStdString(id);
}
