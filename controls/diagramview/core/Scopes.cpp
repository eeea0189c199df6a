/*
 * Reads, checks, edits and saves an XML document that holds named scopes and composite relations.
 * Load and LoadForWorkspace end in Parse, which builds the tree, picks the scope list and
 * validates it before handing out the document. The tree is the only store: the getters copy from
 * it into plain structs on each call, the setters change it in place, and nothing reaches the disk
 * until Save. Lookups by name or caption share one XPath helper that ignores the case of ASCII
 * letters. Parsing, storing and saving report a failure as a null or false result with an error
 * text.
 */
#include "controls/diagramview/core/Scopes.h"

#include "workspace/WorkspaceFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

namespace diagram {

namespace {

constexpr qint64 kMaxScopeDocumentBytes = 16ll << 20;
// XPath's translate swaps a character found at one position here for the one at the same position
// in kAsciiLower, so both strings must keep the same length and order.
constexpr const char* kAsciiUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char* kAsciiLower = "abcdefghijklmnopqrstuvwxyz";

std::string Utf8(const QString& text) { return text.toStdString(); }
QString Text(const char* utf8) { return QString::fromUtf8(utf8); }
// An absent attribute reads as an empty string, so callers that must tell absent from empty have
// to ask the node itself.
QString Attribute(const pugi::xml_node& node, const char* name) { return Text(node.attribute(name).value()); }

// Ignores case for letters outside ASCII too, which SelectByAttribute does not: "É" and "é" are
// the same text here but two different values in a lookup there.
bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Lower case for ASCII letters only, as XPath's translate below does it.
std::string AsciiLower(const QString& text) {
    std::string bytes = Utf8(text);
    // Working on single bytes is sound because the bytes of a multi-byte UTF-8 character all lie
    // outside the range A to Z.
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return bytes;
}

// The first element `path` selects where attribute `attribute` equals
// `value` with ASCII letters compared without regard to case; the value is
// an XPath variable, never part of the query text.
pugi::xml_node SelectByAttribute(const pugi::xml_node& root, const char* path, const char* attribute,
                                 const QString& value) {
    // The variables must be set before the query is built, since a query naming an unknown
    // variable does not compile. The set copies each string, so the temporary from AsciiLower may
    // go at the end of its statement.
    pugi::xpath_variable_set variables;
    variables.set("value", AsciiLower(value).c_str());
    variables.set("upper", kAsciiUpper);
    variables.set("lower", kAsciiLower);
    // For path SCOPE and attribute NAME this gives SCOPE[translate(@NAME, $upper, $lower) =
    // $value]. Looking up "Orders" sets $value to "orders", and a NAME of "ORDERS" is translated
    // to the same text and matches.
    const std::string query = std::string(path) + "[translate(@" + attribute + ", $upper, $lower) = $value]";
    try {
        return root.select_node(pugi::xpath_query(query.c_str(), &variables)).node();
    } catch (const pugi::xpath_exception&) {
        // A null node tests as false, so callers treat a query that fails just like a name that is
        // not there.
        return {};
    }
}

bool IsBoolText(const QString& text) {
    return SameText(text, QStringLiteral("true")) || SameText(text, QStringLiteral("false"));
}

// Checks what the readers rely on; the first fault as a message.
QString Validate(const pugi::xml_node& list, const pugi::xml_document& document) {
    for (pugi::xml_node child = list.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_comment) continue;
        if (child.type() != pugi::node_element || std::string_view(child.name()) != "SCOPE")
            return QStringLiteral("the scope list holds something that is not a SCOPE element");
        if (Attribute(child, "NAME").isEmpty() || Attribute(child, "CAPTION").isEmpty())
            return QStringLiteral("a SCOPE lacks its NAME or CAPTION");
        // Inside a SCOPE the check is looser than between scopes: what is not an element is passed
        // over, and an entry may have any element name. ScopeOf reads entries by the same rule.
        for (pugi::xml_node entry : child.children()) {
            if (entry.type() != pugi::node_element) continue;
            if (Attribute(entry, "NAME").isEmpty())
                return QStringLiteral("an entry of the scope '%1' has no NAME").arg(Attribute(child, "NAME"));
            // Leaving COMPOSITE out is allowed and reads as false in ScopeOf. A value such as "1"
            // or an empty one is refused, because ScopeOf would otherwise quietly take it for
            // false.
            const pugi::xml_attribute composite = entry.attribute("COMPOSITE");
            if (composite && !IsBoolText(Text(composite.value())))
                return QStringLiteral("the entry '%1' has COMPOSITE '%2' (true or false expected)")
                    .arg(Attribute(entry, "NAME"), Text(composite.value()));
        }
    }
    // Covers the whole document, as CompositeByName does, and not just the children of one parent.
    // CAPTION is not demanded, so it can be empty in a CompositeRelation.
    for (const pugi::xpath_node& found : document.select_nodes("//DEFREL")) {
        const pugi::xml_node relation = found.node();
        for (const char* required : {"NAME", "LEFT", "RIGHT", "PATH"})
            if (Attribute(relation, required).isEmpty())
                return QStringLiteral("a DEFREL lacks its %1").arg(Text(required));
    }
    return {};
}

Scope ScopeOf(const pugi::xml_node& node) {
    Scope scope{Attribute(node, "NAME"), Attribute(node, "CAPTION"), {}};
    for (pugi::xml_node entry : node.children()) {
        if (entry.type() != pugi::node_element) continue;
        scope.entries.push_back({Attribute(entry, "NAME"), SameText(Attribute(entry, "COMPOSITE"), QStringLiteral("true"))});
    }
    return scope;
}

CompositeRelation CompositeOf(const pugi::xml_node& node) {
    return {Attribute(node, "NAME"), Attribute(node, "LEFT"), Attribute(node, "RIGHT"), Attribute(node, "PATH"),
            Attribute(node, "CAPTION")};
}

}  // namespace

