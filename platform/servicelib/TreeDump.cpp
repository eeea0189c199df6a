#include "servicelib/TreeDump.h"

#include "baselib/ConfinedFiles.h"
#include "baselib/Configuration.h"
#include "baselib/Node.h"

#include <ostream>
#include <streambuf>

namespace {

// The node dump written straight into its output file: the dump of a large
// program is about 100 MB, which a text built in memory first held twice.
class OutputFileBuffer final : public std::streambuf {
public:
    explicit OutputFileBuffer(OutputFile& file) : file_(file) {}

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        file_.Write(text, std::size_t(count));
        return count;
    }
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        const char c = traits_type::to_char_type(ch);
        file_.Write(&c, 1);
        return ch;
    }

private:
    OutputFile& file_;
};

}  // namespace

bool DumpTree(const String& name, const CNode* node) {
    OutputFile out;
    if (!out.Open(cfg->GetProjectPath().ToConstChar(), name, true)) return false;
    if (node) {
        OutputFileBuffer buffer(out);
        std::ostream text(&buffer);
        CNode::DumpTree(text, node);
    }
    return out.Commit();
}
