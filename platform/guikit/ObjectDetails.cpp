#include "guikit/ObjectDetails.h"

#include "guikit/RepositoryBrowser.h"
#include "repository/ObjectModel.h"
#include "workspace/QtText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString TypeCaption(const ObjectModel& repository, const std::string& type) {
    const ModelEntityType* entity = repository.Model().Entity(type);
    return Text(entity && !entity->caption.empty() ? entity->caption : type);
}

QString AttributeValue(const ObjectModel& repository, const std::string& id, const std::string& name,
                       const std::string& value) {
    if (name != "ParseStatus")
        return Text(value);
    return QStringLiteral("%1 (%2)").arg(Text(value), browser::VerificationText(browser::VerificationOf(repository, id)));
}

void AddAttributes(PropertyRows& rows, const ObjectModel& repository, const ObjectRef& object, const QString& indent) {
    const ModelEntityType* entity = repository.Model().Entity(object.type);
    if (!entity)
        return;
    for (const std::string& name : entity->attributeOrder)
        if (auto value = repository.Attribute(object.id, name); value && !value->empty())
            rows.emplace_back(indent + Text(name), AttributeValue(repository, object.id, name, *value));
}
// A value opens in a read-only field on a double click (or F2), so the
// whole text, a long path too, can be selected and copied; nothing is
// written back.
class ReadOnlyValueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* field = new QLineEdit(parent);
        field->setReadOnly(true);
        field->setFrame(false);
        return field;
    }
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
};

}  // namespace

PropertyRows ObjectAttributes(const ObjectModel& repository, const ObjectRef& object) {
    PropertyRows rows;
    AddAttributes(rows, repository, object, {});
    return rows;
}

PropertyRows ObjectProperties(const ObjectModel& repository, const std::string& id) {
    PropertyRows rows;
    auto object = repository.Object(id);
    if (!object)
        return rows;
    rows.emplace_back(QStringLiteral("Name"), Text(object->name));
    rows.emplace_back(QStringLiteral("Type"), TypeCaption(repository, object->type));
    for (auto& row : ObjectAttributes(repository, *object)) rows.push_back(std::move(row));
    const ModelEntityType* entity = repository.Model().Entity(object->type);
    if (entity && !entity->sourceAttribute.empty()) {
        for (const ObjectRef& program : repository.Related(id, "Program")) {
            rows.emplace_back(QStringLiteral("Program"), Text(program.name));
            AddAttributes(rows, repository, program, QStringLiteral("    "));
        }
    }
    return rows;
}

QString ObjectInformation(const ObjectModel& repository, const std::string& id) {
    auto object = repository.Object(id);
    if (!object)
        return {};
    QStringList lines{Text(object->name), TypeCaption(repository, object->type)};
    const ModelEntityType* entity = repository.Model().Entity(object->type);
    if (entity && !entity->sourceAttribute.empty()) {
        lines.append(Text(repository.Attribute(id, entity->sourceAttribute).value_or("")));
        lines.append(browser::VerificationText(browser::VerificationOf(repository, id)));
    }
    if (auto description = repository.Attribute(id, "Description"); description && !description->empty())
        lines.append(Text(*description));
    return lines.join(QLatin1Char('\n'));
}

ObjectInfoPane::ObjectInfoPane(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("BrowserHint"));
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
}

PropertiesDialog::PropertiesDialog(const ObjectModel& repository, const std::string& id, QWidget* parent)
    : QDialog(parent), rows_(ObjectProperties(repository, id)) {
    setObjectName(QStringLiteral("PropertiesDialog"));
    auto object = repository.Object(id);
    setWindowTitle(tr("Properties of %1").arg(object ? Text(object->name) : Text(id)));
    auto* table = new QTableWidget(int(rows_.size()), 2, this);
    table->setObjectName(QStringLiteral("PropertiesTable"));
    table->setHorizontalHeaderLabels({tr("Property"), tr("Value")});
    table->verticalHeader()->hide();
    // Long values (the original source's path) wrap within their column and
    // show whole in their tooltip.
    table->setWordWrap(true);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table->setItemDelegateForColumn(1, new ReadOnlyValueDelegate(table));
    for (int row = 0; row < int(rows_.size()); ++row) {
        auto* name = new QTableWidgetItem(rows_[row].first);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        table->setItem(row, 0, name);
        auto* value = new QTableWidgetItem(rows_[row].second);
        value->setToolTip(rows_[row].second);
        table->setItem(row, 1, value);
    }
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(buttons);
    resize(560, 420);
}