// Keeps the tree and a handle into it together. The handle owns nothing and is valid only while
// this document lives; it is null until Parse sets it.
struct ScopeDocument::Impl {
    pugi::xml_document document;
    pugi::xml_node list;  // the first SCOPELIST

    pugi::xml_node ScopeByName(const QString& name) const {
        // The relative path reaches only direct children of the list, which RemoveScope relies on
        // when it removes the node from that list.
        return SelectByAttribute(list, "SCOPE", "NAME", name);
    }
    pugi::xml_node CompositeByName(const QString& name) const {
        return SelectByAttribute(document, "//DEFREL", "NAME", name);
    }
    pugi::xml_node CompositeParent() {
        // Composites have no fixed parent, so the first DEFRELS found at any depth is used, and
        // one is added under the root element when there is none.
        if (pugi::xml_node parent = document.select_node("//DEFRELS").node()) return parent;
        return document.document_element().append_child("DEFRELS");
    }
    // The fault of a scope to be stored under `name` (empty when it may be).
    QString CheckScope(const Scope& scope, const QString& replacing, const QString& noScopeText) const {
        // Blanks alone do not count as a name or caption, but the text is stored as given, with
        // its outer blanks.
        if (scope.name.trimmed().isEmpty() || scope.caption.trimmed().isEmpty())
            return QStringLiteral("a scope needs a name and a caption");
        if (SameText(scope.caption, noScopeText) || SameText(scope.name, noScopeText))
            return QStringLiteral("a scope cannot be named '%1'").arg(noScopeText);
        for (pugi::xml_node other : list.children("SCOPE")) {
            // When a scope is replaced, its old self must not count as a duplicate, or saving it
            // under an unchanged name would fail. An empty `replacing` means a new scope, which is
            // compared with them all.
            if (!replacing.isEmpty() && SameText(Attribute(other, "NAME"), replacing)) continue;
            if (SameText(Attribute(other, "NAME"), scope.name) || SameText(Attribute(other, "CAPTION"), scope.caption))
                return QStringLiteral("a scope '%1' exists already").arg(scope.caption);
        }
        return {};
    }
    static void Fill(pugi::xml_node node, const Scope& scope) {
        // Clearing the node instead of making a new one keeps the scope's place in the list.
        // Attributes and children that Scope does not carry are lost.
        node.remove_children();
        node.remove_attributes();
        node.append_attribute("NAME") = Utf8(scope.name).c_str();
        node.append_attribute("CAPTION") = Utf8(scope.caption).c_str();
        for (const ScopeEntry& entry : scope.entries) {
            pugi::xml_node element = node.append_child("RELATION");
            element.append_attribute("NAME") = Utf8(entry.name).c_str();
            element.append_attribute("COMPOSITE") = entry.composite ? "true" : "false";
        }
    }
};

ScopeDocument::ScopeDocument() : impl_(std::make_unique<Impl>()) {}
ScopeDocument::~ScopeDocument() = default;
// Moving passes on the pointer to Impl, so the tree stays at its address and the list handle
// remains valid. The object moved from has no Impl and must not be used until it is assigned
// again.
ScopeDocument::ScopeDocument(ScopeDocument&&) noexcept = default;
ScopeDocument& ScopeDocument::operator=(ScopeDocument&&) noexcept = default;

