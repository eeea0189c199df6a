#pragma once
// The scope editor: New, Edit, View and Delete of the scopes in the
// workspace's "Scopes.xml". A scope has a name, a caption and the relations
// it follows (relations of the repository model and composite relations of
// the document), in order. The editor checks and saves the document itself.
#include "controls/diagramview/Export.h"

#include <QDialog>
#include <QString>

class FrontEnd;
class QLineEdit;
class QListWidget;

namespace diagram {
class ScopeDocument;
struct Scope;
}

namespace diagramview {

enum class ScopeEditMode { New, Edit, View, Delete };

// Runs one scope command on the scope named `name` (none for New); true
// when the document was changed and saved.
ZVDIAGRAMVIEW_API bool EditScopes(FrontEnd& frontEnd, QWidget* owner, const QString& name, ScopeEditMode mode);

// The form of New, Edit and View.
class ZVDIAGRAMVIEW_API ScopeEditorDialog : public QDialog {
    Q_OBJECT
public:
    ScopeEditorDialog(const FrontEnd& frontEnd, const diagram::ScopeDocument& scopes, const diagram::Scope& scope,
                      ScopeEditMode mode, QWidget* owner);
    // The scope as the form now holds it.
    diagram::Scope Result() const;

private:
    QLineEdit* name_ = nullptr;
    QLineEdit* caption_ = nullptr;
    QListWidget* relations_ = nullptr;
};

}  // namespace diagramview
