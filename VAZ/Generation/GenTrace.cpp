/*
 * Passes generator events to one process-wide tracer, with a scope object pairing the begin and
 * end lines of a node.
 */
#include "VAZ/Generation/GenTrace.h"

#include "baselib/Node.h"

namespace {

GenTracer* gTracer = nullptr;

String NodeLine(const char16_t* what, const CNode& node) {
    String line(what);
    line += String(node.Name());
    line += u'\n';
    return line;
}

}  // namespace

void SetGenTracer(GenTracer* tracer) { gTracer = tracer; }
bool GenTraceOn() { return gTracer != nullptr; }

void TraceGenHeader(String text) {
    if (gTracer) gTracer->Header(text);
}

void TraceGenText(const String& text) {
    if (gTracer) gTracer->Text(text);
}

// The tracer is tested once here, so a tracer installed midway gets no end line without its begin.
GenTraceScope::GenTraceScope(const CNode& node) : node_(gTracer ? &node : nullptr) {
    if (node_) TraceGenHeader(NodeLine(u"Begin Node ", *node_));
}

GenTraceScope::~GenTraceScope() {
    if (node_) TraceGenHeader(NodeLine(u"End   Node ", *node_));
}
