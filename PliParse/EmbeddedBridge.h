#pragma once
// The bridge to the embedded-language modules (EXEC SQL, EXEC CICS, ...).
//
// Towards a module: ParseEmbedded finds the module of a language word through
// the legacy configuration's Embedments and the in-process GetProc registry
// (nothing is ever loaded by a configured name), runs its Init once per
// process and its Entry over the statement text on the EXEC fiber;
// PostProcessEmbedded lets the module see the finished EXEC node.
// Back from a module: GetPLIHost and GetPLIHostNode answer its questions
// (installed in the services library's hooks on every parse).
#include "PliParse/Export.h"
#include "VAZ/Common/Lex.h"
#include "baselib/Embedded.h"
#include "servicelib/Hooks.h"

class CNode;

// The statement's nodes (a CSequence) or null: no module configured for the
// language (silently), or its Entry missing (5821 at `position`).
PLIPARSE_API CNode* ParseEmbedded(const Pos& position, const String& text, const String& language);
// True when the configuration names a module and entry for `language` but
// the entry is not registered (its statements raise 5821).
PLIPARSE_API bool EmbeddedParserMissing(const String& language);
// The module's post-processing of an EXEC node: for SQL its result, for the
// other languages a new sequence holding the node.
PLIPARSE_API CNode* PostProcessEmbedded(const String& language, CNode* node);

// Leftinmargin - 2: how far modules move positions on continuation lines
// (their nodes) and everywhere (host positions); read on every call.
PLIPARSE_API int EmbeddedMarginShift();

// Installs GetPLIHost and GetPLIHostNode into the services library's hooks
// and makes sure the in-process modules (SQL, CICS) are registered.
PLIPARSE_API void InstallEmbeddedHostHooks();

extern "C" {
PLIPARSE_API Tag GetPLIHost();
}
PLIPARSE_API void GetPLIHostNode(NodeRef* ref, HostStrings* strings, HostNodeType kind, const FileCoordinate& from,
                                 const FileCoordinate& to, bool unused);
