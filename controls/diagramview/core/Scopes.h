#pragma once
// The scope document "Scopes.xml" of a workspace: named choices of relation
// kinds that a diagram follows, and composite relations (chains of relation
// ends used like one relation). Look-ups go through XPath with variables, so
// a caption or name is never pasted into a query; names and captions
// compare without regard to letter case. A document that is not well formed
// or lacks its scope list is refused with a message.
//
//   <SCOPES>
//     <SCOPELIST>
//       <SCOPE NAME="Calls" CAPTION="Calls">
//         <RELATION NAME="CallsProgram" COMPOSITE="true"/>
//       </SCOPE>
//     </SCOPELIST>
//     <DEFRELS>
//       <DEFREL NAME="CallsProgram" LEFT="PROGRAM" RIGHT="PROGRAM" PATH="Callee|Program" CAPTION="calls"/>
//     </DEFRELS>
//   </SCOPES>
#include "controls/diagramview/core/Export.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace diagram {

// One entry of a scope: a relation of the repository model, or the name of
// a composite relation (`composite`).
struct ScopeEntry {
    QString name;
    bool composite = false;
    bool operator==(const ScopeEntry&) const = default;
};

struct Scope {
    QString name, caption;
    std::vector<ScopeEntry> entries;  // in document order
};

struct CompositeRelation {
    QString name, left, right;
    QString path;     // relation end (or relation) names joined by "|"
    QString caption;  // empty when the document gives none
};

// One line of a view's scope list.
struct ScopeListEntry {
    QString caption, name;
};

class ZVDIAGRAMCORE_API ScopeDocument {
public:
    ScopeDocument();
    ~ScopeDocument();
    ScopeDocument(ScopeDocument&&) noexcept;
    ScopeDocument& operator=(ScopeDocument&&) noexcept;

    // The file name in a workspace folder and the shipped defaults.
    static QString FileName() { return QStringLiteral("Scopes.xml"); }
    static QString DefaultsPath(const QString& dataDir);  // DATA/diagram/Scopes.xml

    // Null with `error` set when the text or file is refused.
    static std::unique_ptr<ScopeDocument> Parse(const QByteArray& text, QString& error);
    static std::unique_ptr<ScopeDocument> Load(const QString& path, QString& error);
    // The workspace's "Scopes.xml"; when the workspace has none, the shipped
    // defaults (the workspace file is made only by Save).
    static std::unique_ptr<ScopeDocument> LoadForWorkspace(const QString& workspaceFolder, const QString& dataDir,
                                                           QString& error);

    // Scopes in document order.
    std::vector<Scope> Scopes() const;
    std::optional<Scope> FindByCaption(const QString& caption) const;
    std::optional<Scope> FindByName(const QString& name) const;
    std::optional<CompositeRelation> FindComposite(const QString& name) const;
    std::vector<CompositeRelation> Composites() const;

    // The relation list of the scope with this caption: its entries joined
    // by tabs, a plain one as its name, a composite one as
    // LEFT(PATH)RIGHT; empty when there is no such scope.
    QString RelationSignature(const QString& caption) const;

    // The no-scope entry and every scope, sorted by caption (letter case
    // ignored, equal captions in document order).
    std::vector<ScopeListEntry> ScopeList(const QString& noScopeText) const;

    // Changes for the scope editor; each refuses (false with `error`) an
    // empty name, a duplicate name or caption, or the no-scope text.
    bool AddScope(const Scope& scope, const QString& noScopeText, QString& error);
    bool ReplaceScope(const QString& name, const Scope& scope, const QString& noScopeText, QString& error);
    bool RemoveScope(const QString& name);
    bool SetComposite(const CompositeRelation& relation, QString& error);  // added or replaced by name
    bool RemoveComposite(const QString& name);
    // Writes the document (UTF-8, indented); false with `error`.
    bool Save(const QString& path, QString& error) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Scope names and captions from a list (the first match, letter case
// ignored); empty when none.
ZVDIAGRAMCORE_API QString ScopeNameOfCaption(const std::vector<ScopeListEntry>& list, const QString& caption);
ZVDIAGRAMCORE_API QString ScopeCaptionOfName(const std::vector<ScopeListEntry>& list, const QString& name);

}  // namespace diagram
