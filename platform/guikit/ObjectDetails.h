#pragma once
// What the workbench shows about one repository object: the Object
// Information pane under the browsers and the Properties dialog (Source,
// ParseStatus, the metrics of the source and of the programs it defines).
// Names, paths and values are plain text everywhere.
#include "guikit/Export.h"

#include <QDialog>
#include <QPlainTextEdit>

#include <string>
#include <utility>
#include <vector>

class ObjectModel;
struct ObjectRef;

// Rows of (label, value): "Name", "Type", then every attribute of the type
// that has a value, in the model's order ("ParseStatus" with its meaning),
// then, for a source, each program it defines with its metrics.
using PropertyRows = std::vector<std::pair<QString, QString>>;
GUIKIT_API PropertyRows ObjectProperties(const ObjectModel& repository, const std::string& id);
// Rows of the object's own attributes that have a value, in the model's order.
GUIKIT_API PropertyRows ObjectAttributes(const ObjectModel& repository, const ObjectRef& object);
// The pane's text: name, type, source, verification state, description.
GUIKIT_API QString ObjectInformation(const ObjectModel& repository, const std::string& id);

class GUIKIT_API ObjectInfoPane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ObjectInfoPane(QWidget* parent = nullptr);
};

class GUIKIT_API PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    PropertiesDialog(const ObjectModel& repository, const std::string& id, QWidget* parent = nullptr);
    const PropertyRows& Rows() const { return rows_; }

private:
    PropertyRows rows_;
};
