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

class FrontEnd;

// A shipped table and why it could not be read (empty when it was).
// `justRead` is true for the one call that read it.
struct ShippedTable {
    const StringTable& texts;
    const std::string& loadError;
    bool justRead;
};

// Shipped tables are read once per process, by NAME: the first call reads
// "strings/NAME" of `dataFolder`; a missing or malformed table gives empty
// texts.
WORKSPACE_API ShippedTable ShippedStrings(const std::string& dataFolder, const std::string& name);

// The shipped table NAME, read from the data folder when it was not read yet.
WORKSPACE_API const StringTable& ShippedStringTable(const std::string& name);

// The shipped table NAME, read from the front end's data folder when it was
// not read yet; a table that cannot be read is said once in the activity log
// under `logOperation`.
WORKSPACE_API const StringTable& ShippedStringTable(FrontEnd& frontEnd, const std::string& name,
                                                    const std::string& logOperation);

// "%1".."%9" of `text` replaced by the values in order; a placeholder
// without a value stays as written.
WORKSPACE_API std::string FillPlaceholders(const std::string& text, const std::vector<std::string>& values);
