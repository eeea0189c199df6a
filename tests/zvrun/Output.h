#pragma once
// What PUT statements write: lines of list- and edit-directed items.
#include <string>

namespace zvrun {

class Output {
public:
    // A list item: one blank in front of it unless the line is empty.
    void ListItem(const std::string& text);
    // Edit-directed text as it stands.
    void Text(const std::string& text) { line_ += text; }
    // SKIP(n): n line ends (SKIP(0) goes back to the line's start, kept as is).
    void Skip(long count);
    // COLUMN(n): to column n, a new line first when the line is past it.
    void Column(long column);
    // The whole output, the last line ended.
    std::string Finish();

private:
    std::string done_;
    std::string line_;
};

}  // namespace zvrun
