// Fuzz target: the diagram view's documents. The first byte chooses the
// reader (even: a diagram document, odd: a scope document), the rest is the
// document. A document is read or refused with a message, never half read.
#include "controls/diagramview/core/DiagramDocument.h"
#include "controls/diagramview/core/Scopes.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QString error;
    if (data[0] % 2 == 0) {
        diagram::Diagram read;
        if (!diagram::ReadDiagramDocument(text, read, error) && error.isEmpty()) std::abort();
        // What was read is written and read back the same way.
        if (error.isEmpty()) {
            diagram::Diagram again;
            if (!diagram::ReadDiagramDocument(diagram::WriteDiagramDocument(read), again, error)) std::abort();
        }
    } else {
        const auto scopes = diagram::ScopeDocument::Parse(text, error);
        if (!scopes && error.isEmpty()) std::abort();
    }
    return 0;
}
