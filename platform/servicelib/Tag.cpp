/*
 * Reads XML configuration through pugixml. Both loaders parse into a fresh document and pass it to
 * a common step that either takes it over or empties the tag. A look-up pairs a raw element
 * pointer with a share of the document that owns it.
 */
#include "servicelib/Tag.h"

#include "baselib/Configuration.h"
#include "baselib/DataPath.h"
#include "servicelib/XmlSupport.h"

struct TagDocument {
    pugi::xml_document xml;
};

namespace {

// A Tag's element is the pugixml node, carried through an opaque type.
pugi::xml_node Node(const TagElement* element) {
    // A null element becomes pugixml's null node, whose look-ups give empty results; that is why
    // the readers below need no check of their own.
    return pugi::xml_node(reinterpret_cast<pugi::xml_node_struct*>(const_cast<TagElement*>(element)));
}

const TagElement* Element(const pugi::xml_node& node) {
    return reinterpret_cast<const TagElement*>(node.internal_object());
}

}  // namespace

// The constexpr constructor initialises this before any dynamic initialiser runs, so start-up code
// elsewhere finds an empty tag.
Tag Legacy;

bool Tag::Load(const String& path, std::string* why) {
    auto document = std::make_shared<TagDocument>();
    const bool parsed = xmlsupport::LoadFile(document->xml, path, why);
    return Adopt(std::move(document), parsed);
}

bool Tag::LoadFromString(const String& xml) {
    auto document = std::make_shared<TagDocument>();
    const bool parsed = xmlsupport::LoadText(document->xml, xml);
    return Adopt(std::move(document), parsed);
}

bool Tag::Adopt(std::shared_ptr<TagDocument> document, bool parsed) {
    if (!parsed) {
        *this = Tag();
        return false;
    }
    // The element is taken first because moving the document leaves the parameter null. The parsed
    // tree keeps its heap address, so the pointer stays good.
    element_ = Element(document->xml.document_element());
    document_ = std::move(document);
    return true;
}

String Tag::Name() const { return String(Node(element_).name()); }

Tag Tag::operator[](const String& name) const {
    if (IsEmpty())
        return Tag();
    pugi::xml_node child = Node(element_).child(name.ToConstChar().c_str());
    return child ? Tag(document_, Element(child)) : Tag();
}

std::vector<Tag> Tag::Children() const {
    std::vector<Tag> children;
    for (pugi::xml_node child = xmlsupport::FirstChildElement(Node(element_)); child;
         child = xmlsupport::NextSiblingElement(child))
        children.push_back(Tag(document_, Element(child)));
    return children;
}

bool Tag::HasAttr(const String& name) const {
    return bool(Node(element_).attribute(name.ToConstChar().c_str()));
}

String Tag::Attr(const String& name) const {
    return String(Node(element_).attribute(name.ToConstChar().c_str()).value());
}

std::vector<TagAttribute> Tag::Attributes() const {
    std::vector<TagAttribute> attributes;
    for (pugi::xml_attribute attr : Node(element_).attributes())
        attributes.push_back({String(attr.name()), String(attr.value())});
    return attributes;
}

String Tag::Text() const { return String(xmlsupport::DescendantText(Node(element_))); }

String Tag::Value(const String& key) const {
    const std::string utf8 = key.ToConstChar();
    const pugi::xml_node node = Node(element_);
    // Presence decides, not content: for <a k=""><k>5</k></a> the key "k" gives the empty
    // attribute, not "5".
    if (pugi::xml_attribute attr = node.attribute(utf8.c_str()))
        return String(attr.value());
    return String(xmlsupport::DescendantText(node.child(utf8.c_str())));
}

bool LoadLegacy() {
    // A failed load leaves the tag empty, so the next call tries again; before the base
    // configuration exists nothing is loaded.
    if (Legacy.IsEmpty() && cfg) {
        // Without a configured document the shipped default is in force.
        const String& configured = cfg->GetLegacyFileName();
        Legacy.Load(configured.isEmpty() ? String(DataFilePath("legacy.xml")) : configured);
    }
    return !Legacy.IsEmpty();
}
