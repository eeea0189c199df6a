#include "servicelib/XmlSupport.h"

#include "baselib/ConfinedFiles.h"

#include <cstdio>
#include <vector>

namespace xmlsupport {

namespace {

// Characters that a reader would change or reject are written as character
// references: line ends (normalised by readers), tabs and line ends inside
// attributes (turned into blanks by readers) and the other control codes,
// which include the shift-out and shift-in of double-byte text.
void AppendEscaped(std::string& out, const char* text, bool attribute) {
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"':
            out += attribute ? "&quot;" : "\"";
            continue;
        case '\n':
            out += attribute ? "&#10;" : "\n";
            continue;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            char reference[8];
            std::snprintf(reference, sizeof reference, "&#%u;", unsigned(c));
            out += reference;
        } else {
            out += char(c);
        }
    }
}

bool HasTextChild(const pugi::xml_node& element) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (IsText(child))
            return true;
    return false;
}

// Writes a tree without recursion, so that a deep document loaded from
// outside cannot exhaust the stack. An element is laid out (children on their
// own indented lines) only when indenting and when neither it nor an
// enclosing element holds text, so no text ever gains or loses whitespace.
class Writer {
public:
    Writer(std::string& out, bool indent) : out_(out), indent_(indent) {}

    void Write(const pugi::xml_node& root) {
        pugi::xml_node node = root;
        for (;;) {
            if (Open(node)) {
                node = node.first_child();
                continue;
            }
            for (;;) {
                if (node == root)
                    return;
                if (pugi::xml_node next = node.next_sibling()) {
                    node = next;
                    break;
                }
                node = node.parent();
                Close(node);
            }
        }
    }

private:
    bool ParentLaidOut() const { return !laidOut_.empty() && laidOut_.back(); }

    void NewLine() {
        out_ += '\n';
        out_.append(2 * laidOut_.size(), ' ');
    }

    // Writes the start of a node; true when its children follow.
    bool Open(const pugi::xml_node& node) {
        if (IsText(node)) {
            AppendEscaped(out_, node.value(), false);
            return false;
        }
        if (node.type() != pugi::node_element)
            return false;
        if (ParentLaidOut())
            NewLine();
        out_ += '<';
        out_ += node.name();
        for (pugi::xml_attribute attr = node.first_attribute(); attr; attr = attr.next_attribute()) {
            out_ += ' ';
            out_ += attr.name();
            out_ += "=\"";
            AppendEscaped(out_, attr.value(), true);
            out_ += '"';
        }
        if (!node.first_child()) {
            out_ += "/>";
            return false;
        }
        out_ += '>';
        laidOut_.push_back(indent_ && (laidOut_.empty() || laidOut_.back()) && !HasTextChild(node));
        return true;
    }

    void Close(const pugi::xml_node& element) {
        const bool laidOut = laidOut_.back();
        laidOut_.pop_back();
        if (laidOut)
            NewLine();
        out_ += "</";
        out_ += element.name();
        out_ += '>';
    }

    std::string& out_;
    bool indent_;
    std::vector<bool> laidOut_;   // per open element
};

bool Parsed(pugi::xml_document& document, const pugi::xml_parse_result& result) {
    if (result && document.document_element())
        return true;
    document.reset();
    return false;
}

}  // namespace

std::string DescendantText(const pugi::xml_node& element) {
    std::string text;
    pugi::xml_node node = element.first_child();
    while (node) {
        if (IsText(node))
            text += node.value();
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            continue;
        }
        while (node != element && !node.next_sibling())
            node = node.parent();
        if (node == element)
            break;
        node = node.next_sibling();
    }
    return text;
}

bool LoadFile(pugi::xml_document& document, const String& path, std::string* why) {
    std::string bytes;
    const InputResult read = ReadConfinedFile({}, path.ToConstChar(), kMaxXmlFileBytes, bytes);
    if (read.fault != InputFault::None) {
        document.reset();
        if (why) *why = InputFaultReason(read, kMaxXmlFileBytes);
        return false;
    }
    const pugi::xml_parse_result result = document.load_buffer(bytes.data(), bytes.size(), kParseOptions);
    if (Parsed(document, result)) return true;
    if (why) *why = std::string("it is no XML document (") + (result ? "no root element" : result.description()) + ")";
    return false;
}

bool LoadText(pugi::xml_document& document, const String& xml) {
    const std::string utf8 = xml.ToConstChar();
    return Parsed(document, document.load_buffer(utf8.data(), utf8.size(), kParseOptions, pugi::encoding_utf8));
}

std::string Serialize(const pugi::xml_document& document, bool indent) {
    std::string out = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    if (pugi::xml_node root = document.document_element()) {
        if (indent)
            out += '\n';
        Writer(out, indent).Write(root);
    }
    out += '\n';
    return out;
}

}  // namespace xmlsupport
