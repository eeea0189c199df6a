#pragma once
// The loop over open text: every token of an input goes to the output,
// except %-statements, which the statement interpreter runs, and the names
// of active preprocessor variables, which their values replace. The
// consumer's requests (include a member, preprocess a text) are served here.
#include "DIDAzivo/MacroLexer.h"
#include "DIDAzivo/MacroOutput.h"
#include "DIDAzivo/Export.h"

#include <functional>
#include <optional>
#include <vector>

// Reads the whole input of `lexer` into `out`: %-statements run, active
// preprocessor variables are replaced.
DIDAZIVO_API void ScanOpenText(MacroLexer& lexer, MacroOutput& out);
// Reads the input of `lexer` up to its end with the pending target given: the
// body of a %DO group, which its %END leaves by a thrown GroupRepeat. A
// backward %GOTO to a label of the same input inside the group resumes there.
DIDAZIVO_API void ScanMacroBlock(MacroLexer& lexer, MacroOutput& out, std::vector<lex>& pending);
// Puts the lexer back where the saved copy of it stands.
DIDAZIVO_API void ResumeLexerAt(MacroLexer& lexer, const MacroLexer& saved);
// Includes the members of a %INCLUDE statement (at `percent`) in turn. A
// forward %GOTO that a member leaves searching is left in `pending` (the
// includer's search goes on after the statement) and ends the list.
DIDAZIVO_API void IncludeMembers(MacroLexer& lexer, MacroOutput& out, const std::vector<lex>& members,
                                 const Pos& percent, std::vector<lex>& pending);
// Looks a member up over the include directories and extensions and hands
// the first one that opens to `read`; a member already open (5979) or none
// found (5631) is reported and false returned.
DIDAZIVO_API bool SearchIncludeMember(const lex& name, const std::function<void(MacroLexer&, const String&)>& read);
// A text with its names replaced (mode 0 RESCAN, 1 SCAN), collected as text.
DIDAZIVO_API String RescanMacroText(const String& text, const Pos& start, const Pos& stop, MacroLexer& parent,
                                    int mode);

// The path, relative to the project folder, of the member `name + extension`
// in the include directory `dir`: the exact name first, then the one file of
// that folder whose name matches ignoring case. A name that would leave the
// directory (absolute, "..") finds nothing. Where only something that is no
// regular file (a FIFO, a folder, a device) stands under the name, its path
// goes into `refused` when that is given and still empty.
std::optional<String> FindIncludeFile(const String& dir, const String& name, const String& extension,
                                      String* refused = nullptr);
// Where an include directory lies: members are read only from one inside the
// project folder (by real path); `realFolder`, when given, receives its real path then.
enum class IncludeFolder { Inside, OutsideProject, Missing };
IncludeFolder PlaceOfIncludeFolder(const String& dir, std::string* realFolder = nullptr);
