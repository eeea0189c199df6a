#pragma once
// Trace hooks of the generators. Every whole generator (text and header)
// hands "Begin Node " + its class name + "\n" to TraceGenHeader before it
// runs and "End   Node " + the name + "\n" after; every text a generator
// writes with Out(String) goes to TraceGenText first. The traces never reach
// the output. With no tracer installed (the default) the hooks do nothing and
// the frame does not even build the strings.
#include "VAZ/Common/Export.h"
#include "baselib/String.h"

class CNode;

class VAZ_API GenTracer {
public:
    virtual ~GenTracer() = default;
    virtual void Header(const String& text) = 0;  // "Begin Node ..." and "End   Node ..."
    virtual void Text(const String& text) = 0;    // a text about to be written
};

// Installs the tracer of the following passes (null: none); the caller keeps
// it alive while it is installed.
VAZ_API void SetGenTracer(GenTracer* tracer);
VAZ_API bool GenTraceOn();

VAZ_API void TraceGenHeader(String text);
VAZ_API void TraceGenText(const String& text);

// Traces one whole generator of a node: "Begin Node" now, "End   Node" when
// it goes out of scope.
class VAZ_API GenTraceScope {
public:
    explicit GenTraceScope(const CNode& node);
    ~GenTraceScope();
    GenTraceScope(const GenTraceScope&) = delete;
    GenTraceScope& operator=(const GenTraceScope&) = delete;

private:
    const CNode* node_;  // null when no tracer was installed at the start
};
