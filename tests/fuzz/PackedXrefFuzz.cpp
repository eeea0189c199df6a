// Fuzz target: the packed cross-reference record. The input is the record's
// zstd frame; it is handed over behind the packed form's mark, as a verify
// worker hands it to the writer, and decoded both ways the writer and the
// readers take it: into its lists, and walked for its shape. Whatever the
// frame's header claims, it may unpack only to what the frame can hold, and
// when both ways take it they count the same rows.
#include "repository/Records.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The hand-over line of a stored form, its shape claimed not canonical so
// that it is walked whole.
std::string HandOver(const std::string& stored) {
    return "xrecords\t0\t0\t" + std::to_string(stored.size()) + '\n' + stored + '\n';
}

std::size_t Rows(const XrefRecords& xref) {
    const bool module = !xref.moduleKind.empty() || !xref.moduleName.empty();
    return xref.entities.size() + xref.attributes.size() + xref.relations.size() + xref.files.size() + (module ? 1 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = HandOver("ZXZ" + std::string(reinterpret_cast<const char*>(data), size));
    ProgramRecords lists, stored;
    std::string error;
    const bool decoded = DecodeRecords(text, lists, error, XrefForm::Records);
    const bool walked = DecodeRecords(text, stored, error, XrefForm::Stored);
    if (decoded && walked && (!stored.storedXrefShape || stored.storedXrefShape->rows != Rows(lists.xref)))
        std::abort();
    return 0;
}
