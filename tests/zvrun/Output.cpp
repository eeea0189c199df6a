// The lines PUT statements write.
#include "zvrun/Output.h"

namespace zvrun {

void Output::ListItem(const std::string& text) {
    if (!line_.empty()) line_ += ' ';
    line_ += text;
}

void Output::Skip(long count) {
    for (long k = 0; k < count; ++k) {
        done_ += line_ + "\n";
        line_.clear();
    }
}

void Output::Column(long column) {
    // COLUMN(5) makes `at` 4: a line of 6 characters is ended first, one of 2 gets two blanks, and
    // one of exactly 4 stays as it is.
    const std::size_t at = column > 0 ? std::size_t(column - 1) : 0;
    if (line_.size() > at) Skip(1);
    line_.resize(at, ' ');
}

std::string Output::Finish() {
    if (!line_.empty()) Skip(1);
    return done_;
}

}  // namespace zvrun
