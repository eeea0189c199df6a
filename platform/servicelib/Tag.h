#pragma once
// Tag: a read-only view of one element of an XML configuration document.
//
// A Tag is a cheap handle that shares its document; any element reached from
// it stays valid as long as some Tag of the document lives. Asking for what is
// not there (a missing file, child or attribute) gives an empty Tag or text,
// never a failure, so look-ups chain: Legacy["VAZ"][dialect]["Embedments"].
#include "baselib/String.h"
#include "servicelib/Export.h"

#include <memory>
#include <string>
#include <vector>

struct TagDocument;
struct TagElement;

struct TagAttribute {
    String Name;
    String Value;
};

class SERVICELIB_API Tag {
public:
    constexpr Tag() noexcept = default;

    // Replaces this tag by the root element of the document in the file (or
    // in the text). A missing, unreadable or malformed document leaves the tag
    // empty and returns false (the reason into `why` when given).
    bool Load(const String& path, std::string* why = nullptr);
    bool LoadFromString(const String& xml);

    bool IsEmpty() const { return element_ == nullptr; }
    explicit operator bool() const { return !IsEmpty(); }

    String Name() const;

    // The first child element of that name; an empty tag when there is none.
    Tag operator[](const String& name) const;
    Tag Child(const String& name) const { return (*this)[name]; }
    // The child elements in document order, whatever their names.
    std::vector<Tag> Children() const;

    bool HasAttr(const String& name) const;
    String Attr(const String& name) const;   // empty when absent
    std::vector<TagAttribute> Attributes() const;

    // All text inside the element, in document order, as written.
    String Text() const;
    // A configuration key: the attribute of that name when present, else the
    // text of the child element of that name; empty when neither exists.
    String Value(const String& key) const;

private:
    Tag(std::shared_ptr<const TagDocument> document, const TagElement* element)
        : document_(std::move(document)), element_(element) {}
    bool Adopt(std::shared_ptr<TagDocument> document, bool parsed);

    std::shared_ptr<const TagDocument> document_;
    const TagElement* element_ = nullptr;
};

// The legacy configuration of the language libraries; empty until loaded
// (from the base configuration's legacy configuration file name).
SERVICELIB_API extern Tag Legacy;

// Loads Legacy from the base configuration's legacy configuration file name
// (the shipped data/legacy.xml when none is configured) unless it is loaded
// already; true when Legacy holds a document.
SERVICELIB_API bool LoadLegacy();
