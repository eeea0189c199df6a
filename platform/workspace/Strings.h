#pragma once
// A string table shipped as text: one "ID<TAB>text" a line, '#' comments;
// "\n" and "\r" in a text stand for the line-end characters. Placeholders
// %1 ... %9 are filled in order.
#include "workspace/Export.h"

#include <map>
#include <string>
#include <vector>

class WORKSPACE_API StringTable {
public:
    bool Load(const std::string& path, std::string& error);
    bool Parse(const std::string& text, std::string& error);
    // The text of `id`; empty when the table has none.
    std::string Text(int id) const;
    std::string Fill(int id, const std::vector<std::string>& values) const;
    std::size_t Size() const { return texts_.size(); }

private:
    std::map<int, std::string> texts_;
};

// The shipped table "strings/NAME" of the data folder, read once per
// process; a missing or malformed table gives empty texts.
WORKSPACE_API const StringTable& ShippedStringTable(const std::string& name);

// "%1".."%9" of `text` replaced by the values in order; a placeholder
// without a value stays as written.
WORKSPACE_API std::string FillPlaceholders(const std::string& text, const std::vector<std::string>& values);
