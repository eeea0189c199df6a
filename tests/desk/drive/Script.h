#pragma once
// A scenario of user actions, one a line ('#' starts a comment); words are
// split as a command line is (double quotes keep blanks). $WORK and $SAMPLES
// stand for the work folder and the samples folder.
//
//   start [WORKSPACE.zvp]        start the workbench (as `zivodesk [ARG]`; a start
//                                that fails shows its box and ends, as there)
//   close                        close the main window (ends the program)
//   dialog TITLE [text PART] [buttons A,B] [type NAME VALUE] [check NAME on|off]
//          [choose NAME[=ITEM]] [key K] [show] [shot FILE.png] ANSWER
//                                expect the next dialog and answer it; ANSWER is
//                                press BUTTON | close | files PATH... [filter N] |
//                                folder PATH | input TEXT; `show` prints the form
//                                as the actions before it left it (buttons that
//                                cannot be pressed marked "(off)")
//   action ID                    trigger a command (menu item name, toolbar key,
//                                method id)
//   select PATH | expand PATH | double-click PATH
//                                a tree path, parts separated by " > "
//   drop PATH...                 drop files or folders on the repository browser
//   project ENTRY                choose an entry of the project combo ("(none)":
//                                the whole workspace)
//   wait method | wait MS        wait for the running method, or some time
//   wait verified N              wait until the running verify has reported N sources
//   kill                         end the workbench at once by SIGKILL (its runs end
//                                with it); the scenario goes on in a new process
//                                from the next line (zvdesk-drive --resume)
//   object TYPE NAME             a repository object known without a source (as an
//                                analysis makes one), in the current project
//   throw TEXT                   an event handler of the window throws
//                                std::runtime_error(TEXT), as a faulty command would
//   integrity                    the workspace repository's integrity and foreign
//                                key checks ("integrity: ok")
//   window TITLE [type NAME TEXT] [check NAME on|off] [choose NAME] [press NAME]
//          [shot FILE.png]...    act on a visible modeless window (Find and Replace)
//   dump [caption menus tree list info log status dialogs files projects windows toolband
//         editor errors selection colours text recent]...
//                                windows: the tool windows (active one marked);
//                                editor: the active window's caret, modified flag
//                                and marked lines; errors: its error list;
//                                selection: its selected text; text: its lines; colours: its
//                                text classes' colours and font; recent: File > Recent Sources
//   type TEXT                    type into the focused widget of the active tool window
//   key KEYS                     press keys there ("Ctrl+Home", "Return", "Ctrl+Z")
//   row VIEW N                   double-click row N (from 1) of the view VIEW of
//                                the active tool window ("ErrorListView")
//   cat FILE                     the lines of a file of the workspace folder
//   write FILE LINE...           writes the lines into a file (of the workspace
//                                folder while one is open), as another program
//                                would
//   menu PATH | header CAPTION | rows FIRST LAST | delete TYPE NAME | viewer QUERY
//                                menus by caption and the query viewer's grid
//   diagram | boxes KEY;... | tool ACTION | batch ENTITY SCOPE DEST
//                                the diagram views (DiagramDrive.h)
//   decisions [type|select|check|uncheck|command|shot ...]
//                                the decision editor (DecisionDrive.h)
//                                (ViewerDrive.h); `dump grid` shows the grid
//   popup VIEW right|click|KEYS [shot FILE.png] [choose ITEM[ > SUB]]
//                                a pop-up menu opened on a widget: its items, then
//                                the item chosen or Escape (PopupDrive.h)
//   screenshot [FILE.png]        the main window as a PNG
//   query [WORD...]              `zvanalyze query` on the open workspace (with words,
//                                the lines holding one of them)
#include <QString>
#include <QStringList>

#include <vector>

struct ScriptLine {
    int number = 0;
    QString text;        // as written
    QStringList words;   // split, with $WORK and $SAMPLES replaced
};

// False with `error` ("LINE: why") when the file cannot be read or a line
// starts with an unknown command.
bool ReadScript(const QString& path, const QString& work, const QString& samples, std::vector<ScriptLine>& lines,
                QString& error);
