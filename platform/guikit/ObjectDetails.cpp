/*
 * Collects what is known about one repository object as label and value rows or as lines of text,
 * and shows the rows in a dialog. The model's entity type decides which attributes are read and in
 * what order; an entity type with a source attribute also brings its related programs. The dialog
 * takes its rows once, when it is made, and does not follow later changes. Its value column uses a
 * delegate that measures and draws wrapped text by the same rules, so that the row heights fit.
 */
#include "guikit/ObjectDetails.h"

#include "guikit/RepositoryBrowser.h"
#include "repository/ObjectModel.h"
#include "workspace/QtText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Falls back to the raw type name when the model does not know the type or gives it no caption.
QString TypeCaption(const ObjectModel& repository, const std::string& type) {
    const ModelEntityType* entity = repository.Model().Entity(type);
    return Text(entity && !entity->caption.empty() ? entity->caption : type);
}

QString AttributeValue(const ObjectModel& repository, const std::string& id, const std::string& name,
                       const std::string& value) {
    // Only this attribute gets an explanation: the stored value stays visible, with the
    // verification text in brackets after it.
    if (name != "ParseStatus")
        return Text(value);
    return QStringLiteral("%1 (%2)").arg(Text(value), browser::VerificationText(browser::VerificationOf(repository, id)));
}

// Appends to `rows`, so the caller decides what stands before. A type unknown to the model adds
// nothing, and attributes that are missing or empty are left out.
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
// A value wraps at word boundaries and, where a word is wider than the
// column (a long folder name in a path), anywhere: nothing is cut off.
QTextOption ValueTextOption(Qt::Alignment alignment) {
    // Shared by paint and sizeHint: if the two wrapped differently, the measured height would not
    // match the lines drawn.
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

class ReadOnlyValueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        // Takes the text out of the item, so that the style draws only background, selection and
        // focus. The text is then drawn once, below, with this delegate's wrapping.
        const QString text = std::exchange(item.text, QString());
        QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
        const bool selected = item.state & QStyle::State_Selected;
        // The view uses one painter for many cells, so font and pen must be put back after each.
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(TextRect(item), text, ValueTextOption(item.displayAlignment));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        // The width comes from the rectangle the view passes in. Without a usable width no line
        // can be laid out, and the base class's hint stands.
        const qreal width = TextRect(item).width();
        if (width <= 0) return size;
        QTextLayout layout(item.text, item.font);
        layout.setTextOption(ValueTextOption(item.displayAlignment));
        qreal height = 0;
        layout.beginLayout();
        // Each line takes as much text as fits the width, and createLine gives an invalid line
        // once the text is used up. Three lines of 16.5 make 49.5, rounded up to 50, plus 2: a
        // height of 52, unless the base hint is larger.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            height += line.height();
        }
        layout.endLayout();
        size.setHeight(std::max(size.height(), int(std::ceil(height)) + 2));
        return size;
    }
    // The base class still fills the field with the cell's text; read-only leaves selecting and
    // copying possible.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* field = new QLineEdit(parent);
        field->setReadOnly(true);
        field->setFrame(false);
        return field;
    }
    // Left empty on purpose: closing the field would otherwise write its text into the table's
    // item.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

private:
    // The cell less the style's text margins.
    static QRectF TextRect(const QStyleOptionViewItem& item) {
        // Without a widget the application's style gives the margin. Paint and sizeHint both use
        // this rectangle, so they work with the same width.
        QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1;
        return QRectF(item.rect).adjusted(margin, 0, -margin, 0);
    }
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
    // An unknown id gives no rows at all, not even a name.
    if (!object)
        return rows;
    rows.emplace_back(QStringLiteral("Name"), Text(object->name));
    rows.emplace_back(QStringLiteral("Type"), TypeCaption(repository, object->type));
    for (auto& row : ObjectAttributes(repository, *object)) rows.push_back(std::move(row));
    const ModelEntityType* entity = repository.Model().Entity(object->type);
    // Having a source attribute is what marks a type as a source here. The rows of each program
    // follow its name, indented by four spaces to set them apart from the source's own.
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
        // This line is added even when the attribute has no value, so the verification text keeps
        // its place; an empty description, in contrast, adds no line.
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
    // When the object is not found, the title shows the id and the table is empty.
    setWindowTitle(tr("Properties of %1").arg(object ? Text(object->name) : Text(id)));
    auto* table = new QTableWidget(int(rows_.size()), 2, this);
    table->setObjectName(QStringLiteral("PropertiesTable"));
    table->setHorizontalHeaderLabels({tr("Property"), tr("Value")});
    table->verticalHeader()->hide();
    // Long values (the original source's path) wrap within their column and
    // show whole in their tooltip.
    table->setWordWrap(true);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // The table does not take ownership of a delegate, so it is made the delegate's parent.
    table->setItemDelegateForColumn(1, new ReadOnlyValueDelegate(table));
    for (int row = 0; row < int(rows_.size()); ++row) {
        auto* name = new QTableWidgetItem(rows_[row].first);
        // The edit triggers hold for the whole table, but the read-only delegate only for column
        // 1. Without this, names would open in an ordinary editor.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        table->setItem(row, 0, name);
        auto* value = new QTableWidgetItem(rows_[row].second);
        value->setToolTip(rows_[row].second);
        table->setItem(row, 1, value);
    }
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    // Row heights come from the delegate's sizeHint, which is how wrapped values get the room they
    // need.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role in a button box, so its click arrives as `rejected`.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(buttons);
    resize(560, 420);
}
