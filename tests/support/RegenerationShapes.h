#pragma once
// Program shapes that the layout- and macro-keeping writers once wrote anew,
// lost or cut: the writer tests give each back byte for byte, and the
// meaning oracle checks every writer's output of each.

namespace regeneration_shapes {

struct Shape {
    const char* name;
    const char* text;  // ends with a line end
    const char* setting;
    // The text of MEM.pli beside the program; the layout-keeping writer
    // writes members in place, so only the macro-keeping one writes it back.
    const char* member = nullptr;
    // The text of MEM2.pli, a second member.
    const char* second = nullptr;
};

inline const char* const kWideProcess =
    "*PROCESS MARGINS(1,250);\n"
    " W: PROC OPTIONS(MAIN);\n"
    "   DCL LONGNAME_ONE FIXED BIN(31), LONGNAME_TWO CHAR(20) INIT('ABCDEFGHIJ'), LL3 FLOAT, LL4 FLOAT;\n"
    "/* yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy */\n"
    "   LONGNAME_ONE = 1;\n"
    "   /* xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx */\n"
    " END W;\n";

// Compound statements whose own parts name builtins and entries without
// arguments, an ENDFILE whose file is implied, procedure headers with
// options, RETURNS and a comment, a PUT of several EDIT pairs (the parser
// makes a group of it; also in THEN, ELSE, WHEN and OTHERWISE), carriage-control characters, listing statements
// whose ";" stands on the next line, blank lines holding blanks, and lines
// wider than the default margin.
const Shape kShapes[] = {
    {"COMPOUND",
     " SHAPES: PROC OPTIONS(MAIN);\n"
     "   DCL X FIXED BIN(31);\n"
     "   DCL C CHAR(10);\n"
     "   dcl sub entry;\n"
     "   dcl subf entry returns(fixed bin(31));\n"
     "   IF ONCODE = 3 THEN X = 1;\n"
     "   if subf = 2 then x = 2;\n"
     "   DO X = 1 TO LENGTH(C); END;\n"
     "   do while(subf > 0); end;\n"
     "   SELECT(ONCODE); WHEN(1) X = 1; OTHERWISE; END;\n"
     "   ON ENDFILE X = 1;\n"
     "   ON ERROR call sub;\n"
     "   IF X > 0 THEN PUT SKIP LIST(X);\n"
     " ASMP: PROC(S) OPTIONS(ASM,INTER) RETURNS(FIXED BIN);\n"
     "   DCL S CHAR(*) VAR;\n"
     "   RETURN(1);\n"
     " END ASMP;\n"
     " INNER: proc(s, t) returns(char(10) var);\n"
     "   dcl s char(*) var, t entry(char(*) var);\n"
     "   return(s);\n"
     " end;\n"
     " END SHAPES;\n",
     nullptr},
    {"HEADER",
     " SCANNER: /* PDS SCAN ROUTINE */ PROC OPTIONS(MAIN) REORDER;\n"
     "   DCL X FIXED BIN(31);\n"
     "   PUT SKIP EDIT ('A') (A) ('B') (A);\n"
     "   X = 1;\n"
     "   IF X = 1 THEN PUT SKIP EDIT ('C') (A) ('D') (A);\n"
     "   ELSE PUT EDIT ('E') (A) ('F') (A) SKIP(2);\n"
     "   SELECT(X);\n"
     "     WHEN(2) PUT PAGE EDIT ('G') (A) (X) (F(3));\n"
     "     OTHERWISE PUT LINE(3) EDIT ('H') (A) ('I') (A);\n"
     "   END;\n"
     "  \n"
     " end SCANNER;\n",
     nullptr},
    {"LISTING",
     "1PICK: PROCEDURE OPTIONS(MAIN);\n"
     "   DCL X FIXED BIN(31);\n"
     "0  IF X > 0 THEN X = 1;\n"
     "   %PAGE\n"
     "   ;\n"
     "   X = 2;\n"
     "   %NOPRINT\n"
     "     ;\n"
     "   X = 3;\n"
     " END PICK;\n",
     nullptr},
    // OPEN and CLOSE of one file with options in any order, and DO
    // specifications with BY in front of TO.
    {"OPTIONORDER",
     " OO: PROC OPTIONS(MAIN);\n"
     "   DCL (REG, OUT) FILE RECORD, I FIXED BIN(31), X FLOAT;\n"
     "   OPEN FILE(REG) SEQUENTIAL OUTPUT;\n"
     "   CLOSE FILE(REG);\n"
     "   OPEN FILE(OUT) TITLE('REPORT') PAGESIZE(10);\n"
     "   OPEN FILE(REG) DIRECT UPDATE, FILE(OUT) INPUT;\n"
     "   DO I = 1 TO 3, 20 BY 5 TO 30;\n"
     "   END;\n"
     "   DO X = 1E0 BY 0.5E0 TO 2E0;\n"
     "   END;\n"
     " END OO;\n",
     nullptr},
    // One END closing the groups inside the one it names, and a procedure's
    // END closing a group left open.
    {"CLOSURE",
     " CL: PROC OPTIONS(MAIN);\n"
     "   DCL (I, J, N) FIXED BIN(31);\n"
     "   N = 0;\n"
     "   A: DO I = 1 TO 2;\n"
     "     DO J = 1 TO 2;\n"
     "       N = N + 1;\n"
     "   END A;\n"
     "   CALL INNER;\n"
     " INNER: PROC;\n"
     "   DO I = 1 TO 2;\n"
     "     N = N + I;\n"
     " END INNER;\n"
     " END CL;\n",
     nullptr},
    {"WIDE",
     " WIDE: PROC OPTIONS(MAIN);\n"
     "   DCL X FIXED BIN(31);  DCL F ENTRY RETURNS(FIXED BIN(31));  DCL Y FIXED BIN(31);   DCL Z FIXED "
     "BIN(31); /* a long comment that runs far to the right of the usual margin */ X = 1;\n"
     "   X = 1; Y = 2; Z = 3; X = Y + Z; Y = X + Z; Z = X + Y; X = 1; Y = 2; Z = 3; X = Y + Z; Y = X + Z;\n"
     " END WIDE;\n",
     "Rightinmargin=8191"},
    // Parts of IF, WHEN, DO WHILE and TO copied with the parentheses inside
    // them and their constants' base letters (they lost both: `(N + 1) * 2`
    // came back as `N + 1 * 2`).
    {"MEANING",
     " P: PROC OPTIONS(MAIN);\n"
     "   DCL (N, I, ROWS, OCT) FIXED BIN(31);\n"
     "   IF (N + 1) * 2 > 0 THEN N = 0;\n"
     "   IF N > 10B THEN N = 1;\n"
     "   SELECT;\n"
     "     WHEN ((N - 1) * 2 > 0) N = 2;\n"
     "     OTHERWISE;\n"
     "   END;\n"
     "   DO WHILE ((N - 1) * 2 < 0);\n"
     "   END;\n"
     "   DO I = 81 TO (ROWS - 4) * 80 BY 80;\n"
     "   END;\n"
     "   if oct = 1000b then n = 3;\n"
     "   IF N = 'FF'X /* c */ THEN N = 4;\n"
     " END P;\n",
     nullptr},
    // A label and a comment with carriage control in front of an IF whose
    // line is full to column 72, written whole and written by its generator
    // (the THEN group): the label keeps its place, the sequence area its
    // columns.
    {"CARRIAGE",
     " P: PROC OPTIONS(MAIN);                                                 00010000\n"
     "   DCL (A, B) FIXED BIN(31);                                            00020000\n"
     "-LABEL3: /* X */                                                        00030000\n"
     "   IF A = 1 | A = 2 THEN /* a comment that fills the line */   B = 7890100040000\n"
     "     ; ELSE B = 1;                                                      00050000\n"
     " END P;                                                                 00060000\n",
     nullptr},
    {"CARRIAGEGROUP",
     " P: PROC OPTIONS(MAIN);                                                 00010000\n"
     "   DCL (A, B) FIXED BIN(31);                                            00020000\n"
     "-LABEL3: /* X */                                                        00030000\n"
     "   IF A = 1 | A = 2 THEN /* a comment that fills the line */   B = 7890100040000\n"
     "     ; ELSE DO; B = 1; END;                                             00050000\n"
     " END P;                                                                 00060000\n",
     nullptr},
    // Declarations and statements the analysis completes (iSUB defining,
    // default precision, the file of ENDFILE, iteration factors) are no
    // change: copied as written.
    {"DECLARATIONS",
     " P: PROC OPTIONS(MAIN);\n"
     "   DCL S CHAR(8) INIT((8)(1)' ');\n"
     "   DCL E ENTRY(CHAR(*) VARYING);\n"
     "   DCL A ENTRY OPTIONS(ASM,INTER);\n"
     "   DCL T CHAR(4), PT PTR INIT((ADDR(T)));\n"
     "   DCL B CHAR(4), D CHAR(4) DEF B;\n"
     "   DCL MM(4,4) FIXED BIN(15), DG(4) FIXED BIN(15) DEFINED MM(1SUB,1SUB);\n"
     "   dcl f entry(fixed bin);\n"
     "   DCL G FILE;\n"
     " L1: on endfile(G);\n"
     " lab: n = 1;\n"
     "   DCL N FIXED BIN(31);\n"
     " END P;\n",
     nullptr},
    // Labels of groups as written, on their own lines, before a comment.
    {"LABELS",
     " p: proc options(main);\n"
     "   dcl (i, n) fixed bin(31);\n"
     " lab:\n"
     "   do i = 1 to 2;\n"
     "     n = i;\n"
     "   end lab;\n"
     " sel:  /* choose */\n"
     "   select (n);\n"
     "     when (1) n = 2;\n"
     "     otherwise;\n"
     "   end;\n"
     " again:\n"
     "   n = 3;\n"
     " l1: l2: if n > 0 then do; n = 1; end;\n"
     " exit:\n"
     " end p;\n",
     nullptr},
    // Keywords a statement written anew writes at its place keep the
    // source's case (`on`, `signal`).
    {"LOWERCASE",
     " low: proc options(main);\n"
     "    dcl (n, code) fixed bin(15);\n"
     "    on conversion begin;\n"
     "       n = 0;\n"
     "    end;\n"
     "    if code = 1 then         /* first kind */\n"
     "       do;\n"
     "          n = n + 1;\n"
     "       end;\n"
     "    else signal error;\n"
     " end low;\n",
     nullptr},
    // Condition names and the keywords of ON and REVERT written anew keep
    // the source's spelling.
    {"CONDITIONS",
     " p9: proc options(main);\n"
     "   dcl g file, eof bit(1) init('0'b);\n"
     "   on endfile(g) begin;\n"
     "      eof = '1'b;\n"
     "   end;\n"
     "   on conversion snap system;\n"
     "   if ^eof then do;\n"
     "      revert endfile(g);\n"
     "   end;\n"
     " end p9;\n",
     nullptr},
    // Conditions in their short forms, an ON unit's BEGIN block written
    // anew around the condition (UNDF came back UNDEFINEDFILE).
    {"SHORTCONDITIONS",
     " SC: PROC OPTIONS(MAIN);\n"
     "   DCL F FILE;\n"
     "   DCL X FIXED BIN(31);\n"
     "   ON UNDF(F) BEGIN; X = 1; END;\n"
     "   on undf ( F ) begin;\n"
     "      X = 2;\n"
     "   end;\n"
     "   ON Conv BEGIN; X = 3; END;\n"
     "   (NOFOFL, SUBRG): BEGIN; X = 4; END;\n"
     "   (STRZ): ON UFL BEGIN; X = 5; END;\n"
     "   SIGNAL UNDF(F);\n"
     " END SC;\n",
     nullptr},
    // A package's options and ORDER as written, also inside OPTIONS (one
    // order is for the text a writer writes anew).
    {"PACKAGEOPTIONS",
     " PK4: PACKAGE EXPORTS(*) OPTIONS(NOCHARGRAPHIC) ORDER;\n"
     " F1: PROC;\n"
     " END F1;\n"
     " END PK4;\n",
     nullptr},
    {"PACKAGEORDER",
     " PK5: PACKAGE EXPORTS(*) OPTIONS(REENTRANT ORDER);\n"
     " F1: PROC;\n"
     " END F1;\n"
     " END PK5;\n",
     nullptr},
    {"PACKAGEORDERONLY",
     " PK6: PACKAGE EXPORTS(*) OPTIONS(ORDER);\n"
     " F1: PROC;\n"
     " END F1;\n"
     " END PK6;\n",
     nullptr},
    // %PAGE first in the file and behind a statement on its line.
    {"PAGE",
     " %PAGE;\n"
     " P: PROC OPTIONS(MAIN);\n"
     "   DCL N FIXED BIN(31);\n"
     "   n = 1;%page;\n"
     "   return;%page;\n"
     " END P;\n",
     nullptr},
    // Listing statements on lines of their own with sequence numbers and a
    // carriage-control character.
    {"PAGESEQ",
     " SQ: PROC OPTIONS(MAIN);                                                00000010\n"
     "   DCL X FIXED BIN(31);                                                 00000020\n"
     "   %SKIP(2);                                                            00000030\n"
     "   X = 1;                                                               00000040\n"
     "0  %PAGE;                                                               00000050\n"
     "\n"
     " END SQ;                                                                00000070\n",
     nullptr},
    // An options line with a sequence number keeps it once.
    {"PROCESSSEQ",
     "*PROCESS MARGINS(2,72);                                                 00010000\n"
     " P: PROC OPTIONS(MAIN);                                                 00020000\n"
     "   DCL N FIXED BIN(31);                                                 00030000\n"
     " END P;                                                                 00040000\n",
     nullptr},
    // A label alone on the line before the last END, with sequence numbers.
    {"EXITLABEL",
     " CALC: PROC OPTIONS(MAIN);                                              00010000\n"
     "   DCL N FIXED BIN(31);                                                 00020000\n"
     "   N = 1;                                                               00030000\n"
     " EXIT:                                                                  00040000\n"
     " END CALC;                                                              00050000\n",
     nullptr},
    // Source margins 1 to 250 from the program's own options line: a
    // declaration and comment lines wider than column 72 are text, not
    // sequence areas.
    {"WIDEPROCESS", kWideProcess, nullptr},
    // Condition prefixes before PROCEDURE statements, the first after a
    // comment and from column 1, read from column 1: written anew, the
    // prefix moved and OPTIONS came out in capitals.
    {"PREFIXPROC",
     "/* c */\n"
     "(fofl, size, subrg):\n"
     "P: procedure options(main);                /* 20 October 2013 */\n"
     " (size): q: proc;\n"
     " end q;\n"
     "end P;\n",
     "Leftinmargin=1"},
    // A string constant wider than a line of the writer's margins, read
    // from column 1: continued at column 2, it gained a blank each pass.
    {"LONGSTRING",
     "P: PROC;\n"
     " DCL S CHAR(80) STATIC INIT\n"
     "   ('SAIL NO.|   HELM              |  SIGNATURE             |  ACCEPT\n"
     "PENALTY|');\n"
     " PUT SKIP LIST(S);\n"
     "END P;\n",
     "Leftinmargin=1"},
    // What the analysis completes inside simple statements (the call of a
    // CALL without arguments, builtins without arguments, ENVIRONMENT options
    // of other systems, descriptors, the standard file), lower case and
    // sequence areas: the multi-file and include-keeping writers wrote them
    // anew (`CALL E ();`, `TIME ()`, `ENV(TOTAL FB ...)`, a lone `;`,
    // capitals, sequence numbers moved to other lines).
    {"COPYROAD",
     " cr: proc options(main);                                                00010000\n"
     "   dcl (a, b) char(20) var;                                             00020000\n"
     "   dcl e entry(char(20) var);                                           00030000\n"
     "   dcl f file record output env(TOTAL,FB,RECSIZE(80));                  00040000\n"
     "   dcl p ptr, t char(8);                                                00050000\n"
     "   put skip edit(a, b)(a,a);   /* both */                               00060000\n"
     "   call e(a);                                                           00070000\n"
     "   call e2;                                                             00080000\n"
     "   t = time;                                                            00090000\n"
     "   p = null;                                                            00100000\n"
     " e2: proc;                                                              00110000\n"
     " end e2;                                                                00120000\n"
     " end cr;                                                                00130000\n",
     nullptr},
    // Factored declarations, attributes the analysis completes (RETURNS
    // precision, an abbreviated condition), a tab, a comment before a DO's
    // ";" and an implicit call of a parenthesised entry reference.
    {"FACTORED",
     " fa: proc options(main);\n"
     "   DCL (X, Y) CHAR(4), PX PTR INIT((ADDR(X)));\n"
     "   DCL (A, B) ENTRY OPTIONS(ASM,INTER);\n"
     "   DCL (C, D) FIXED BIN(31), /* first */\n"
     "       (G, H) CHAR(2);      /* last */\n"
     "   dcl fr entry returns(fixed bin);\n"
     "   dcl gr entry returns (char (13) var);\n"
     "   DCL\tTB\tFIXED BIN(31);\n"
     "   DCL FF FILE;\n"
     "   ON UNDF(FF) X = 'A';\n"
     "   DO /* c */;\n"
     "   END;\n"
     " clk: proc returns(fixed bin(31));\n"
     "   dcl clock_ entry returns(fixed bin(31));\n"
     "   return ((clock_));\n"
     " end clk;\n"
     " end fa;\n",
     nullptr},
    // Margins narrower than the usual ones from the program's options line:
    // the text past the right margin stays in its columns, on the END line
    // too.
    {"NARROW",
     "*PROCESS MARGINS(10,60);\n"
     "         NR: PROC OPTIONS(MAIN);                            ABCDEFGHIJ\n"
     "           DCL X FIXED BIN(31);                             ABCDEFGHIJ\n"
     "           X = 1;                                           ABCDEFGHIJ\n"
     "         END NR;                                            ABCDEFGHIJ\n",
     nullptr},
};

// The ends of the text: the last END (or an include) after a blank line, a
// comment, blanks or a tab (the macro-keeping writer ends the stretch in
// front of such a statement at its line's right margin, past the line's
// text, and the stretch after that must still start with every blank of the
// line); lines before the first statement and after the last.
const Shape kEndings[] = {
    {"ENDCOMMENT", " E1: PROC OPTIONS(MAIN);\n   DCL X FIXED BIN(31);\n   X = 1;\n   /* the end */\n\n   END E1;\n",
     nullptr},
    {"ENDTAB", " E2: PROC OPTIONS(MAIN);\n   DCL X FIXED BIN(31);\n   X = 1;\n\n\tEND E2;\n", nullptr},
    {"ENDBLANKS", " E4: PROC OPTIONS(MAIN);\n   DCL X FIXED BIN(31);\n   X = 1;\n   \n   END;\n", nullptr},
    {"ENDLABEL", " E3: PROC OPTIONS(MAIN);\n   DCL X FIXED BIN(31);\n\n L:  END E3;\n", nullptr},
    // A tab ending the last line.
    {"ENDTABBED", " E5: PROC OPTIONS(MAIN);\n   DCL X FIXED BIN(31);\n END E5;\t\n", nullptr},
    // Compiler options lines in front of the first procedure and between
    // two, and blank lines that end the file.
    {"PROCESS",
     "*PROCESS INTERRUPT;\n /* opens */\n P5: PROC OPTIONS(MAIN);\n   CALL Q5;\n END P5;\n*process;\n Q5: PROC;\n END Q5;\n",
     nullptr},
    // A procedure of its own whose RETURNS typing completes (FIXED DEC(7)
    // is FIXED DECIMAL(7,0) to the analysis).
    // Comment lines above an options line that moves the margins: the
    // writer's header goes above them all, once.
    {"PROCESSBELOW",
     " /* above */\n /* options */\n*PROCESS MARGINS(3,100,1);\n  P9: PROC OPTIONS(MAIN);\n    DCL X FIXED "
     "BIN(31);\n  END P9;\n",
     nullptr},
    {"RETURNS", " TW: PROC(V) RETURNS(FIXED DEC(7));\n   DCL V FIXED DEC(5);\n   RETURN(V * 2);\n END TW;\n", nullptr},
    {"TRAILING", " P6: PROC OPTIONS(MAIN);\n   DCL X FIXED BIN(31);\n   X = 1;\n END P6;\n\n\n", nullptr},
    // Listing control after the last statement.
    {"PAGEEND", " P7: PROC OPTIONS(MAIN);\n   DCL X FIXED BIN(31);\n END P7;\n %PAGE;\n", nullptr},
    {"SKIPEND", " P8: PROC OPTIONS(MAIN);\n   DCL X FIXED BIN(31);\n END P8;\n   %SKIP(2);\n", nullptr},
    {"INCLUDEGAP", " P3: PROC OPTIONS(MAIN);\n\n   %INCLUDE MEM;\n   M = 1;\n END P3;\n", "IncludeDirectories=.",
     "  DCL M FIXED BIN(31);\n"},
    // Listing statements on the %INCLUDE's line, in front of it and behind.
    {"INCLUDELINE", " P4: PROC OPTIONS(MAIN);\n   %PAGE; %INCLUDE MEM; %SKIP(2);\n   M = 1;\n END P4;\n",
     "IncludeDirectories=.", "  DCL M FIXED BIN(31);\n"},
    // Listing statements on the lines around an %INCLUDE and behind the
    // statement before it on its line; the %INCLUDE written in lower case,
    // with blanks and with parentheses, as the kept writers copy it.
    {"INCLUDEAROUND",
     " P5: PROC OPTIONS(MAIN);\n   %PAGE;\n   %include mem;\n   %SKIP;\n   M = 1;\n END P5;\n",
     "IncludeDirectories=.", "  DCL M FIXED BIN(31);\n"},
    {"INCLUDEBEHIND", " P6: PROC OPTIONS(MAIN);\n   CALL Q;%PAGE;\n   % include  MEM ;\n   M = 1;\n END P6;\n",
     "IncludeDirectories=.", "  DCL M FIXED BIN(31);\n DCL Q ENTRY;\n"},
    // Sequence numbers on every line, the %INCLUDE's and the member's too.
    {"INCLUDESEQ",
     " P7: PROC OPTIONS(MAIN);                                                00000100\n"
     "   M = 0;                                                               00000200\n"
     "   %INCLUDE (MEM);                                                      00000300\n"
     "   M = 1;                                                               00000400\n"
     " END P7;                                                                00000500\n",
     "IncludeDirectories=.",
     "  DCL M FIXED BIN(31);                                                  00000010\n"},
    // One %INCLUDE naming two members: written once, each member once.
    {"INCLUDELIST", " PL: PROC OPTIONS(MAIN);\n   %INCLUDE MEM, MEM2;\n   M = M2;\n END PL;\n",
     "IncludeDirectories=.", "  DCL M FIXED BIN(31);\n", "  DCL M2 FIXED BIN(31);\n"},
    // A member's comments behind its last statement, a member of comments
    // only and the comment in front of the %INCLUDE.
    {"MEMBERCOMMENTS",
     " PC: PROC OPTIONS(MAIN);\n   /* the members */\n   %INCLUDE MEM;\n   %INCLUDE MEM2;\n   M = 1;\n END PC;\n",
     "IncludeDirectories=.", "  DCL M FIXED BIN(31);\n  /* end of MEM */\n", "  /* MEM2 holds only this comment */\n"},
    // Listing statements between neighbouring includes.
    {"INCLUDENEIGHBOURS",
     " PN: PROC OPTIONS(MAIN);\n   %PAGE;\n   %INCLUDE MEM;\n   %SKIP;\n   %INCLUDE MEM2;\n   %PAGE;\n   M = M2;\n"
     " END PN;\n",
     "IncludeDirectories=.", "  DCL M FIXED BIN(31);\n", "  DCL M2 FIXED BIN(31);\n"},
    // Listing statements in front of an %INCLUDE on the line after another
    // %INCLUDE, with and without a blank between them.
    {"INCLUDEAFTERINCLUDE",
     " PI: PROC OPTIONS(MAIN);\n   %INCLUDE MEM;\n   %PAGE; %INCLUDE MEM2;\n   M = M2;\n END PI;\n",
     "IncludeDirectories=.", "  DCL M FIXED BIN(31);\n", "  DCL M2 FIXED BIN(31);\n"},
    {"INCLUDEAFTERSKIP",
     " PJ: PROC OPTIONS(MAIN);\n   %INCLUDE MEM;\n   %SKIP(3);%INCLUDE MEM2;\n   M = M2;\n END PJ;\n",
     "IncludeDirectories=.", "  DCL M FIXED BIN(31);\n", "  DCL M2 FIXED BIN(31);\n"},
    // A member of comments that includes another of comments.
    {"MEMBERNESTED",
     " PM: PROC OPTIONS(MAIN);\n   DCL M FIXED BIN(31);\n   %INCLUDE MEM;\n   M = 1;\n END PM;\n",
     "IncludeDirectories=.", "  /* MEM: only comments */\n  %INCLUDE MEM2;\n  /* MEM after MEM2 */\n",
     "  /* MEM2: only a comment */\n"},
    // A member whose last lines hold only sequence numbers.
    {"MEMBERSEQEND",
     " PS: PROC OPTIONS(MAIN);\n   %INCLUDE MEM;\n   M = 1;\n END PS;\n", "IncludeDirectories=.",
     "  DCL M FIXED BIN(31);                                                  00000010\n"
     "                                                                        00000020\n"
     "                                                                        00000030\n"},
    // A member that sets margins: read with them (and the program's text
    // after it too), it declares M from column 1 and N past column 72.
    {"MEMBERPROCESS",
     " PR: PROC OPTIONS(MAIN);\n   %INCLUDE MEM;\n   M = N;\n END PR;\n",
     "IncludeDirectories=.",
     "*PROCESS MARGINS(1,100);\n"
     "DCL M FIXED BIN(31);                                                    DCL N FIXED BIN(31);\n"},
    // A member that starts with blank lines and a comment indented by a
    // tab, and blank lines between the %INCLUDE and the next statement.
    {"MEMBERBLANKS", " PB: PROC OPTIONS(MAIN);\n   %INCLUDE MEM;\n\n  \n\tM = 1;\n END PB;\n", "IncludeDirectories=.",
     "\n\n\n\t/*\tthe member */\n  DCL M FIXED BIN(31);\n"},
    // Programs and members read from column 1.
    {"MARGINONE", "*PROCESS MARGINS(1,72);\nP1: PROC OPTIONS(MAIN);\n%INCLUDE MEM;\n M = 1;\nEND P1;\n",
     "IncludeDirectories=.", "DCL M FIXED BIN(31);\n/* c */\n"},
    // The null preprocessor statement on a line of its own between two
    // comments in front of the first statement.
    {"NULLSTATEMENT", "/* one\n   two */\n%;\n/* three */\nNS: PROC OPTIONS(MAIN);\n   DCL X FIXED BIN(31);\nEND NS;\n",
     "Leftinmargin=1"},
    // Carriage control in column 1 and text to column 100, the area past it
    // and a line whose text runs past column 72.
    {"CARRIAGEWIDE",
     "*PROCESS MARGINS(3,100,1);\n"
     "1 CW: PROC OPTIONS(MAIN);\n"
     "   DCL (A, B) FIXED BIN(31);\n"
     "-  A = 1; B = 2; A = B + 1; B = A + 2; A = B + 3; B = A + 4; A = B + 5; B = A + 6; A = B;\n"
     "+  B = 7;                                                                                           ABCDEFGH\n"
     "  END CW;\n",
     nullptr},
    {"CARRIAGE72",
     "*PROCESS MARGINS(3,72,1);\n"
     "1 C7: PROC OPTIONS(MAIN);\n"
     "   DCL (A, B) FIXED BIN(31);\n"
     "-  A = 1;                                                               00000300\n"
     "+  B = 2;\n"
     "0 END C7;\n",
     nullptr},
    // The same margins with a member: it is read with its including file's
    // margins, so what a writer puts in it anew (its header) stands inside
    // them, carriage control in column 1 blank.
    {"CARRIAGEWIDEMEMBER",
     "*PROCESS MARGINS(3,100,1);\n"
     "1 CM: PROC OPTIONS(MAIN);\n"
     "   DCL (A, B) FIXED BIN(31);\n"
     "-  %INCLUDE MEM;\n"
     "+  A = M; B = A + 1; A = B + 2; B = A + 3; A = B + 4; B = A + 5; A = B + 6; B = A + 7; A = B;\n"
     "  END CM;\n",
     "IncludeDirectories=.",
     "0  DCL M FIXED BIN(31) INIT(1); /* the member's own line runs on past column seventy-two */\n"
     "   M = 2;\n"},
    {"CARRIAGE72MEMBER",
     "*PROCESS MARGINS(3,72,1);\n"
     "1 CN: PROC OPTIONS(MAIN);\n"
     "   DCL (A, B) FIXED BIN(31);\n"
     "-  %INCLUDE MEM;                                                        00000300\n"
     "   A = M;\n"
     "0 END CN;\n",
     "IncludeDirectories=.",
     "-  DCL M FIXED BIN(31);                                                 00000010\n"
     "+  M = 1;\n"},
};

}  // namespace regeneration_shapes
