/*
 * Filters repository objects by entity type and name pattern, and merges the matches with the ids
 * a list already shows. The dialog turns the user's entries into criteria, the matching test
 * judges one object against them, and the search runs that test once over the candidates before it
 * builds the new id list. The search works on ids alone and changes none of its inputs.
 */
#include "frontend/desk/ListSearch.h"

#include "repository/ObjectModel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpression>

#include <set>

bool Matches(const ObjectRef& object, const ListCriteria& criteria) {
    if (!criteria.type.isEmpty() && criteria.type != QString::fromStdString(object.type)) return false;
    if (criteria.namePattern.isEmpty()) return true;
    // "*" any text, "?" one character; everything else stands for itself.
    QString expression = QRegularExpression::escape(criteria.namePattern);
    // Escaping has already turned the wildcards into "\*" and "\?", so these escaped forms are
    // what is replaced: "a*.c" becomes "a.*\.c".
    expression.replace(QLatin1String("\\*"), QLatin1String(".*")).replace(QLatin1String("\\?"), QLatin1String("."));
    // Anchored, so the pattern must cover the whole name: "cust" does not find CUSTOMER, "cust*"
    // does.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(expression),
                                     QRegularExpression::CaseInsensitiveOption);
    return pattern.match(QString::fromStdString(object.name)).hasMatch();
}

std::vector<std::string> SearchList(ListSearchMode mode, const std::vector<std::string>& listed,
                                    const std::vector<ObjectRef>& candidates, const ListCriteria& criteria) {
    std::set<std::string> matching;
    for (const ObjectRef& object : candidates)
        if (Matches(object, criteria)) matching.insert(object.id);
    std::vector<std::string> result;
    std::set<std::string> taken;
    const auto take = [&](const std::string& id) {
        if (taken.insert(id).second) result.push_back(id);
    };
    // With b, a listed and a, c matching, Narrow gives a, Add gives b, a, c and Replace gives a,
    // c. Narrow also drops listed ids that are not among the candidates.
    if (mode != ListSearchMode::Replace)
        for (const std::string& id : listed)
            if (mode == ListSearchMode::Add || matching.count(id)) take(id);
    if (mode != ListSearchMode::Narrow)
        for (const ObjectRef& object : candidates)
            if (matching.count(object.id)) take(object.id);
    return result;
}

ListCriteriaDialog::ListCriteriaDialog(const QString& title, const std::vector<std::pair<QString, QString>>& types,
                                       const ListCriteria& criteria, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setObjectName(QStringLiteral("frmListCriteria"));
    auto* form = new QFormLayout(this);
    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("cbType"));
    type_->addItem(tr("(any)"), QString());
    for (const auto& [name, caption] : types) type_->addItem(caption, name);
    // A type not on offer gives -1 from findData, which falls back to the first entry, "(any)".
    type_->setCurrentIndex(std::max(0, type_->findData(criteria.type)));
    name_ = new QLineEdit(criteria.namePattern, this);
    name_->setObjectName(QStringLiteral("edName"));
    name_->setPlaceholderText(tr("* and ? stand for any text and any character"));
    form->addRow(tr("&Type:"), type_);
    form->addRow(tr("&Name:"), name_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// A name of blanks only is trimmed to empty and so matches any name.
ListCriteria ListCriteriaDialog::Criteria() const { return {type_->currentData().toString(), name_->text().trimmed()}; }
