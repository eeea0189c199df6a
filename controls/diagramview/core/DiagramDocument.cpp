/*
 * Turns a Diagram into XML bytes and back. One templated field list per element names its
 * attributes and their ranges, and it runs over either a Writer or a Reader, so both directions
 * share one spelling. Writing walks the diagram into a pugixml tree; reading parses the bytes,
 * fills a private Diagram and copies that into the caller's once nothing was refused. Faults
 * travel as text in one QString, where empty means none so far. In the document edges name boxes
 * by generated IDs, in memory by keys.
 */
#include "controls/diagramview/core/DiagramDocument.h"

#include "workspace/WorkspaceFiles.h"

#include <QFileInfo>
#include <QSaveFile>

#include <pugixml.hpp>

#include <charconv>
#include <cstdint>
#include <cmath>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace diagram {

namespace {

// Checked on reading alone: positions may lie this far either side of zero, sizes and scales
// between zero and this.
constexpr double kMaxCoordinate = 1e7;
constexpr int kMaxBorderWidth = 100;

std::string Utf8(const QString& text) { return text.toStdString(); }

// The shortest text that reads back as the same number.
std::string Number(double value) {
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // the error code need not be looked at.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// Writes the attributes of one element. It takes the reader's calls, so one
// field list below serves both directions; the reader's ranges are not needed
// to write.
class Writer {
public:
    explicit Writer(pugi::xml_node node) : node_(node) {}
    Writer& Text(const char* name, const QString& value) {
        // Appending does not look for an attribute of the same name, so a field list must name
        // each attribute once and run once per element.
        node_.append_attribute(name) = Utf8(value).c_str();
        return *this;
    }
    // Nothing is checked here, but Reader::Required refuses an empty value: IDs and keys must be
    // non-empty for the document to read back.
    Writer& Required(const char* name, const QString& value) { return Text(name, value); }
    // Takes long long so that plain integers and colours both fit; the two unnamed parameters
    // swallow the range the field lists pass.
    Writer& Integer(const char* name, long long value, long long = 0, long long = 0) {
        node_.append_attribute(name) = value;
        return *this;
    }
    Writer& Colour(const char* name, diagram::Colour value) { return Integer(name, value); }
    Writer& Real(const char* name, double value, double = 0, double = 0) {
        node_.append_attribute(name) = Number(value).c_str();
        return *this;
    }
    Writer& Flag(const char* name, bool value) {
        node_.append_attribute(name) = value ? "true" : "false";
        return *this;
    }

private:
    // A pugixml node is a light handle: this copy still writes into the document's own tree.
    pugi::xml_node node_;
};

// Reads the attributes of one element, keeping the first fault; a missing
// attribute leaves the value as it is.
class Reader {
public:
    // `fault` is held by reference, so readers made over the same string share it and the first
    // fault among them wins.
    Reader(pugi::xml_node node, QString& fault) : node_(node), fault_(fault) {}

    Reader& Text(const char* name, QString& value) {
        // An attribute that is present but empty does overwrite the value, unlike a missing one.
        if (const pugi::xml_attribute a = node_.attribute(name)) value = QString::fromUtf8(a.value());
        return *this;
    }
    Reader& Required(const char* name, QString& value) {
        // Absent and empty count as the same fault. Text still runs afterwards, so the caller must
        // look at the fault before it uses the value.
        if (!node_.attribute(name) || !*node_.attribute(name).value()) Fail(name, "is missing");
        return Text(name, value);
    }
    Reader& Real(const char* name, double& value, double low, double high) {
        const pugi::xml_attribute a = node_.attribute(name);
        if (!a) return *this;
        const std::string_view text = a.value();
        double parsed = 0;
        const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // The whole text must be consumed, so "12px", " 12" and an empty value are refused. The
        // finite check is needed because from_chars accepts "nan", and a NaN would slip through
        // both range comparisons.
        if (status != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed) || parsed < low ||
            parsed > high)
            return Fail(name, "is not a number in range");
        value = parsed;
        return *this;
    }
    Reader& Integer(const char* name, int& value, long long low, long long high) {
        const pugi::xml_attribute a = node_.attribute(name);
        if (!a) return *this;
        const std::string_view text = a.value();
        long long parsed = 0;
        const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (status != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high)
            return Fail(name, "is not a whole number in range");
        // Going through 32 unsigned bits wraps the upper half that Colour lets in: 4294967295
        // becomes -1, and 4278190080 becomes -16777216. Values that already fit an int come out
        // unchanged.
        value = static_cast<int>(static_cast<std::uint32_t>(parsed));
        return *this;
    }
    // Colours are signed 32-bit values; their unsigned spelling is taken too.
    Reader& Colour(const char* name, diagram::Colour& value) {
        // Starts from the present value, so a missing or refused attribute puts the same colour
        // back.
        int colour = value;
        Integer(name, colour, INT32_MIN, UINT32_MAX);
        value = colour;
        return *this;
    }
    Reader& Flag(const char* name, bool& value) {
        const pugi::xml_attribute a = node_.attribute(name);
        if (!a) return *this;
        const std::string_view text = a.value();
        if (text == "true" || text == "True") value = true;
        else if (text == "false" || text == "False") value = false;
        else return Fail(name, "is not true or false");
        return *this;
    }

private:
    Reader& Fail(const char* name, const char* what) {
        // Later faults are dropped, yet the chain goes on reading the remaining attributes. A
        // record may therefore be partly filled when a fault is set.
        if (fault_.isEmpty())
            fault_ = QStringLiteral("attribute %1 of %2 %3").arg(QString::fromUtf8(name), QString::fromUtf8(node_.name()),
                                                                 QString::fromUtf8(what));
        return *this;
    }

    pugi::xml_node node_;
    QString& fault_;
};

// The field lists of the elements, in document order, each for a Writer over
// a const record and a Reader over one to fill.
template <class Fields, class Settings>
void SettingsFields(Fields&& f, Settings& s) {
    // The order here is the order of the attributes in the written file; the reader looks them up
    // by name and takes them in any order. A setting absent from a document keeps the value it had
    // in `s`.
    f.Text("DragAction", s.dragAction)
        .Colour("DefaultBoxColor", s.defaultBoxColor)
        .Colour("BackColor", s.backColor)
        .Text("BorderStyle", s.borderStyle)
        .Colour("DefaultBorderColor", s.defaultBorderColor)
        .Integer("DefaultBorderWidth", s.defaultBorderWidth, 0, kMaxBorderWidth)
        .Text("DefaultShape", s.defaultShape)
        .Colour("DefaultTextColor", s.defaultTextColor)
        .Text("EdgeStyle", s.edgeStyle)
        .Flag("Enabled", s.enabled)
        .Text("FontName", s.fontName)
        .Real("FontSize", s.fontSize, 0, 1000)
        .Integer("FontCharset", s.fontCharset, 0, 255)
        .Flag("FontItalic", s.fontItalic)
        .Flag("FontBold", s.fontBold)
        .Integer("LineWidth", s.lineWidth, 0, kMaxBorderWidth)
        .Real("ScaleX", s.scaleX, 0, kMaxCoordinate)
        .Real("ScaleY", s.scaleY, 0, kMaxCoordinate)
        .Real("PixelsPerX", s.pixelsPerX, 0, kMaxCoordinate)
        .Real("PixelsPerY", s.pixelsPerY, 0, kMaxCoordinate)
        .Real("Width", s.width, 0, kMaxCoordinate)
        .Real("Height", s.height, 0, kMaxCoordinate)
        .Text("SelectionMode", s.selectionMode)
        .Integer("Zoom", s.zoom, 1, 10000);
}

// The ID is passed beside the record because it belongs to the document and not to the box. It has
// its own template parameter so that it can be const for a Writer and writable for a Reader.
template <class Fields, class BoxRecord, class Id>
void BoxFields(Fields&& f, BoxRecord& b, Id& id) {
    f.Required("ID", id)
        .Required("Key", b.key)
        .Text("Text", b.text)
        .Text("Icon", b.icon)
        .Colour("Color", b.color)
        .Colour("BorderColor", b.borderColor)
        .Colour("TextColor", b.textColor)
        .Real("Left", b.left, -kMaxCoordinate, kMaxCoordinate)
        .Real("Top", b.top, -kMaxCoordinate, kMaxCoordinate)
        .Real("Width", b.width, 0, kMaxCoordinate)
        .Real("Height", b.height, 0, kMaxCoordinate)
        .Integer("BorderWidth", b.borderWidth, 0, kMaxBorderWidth)
        .Text("ToolTipText", b.toolTip)
        .Flag("Shadow", b.shadow)
        .Text("Shape", b.shape)
        .Flag("Visible", b.visible)
        .Text("Tag", b.tag);
}

template <class Fields, class EdgeRecord>
void EdgeFields(Fields&& f, EdgeRecord& e) {
    // The two boxes are not listed here: they are carried by the EdgeEnd children, through
    // EndFields.
    f.Required("Key", e.key).Colour("Color", e.color).Text("Path", e.path).Text("Tag", e.tag).Flag("Visible", e.visible);
}

template <class Fields, class EndRecord, class Id>
void EndFields(Fields&& f, EndRecord& end, Id& boxId) {
    // `boxId` is the document's ID, not the box key; the callers translate between the two.
    f.Required("Box", boxId)
        .Text("Style", end.style)
        .Real("attachX", end.attachX, -kMaxCoordinate, kMaxCoordinate)
        .Real("attachY", end.attachY, -kMaxCoordinate, kMaxCoordinate)
        .Text("Text", end.text);
}

// The element children of `node`; a fault when one is not named `expected`.
std::vector<pugi::xml_node> Children(pugi::xml_node node, const char* expected, QString& fault) {
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node child : node.children()) {
        // Anything that is not an element, such as stray text, is passed over without a fault.
        if (child.type() != pugi::node_element) continue;
        if (std::string_view(child.name()) != expected) {
            if (fault.isEmpty())
                fault = QStringLiteral("unexpected element %1 in %2")
                            .arg(QString::fromUtf8(child.name()), QString::fromUtf8(node.name()));
            // An empty result can mean a fault as well as no children, so callers have to look at
            // `fault` too. A null node, from a section that is absent, has no children and gives
            // no fault.
            return {};
        }
        children.push_back(child);
    }
    return children;
}