QString ScopeDocument::DefaultsPath(const QString& dataDir) { return dataDir + QStringLiteral("/diagram/Scopes.xml"); }

std::unique_ptr<ScopeDocument> ScopeDocument::Parse(const QByteArray& text, QString& error) {
    auto scopes = std::make_unique<ScopeDocument>();
    const pugi::xml_parse_result parsed =
        scopes->impl_->document.load_buffer(text.constData(), static_cast<std::size_t>(text.size()));
    if (!parsed) {
        error = QStringLiteral("the scope document is not well-formed XML (%1 at byte %2)")
                    .arg(Text(parsed.description()))
                    .arg(parsed.offset);
        return nullptr;
    }
    // The first SCOPELIST in document order wins; scopes in a later one are neither checked nor
    // listed.
    scopes->impl_->list = scopes->impl_->document.select_node("//SCOPELIST").node();
    if (!scopes->impl_->list) {
        error = QStringLiteral("the scope document has no SCOPELIST element");
        return nullptr;
    }
    if (QString fault = Validate(scopes->impl_->list, scopes->impl_->document); !fault.isEmpty()) {
        error = QStringLiteral("the scope document is refused: ") + fault;
        return nullptr;
    }
    return scopes;
}

std::unique_ptr<ScopeDocument> ScopeDocument::Load(const QString& path, QString& error) {
    const QByteArray bytes = ReadWorkspaceFile(QFileInfo(path).path(), path, std::size_t(kMaxScopeDocumentBytes), &error);
    // A failed read is known by its error text, not by missing bytes. Bytes that are empty without
    // an error go on to Parse, which refuses them for having no root element.
    if (!error.isEmpty()) return nullptr;
    auto scopes = Parse(bytes, error);
    if (!scopes) error = path + QStringLiteral(": ") + error;
    return scopes;
}

std::unique_ptr<ScopeDocument> ScopeDocument::LoadForWorkspace(const QString& workspaceFolder, const QString& dataDir,
                                                               QString& error) {
    const QString own = QDir(workspaceFolder).filePath(FileName());
    // The defaults are used only when the workspace has no file of its own. If that file exists
    // but cannot be read or is refused, the call fails and does not fall back.
    return Load(QFile::exists(own) ? own : DefaultsPath(dataDir), error);
}

std::vector<Scope> ScopeDocument::Scopes() const {
    std::vector<Scope> scopes;
    for (pugi::xml_node node : impl_->list.children("SCOPE")) scopes.push_back(ScopeOf(node));
    return scopes;
}

std::optional<Scope> ScopeDocument::FindByCaption(const QString& caption) const {
    // Loading does not refuse repeated captions; of several that match, the first in document
    // order is returned.
    const pugi::xml_node node = SelectByAttribute(impl_->list, "SCOPE", "CAPTION", caption);
    if (!node) return std::nullopt;
    return ScopeOf(node);
}

std::optional<Scope> ScopeDocument::FindByName(const QString& name) const {
    const pugi::xml_node node = impl_->ScopeByName(name);
    if (!node) return std::nullopt;
    return ScopeOf(node);
}

std::optional<CompositeRelation> ScopeDocument::FindComposite(const QString& name) const {
    const pugi::xml_node node = impl_->CompositeByName(name);
    if (!node) return std::nullopt;
    return CompositeOf(node);
}

std::vector<CompositeRelation> ScopeDocument::Composites() const {
    std::vector<CompositeRelation> relations;
    for (const pugi::xpath_node& found : impl_->document.select_nodes("//DEFREL"))
        relations.push_back(CompositeOf(found.node()));
    return relations;
}

// Joins the scope's entries in order with tabs. A plain entry "owns" followed by a composite from
// A to B with path "p" gives "owns", a tab, then "A(p)B". The composite's own name is left out, so
// renaming it leaves the signature alone while changing its path does not. An unknown caption
// gives the same empty text as a scope without entries.
QString ScopeDocument::RelationSignature(const QString& caption) const {
    const std::optional<Scope> scope = FindByCaption(caption);
    if (!scope) return {};
    QStringList parts;
    for (const ScopeEntry& entry : scope->entries) {
        if (!entry.composite) {
            parts << entry.name;
            continue;
        }
        const std::optional<CompositeRelation> relation = FindComposite(entry.name);
        // A composite without a definition still adds an empty part, so the later entries keep
        // their positions.
        parts << (relation ? relation->left + u'(' + relation->path + u')' + relation->right : QString());
    }
    return parts.join(u'\t');
}

