#pragma once
// The list browser's searches: criteria (an entity type, a name pattern
// with the wildcards "*" and "?", letter case ignored) applied to the
// objects of the scope, and the dialog that asks for them. Edit > Search
// Criteria narrows the list to the objects that match, New Criteria adds the
// matches of new criteria to it, Replace puts the matches in its place.
#include "frontend/desk/Export.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

struct ObjectRef;
class RepositoryModel;
class QComboBox;
class QLineEdit;

struct ListCriteria {
    QString type;         // an entity type name; empty: any
    QString namePattern;  // empty: any name
};

enum class ListSearchMode { Narrow, Add, Replace };

ZIVODESK_API bool Matches(const ObjectRef& object, const ListCriteria& criteria);

// The ids the list shows after a search: `listed` (in order) and
// `candidates` (the scope's objects) by the mode; each id once.
ZIVODESK_API std::vector<std::string> SearchList(ListSearchMode mode, const std::vector<std::string>& listed,
                                                 const std::vector<ObjectRef>& candidates, const ListCriteria& criteria);

class ZIVODESK_API ListCriteriaDialog final : public QDialog {
    Q_OBJECT
public:
    // `types`: the entity types offered (name and caption pairs).
    ListCriteriaDialog(const QString& title, const std::vector<std::pair<QString, QString>>& types,
                       const ListCriteria& criteria, QWidget* parent = nullptr);
    ListCriteria Criteria() const;

private:
    QComboBox* type_ = nullptr;
    QLineEdit* name_ = nullptr;
};