// Returns the fault, or an empty string on success. A refusal can leave `diagram` half filled, so
// the caller passes one it can throw away.
QString ReadDocument(const pugi::xml_document& document, Diagram& diagram) {
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "Diagram") return QStringLiteral("the root element is not Diagram");
    QString fault;
    // A document without a Version counts as the current one. The version is settled before
    // anything else is read, so a newer document is refused for its version and not for some value
    // this reader does not take.
    int version = kDocumentVersion;
    Reader(root, fault).Integer("Version", version, 1, INT32_MAX);
    if (!fault.isEmpty()) return fault;
    if (version > kDocumentVersion)
        return QStringLiteral("the document has version %1; this program reads up to %2").arg(version).arg(kDocumentVersion);
    // A fault in the settings does not end the read here. It stays in `fault` until a later check
    // or the last return hands it on.
    SettingsFields(Reader(root, fault), diagram.Settings());

    pugi::xml_node boxes, edges;
    for (pugi::xml_node part : root.children()) {
        if (part.type() != pugi::node_element) continue;
        const std::string_view name = part.name();
        // A wrong name also lands on `edges` here, but the test below refuses it before the slot
        // is written. A slot already filled means the section occurs twice. The sections may come
        // in either order, and either may be absent.
        pugi::xml_node& slot = name == "Boxes" ? boxes : edges;
        if ((name != "Boxes" && name != "Edges") || slot)
            return QStringLiteral("unexpected element %1 in Diagram").arg(QString::fromUtf8(part.name()));
        slot = part;
    }
    // IDs are matched exactly, letter case included. Boxes are read before edges whichever section
    // comes first, so the IDs an edge can name are known by then.
    std::unordered_map<QString, QString> keyOfId;
    std::unordered_set<QString> keys;
    int items = 0;
    for (pugi::xml_node node : Children(boxes, "Box", fault)) {
        // One count runs through both loops: 150000 boxes leave room for 50000 edges.
        if (++items > kMaxDocumentItems) return QStringLiteral("the document holds too many boxes and edges");
        // pugixml's default parsing makes no nodes for comments or for text that is only white
        // space, so an element spread over two lines still passes.
        if (node.first_child()) return QStringLiteral("a Box holds content");
        Box box;
        QString id;
        BoxFields(Reader(node, fault), box, id);
        if (!fault.isEmpty()) return fault;
        if (keyOfId.contains(id)) return QStringLiteral("the box ID %1 occurs twice").arg(id);
        if (!diagram.AddBox(box)) return QStringLiteral("the box key %1 occurs twice").arg(box.key);
        keyOfId.emplace(id, box.key);
    }
    for (pugi::xml_node node : Children(edges, "Edge", fault)) {
        if (++items > kMaxDocumentItems) return QStringLiteral("the document holds too many boxes and edges");
        Edge edge;
        EdgeFields(Reader(node, fault), edge);
        const std::vector<pugi::xml_node> ends = Children(node, "EdgeEnd", fault);
        // Covers the edge's own attributes and a wrongly named child, for which `ends` came back
        // empty; testing the size first would hide the real reason.
        if (!fault.isEmpty()) return fault;
        if (ends.size() != 2) return QStringLiteral("the edge %1 has not two EdgeEnd elements").arg(edge.key);
        QString boxIds[2];
        for (int i = 0; i < 2; ++i) {
            if (ends[i].first_child()) return QStringLiteral("an EdgeEnd holds content");
            EndFields(Reader(ends[i], fault), edge.ends[i], boxIds[i]);
            if (!fault.isEmpty()) return fault;
            if (!keyOfId.contains(boxIds[i]))
                return QStringLiteral("the edge %1 names the box ID %2, which there is not").arg(edge.key, boxIds[i]);
        }
        // Both IDs were found in the loop above, so `at` cannot throw. The order of the elements
        // gives the direction: the first is `from`, the second `to`.
        edge.from = keyOfId.at(boxIds[0]);
        edge.to = keyOfId.at(boxIds[1]);
        if (!diagram.AddEdge(edge)) return QStringLiteral("the edge key %1 occurs twice").arg(edge.key);
    }
    // Not empty in every case: with no edge to read, a fault from the settings or a wrong element
    // in Boxes or Edges gets out through this return alone.
    return fault;
}

}  // namespace