std::vector<ScopeListEntry> ScopeDocument::ScopeList(const QString& noScopeText) const {
    std::vector<ScopeListEntry> list{{noScopeText, noScopeText}};
    for (const Scope& scope : Scopes()) list.push_back({scope.caption, scope.name});
    // The no-scope entry is sorted in with the rest and does not stay on top: with "None" as its
    // text and scopes "b" and "A", the order is A, b, None. The stable sort keeps it ahead of a
    // loaded scope with the same caption.
    std::stable_sort(list.begin(), list.end(), [](const ScopeListEntry& a, const ScopeListEntry& b) {
        return a.caption.compare(b.caption, Qt::CaseInsensitive) < 0;
    });
    return list;
}

bool ScopeDocument::AddScope(const Scope& scope, const QString& noScopeText, QString& error) {
    // Assigning the result also clears an old error text when the scope is accepted. The check
    // comes before the node is appended, so a refused scope leaves the tree as it was.
    error = impl_->CheckScope(scope, {}, noScopeText);
    if (!error.isEmpty()) return false;
    Impl::Fill(impl_->list.append_child("SCOPE"), scope);
    return true;
}

bool ScopeDocument::ReplaceScope(const QString& name, const Scope& scope, const QString& noScopeText, QString& error) {
    pugi::xml_node node = impl_->ScopeByName(name);
    if (!node) {
        error = QStringLiteral("there is no scope '%1'").arg(name);
        return false;
    }
    // The new name may differ from the old one, which is passed along so that the scope does not
    // clash with itself. The node is rewritten only after this check.
    error = impl_->CheckScope(scope, name, noScopeText);
    if (!error.isEmpty()) return false;
    Impl::Fill(node, scope);
    return true;
}

bool ScopeDocument::RemoveScope(const QString& name) {
    pugi::xml_node node = impl_->ScopeByName(name);
    return node && impl_->list.remove_child(node);
}

bool ScopeDocument::SetComposite(const CompositeRelation& relation, QString& error) {
    // These are the four attributes Validate demands of a DEFREL, so a composite stored here does
    // not make the saved document unloadable.
    if (relation.name.isEmpty() || relation.left.isEmpty() || relation.right.isEmpty() || relation.path.isEmpty()) {
        error = QStringLiteral("a composite relation needs a name, both entities and a path");
        return false;
    }
    pugi::xml_node node = impl_->CompositeByName(relation.name);
    // An existing definition is updated where it stands, which keeps names unique in lookups; only
    // an unknown name adds a node.
    if (!node) node = impl_->CompositeParent().append_child("DEFREL");
    node.remove_attributes();
    node.append_attribute("NAME") = Utf8(relation.name).c_str();
    node.append_attribute("LEFT") = Utf8(relation.left).c_str();
    node.append_attribute("RIGHT") = Utf8(relation.right).c_str();
    node.append_attribute("PATH") = Utf8(relation.path).c_str();
    if (!relation.caption.isEmpty()) node.append_attribute("CAPTION") = Utf8(relation.caption).c_str();
    return true;
}

bool ScopeDocument::RemoveComposite(const QString& name) {
    pugi::xml_node node = impl_->CompositeByName(name);
    // A DEFREL can lie anywhere in the document, so it is removed through its own parent, not
    // through a fixed one.
    return node && node.parent().remove_child(node);
}

bool ScopeDocument::Save(const QString& path, QString& error) const {
    std::ostringstream text;
    impl_->document.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    QSaveFile file(path);
    const std::string bytes = text.str();
    // QSaveFile writes to a temporary file and puts it in place of the target only on commit, so a
    // failure at any of these steps leaves the earlier file intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), static_cast<qint64>(bytes.size())) < 0 ||
        !file.commit()) {
        error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Takes the list ScopeList builds, where the no-scope text is both caption and name and so maps to
// itself. An empty result means the caption is not in the list.
QString ScopeNameOfCaption(const std::vector<ScopeListEntry>& list, const QString& caption) {
    for (const ScopeListEntry& entry : list)
        if (SameText(entry.caption, caption)) return entry.name;
    return {};
}

QString ScopeCaptionOfName(const std::vector<ScopeListEntry>& list, const QString& name) {
    for (const ScopeListEntry& entry : list)
        if (SameText(entry.name, name)) return entry.caption;
    return {};
}

}  // namespace diagram
