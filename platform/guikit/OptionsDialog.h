#pragma once
// The options dialog over one option document: its pages (CASE elements,
// those hidden by VISIBLE left out) in a tree, then a page of the settings
// beside them (under the root given), each page's settings as
// controls (BOOL a check box, TEXT and FILE a field, LIST a choice of its
// visible CASEs, STRINGS a list of checkable entries, GROUP a frame, COLOR a
// colour field, FONT a face, size and style). OK
// writes the changed values into the document and saves it.
#include "guikit/Export.h"

#include <QDialog>
#include <QStringList>

#include <pugixml.hpp>

#include <functional>
#include <utility>
#include <vector>

class OptionsDocument;
class QStackedWidget;
class QTreeWidget;

// A CASE whose VISIBLE is present and not "true" (any case) is left out of
// what is built from its siblings.
GUIKIT_API bool IsVisibleCase(const pugi::xml_node& element);

class GUIKIT_API OptionsDialog : public QDialog {
    Q_OBJECT
public:
    // `root` selects the element whose CASE children are the top pages
    // (the document's root when empty); `pages`, when given, selects the
    // top pages themselves, in their order (those not found are left out).
    OptionsDialog(QWidget* owner, OptionsDocument& document, const QString& title, const QString& root = {},
                  const QStringList& pages = {});
    // Writes the controls' values into the document; false with `error`
    // when it cannot be saved.
    bool Apply(QString& error);
    // Told of each document an options dialog saved, whichever window opened
    // it (the workbench follows its workspace options' encoding); one
    // listener per process, none by default.
    static void SetSavedListener(std::function<void(OptionsDocument&)> listener);
    // A check of a text field (by its NAME) when OK is pressed: a
    // non-empty answer is shown, the field's page and the field take the
    // focus and nothing is written.
    using FieldCheck = std::function<QString(const QString& value)>;
    void SetFieldCheck(const QString& name, FieldCheck check);
    void accept() override;

private:
    void AddPage(const pugi::xml_node& page, void* parentItem);
    // A page of the settings that stand beside the top pages.
    void AddRootPage(const pugi::xml_node& root);
    QWidget* BuildPage(const pugi::xml_node& page);
    // Grows the dialog from its designed size until its pages show whole at
    // the user's font, within the screen.
    void FitToPages(class QSplitter& splitter, int spacing);
    void AddSetting(const pugi::xml_node& element, class QFormLayout& form);
    void AddColour(const pugi::xml_node& element, QFormLayout& form);
    void AddFont(const pugi::xml_node& element, QFormLayout& form);
    // False when a field check refused its field's value (the user was told).
    bool FieldsPassTheirChecks();

    OptionsDocument& document_;
    QTreeWidget* pages_;
    QStackedWidget* stack_;
    std::vector<std::function<void()>> writers_;  // one per control: its value into the document
    std::vector<std::pair<QString, FieldCheck>> checks_;
};