bool IsDiagramDocumentName(const QString& path) { return path.endsWith(QStringLiteral(".dgm.xml"), Qt::CaseInsensitive); }

QByteArray WriteDiagramDocument(const Diagram& diagram) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Diagram");
    SettingsFields(Writer(root).Integer("Version", kDocumentVersion), diagram.Settings());
    pugi::xml_node boxes = root.append_child("Boxes");
    // Keyed by the case-folded box key, since an edge may spell its box's key in other letter
    // case.
    std::unordered_map<QString, QString> idOfKey;
    int number = 0;
    for (const Box& box : diagram.Boxes()) {
        // IDs are numbered afresh on every write, B1, B2 and so on in box order. They tie edges to
        // boxes within one file and do not last; the key does.
        const QString id = QStringLiteral("B%1").arg(++number);
        idOfKey.emplace(box.key.toCaseFolded(), id);
        BoxFields(Writer(boxes.append_child("Box")), box, id);
    }
    pugi::xml_node edges = root.append_child("Edges");
    for (const Edge& edge : diagram.Edges()) {
        pugi::xml_node node = edges.append_child("Edge");
        EdgeFields(Writer(node), edge);
        // `at` throws when an edge names a box the diagram does not hold, so both boxes of an edge
        // must be in it.
        EndFields(Writer(node.append_child("EdgeEnd")), edge.ends[0], idOfKey.at(edge.from.toCaseFolded()));
        EndFields(Writer(node.append_child("EdgeEnd")), edge.ends[1], idOfKey.at(edge.to.toCaseFolded()));
    }
    std::ostringstream text;
    document.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string bytes = text.str();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool SaveDiagramDocument(const Diagram& diagram, const QString& path, QString& error) {
    QSaveFile file(path);
    const QByteArray bytes = WriteDiagramDocument(diagram);
    // The first step to fail ends the chain, and a short write counts as failure. QSaveFile
    // replaces the target at commit, so leaving earlier keeps the old file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool ReadDiagramDocument(const QByteArray& text, Diagram& diagram, QString& error) {
    // Tested before parsing, so that an oversized text never costs the memory of its tree.
    if (text.size() > kMaxDocumentBytes) {
        error = QStringLiteral("the diagram document is too large");
        return false;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.constData(), static_cast<std::size_t>(text.size()));
    if (!parsed) {
        error = QStringLiteral("the diagram document is not well-formed XML (%1 at byte %2)")
                    .arg(QString::fromUtf8(parsed.description()))
                    .arg(parsed.offset);
        return false;
    }
    // Filled apart from the caller's diagram, which is why a refusal can leave that one as it was.
    Diagram read;
    if (QString fault = ReadDocument(document, read); !fault.isEmpty()) {
        error = QStringLiteral("the diagram document is refused: ") + fault;
        return false;
    }
    // From here on nothing is refused: the keys were found unique while `read` was filled, so the
    // results of the adds need no check. Boxes go in before the edges that name them.
    diagram.Clear();
    diagram.Settings() = read.Settings();
    for (Box& box : read.Boxes()) diagram.AddBox(std::move(box));
    for (const Edge& edge : read.Edges()) diagram.AddEdge(edge);
    return true;
}

bool LoadDiagramDocument(const QString& path, Diagram& diagram, QString& error) {
    const QByteArray bytes = ReadWorkspaceFile(QFileInfo(path).path(), path, std::size_t(kMaxDocumentBytes), &error);
    // Failure is told by `error` and not by the bytes, since an empty file has none either.
    if (!error.isEmpty()) return false;
    if (!ReadDiagramDocument(bytes, diagram, error)) {
        error = path + QStringLiteral(": ") + error;
        return false;
    }
    return true;
}

}  // namespace diagram
