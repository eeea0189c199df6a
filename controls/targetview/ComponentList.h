#pragma once
// The component list of a generated object: the ".cmp" text file that
// regeneration and the rules write beside their outputs. One entry a line:
// "//SOURCE:LANGUAGE,FILE" names a written source, "//MODEL:PATH" a further
// list or folder, "//NOTES:TEXT" a remark; any other line is a file name.
// Names are relative to the list's folder (derived_files::ReferencePath
// reads a line). Every entry that names a file
// must stay inside the workspace: a list with a name that leads out
// (absolute, "..", a link out) is refused as a whole, with the line named.
// No widgets here: the target view and the export action both read it.
#include "controls/targetview/Export.h"

#include <QByteArray>
#include <QString>

struct ModelEntityType;

#include <optional>
#include <string>
#include <vector>

namespace targetview {

struct ComponentEntry {
    QString kind;      // "SOURCE", "MODEL", "NOTES", another "//" word, or empty for a plain line
    QString language;  // a SOURCE line's language (an entity type: "VAZ", "PLIINCLUDE")
    QString text;      // what the list shows: the name, or the note of a NOTES line
    QString relative;  // the name relative to the list's folder, '/' separated; empty for a note
    QString path;      // the full path inside the workspace; empty for a note or a "//" line without a name
    bool IsNote() const { return kind.compare(QLatin1String("NOTES"), Qt::CaseInsensitive) == 0; }
};

struct ComponentList {
    QString path;    // the list file itself
    QString folder;  // its folder: the entries' names are relative to it
    std::vector<ComponentEntry> entries;
};

// The attribute that holds the component list of objects of `type`:
// "Components" when the type defines it, else the type's source attribute
// (empty: the type has no list).
ZVTARGETVIEW_API std::string ListAttribute(const ModelEntityType& type);

// Reads the list `relativeList` (a path relative to `workspaceFolder`, as
// the object's attribute stores it). nullopt with `error` set when the list
// lies outside the workspace, is missing, too large or names an entry
// leading out. Blank lines are passed over.
ZVTARGETVIEW_API std::optional<ComponentList> ReadComponentList(const std::string& workspaceFolder,
                                                                const std::string& relativeList, QString& error);

// Whether the first bytes of a file look like text: no control character
// other than those text files carry (tab, line ends, form feed, the
// shift-out and shift-in of double-byte text, end-of-file marks, ...).
// An empty sample is text.
ZVTARGETVIEW_API bool LooksLikeText(const QByteArray& sample);

}  // namespace targetview
