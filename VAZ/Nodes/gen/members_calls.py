# References beyond a bare name: calls and subscripts, builtin calls,
# qualification, DEFINED bases and iSUB dummies.
from schema import *

node('CpliCallOrSlice',
     son('Value', 'CpliExpr', 27, doc='the name or expression before the list'),
     seq('Arguments', 29, doc='the parenthesised list'),
     key('EntryName'), key('Bracket'),
     ctor('Value', 'Arguments'),
     doc='A name with a parenthesised list, before name resolution knows whether it is '
         'a call or a subscript.')

# Declares the first four members of CpliCallOrSlice again: it does not derive
# from it.
node('CpliCall',
     son('Value', 'CpliExpr', 54, doc='the entry or expression called'),
     seq('Arguments', 56),
     key('EntryName'), key('Bracket'),
     seq('ImplicitVars', 60),
     ctor('Value', 'Arguments'),
     doc='A function reference with its arguments.')

# The builtin functions in the order of their stored numbers; the second
# entries (ADD_4 ... TRANSLATE_3, CHECKSTG_0) stand for other argument counts.
BUILTINS = '''
    ABS ACOS ADD ADDR ALL ALLOCATION ANY ASIN ATAN ATAND
    ATANH BINARY BIT BOOL CEIL CHAR COMPLETION COMPLEX CONJG COS
    COSD COSH COUNT CURRENTSTORAGE DATAFIELD DATE DECIMAL DIM DIVIDE EMPTY
    ERF ERFC EXP FIXED FLOAT FLOOR HBOUND HIGH IMAG INDEX
    LBOUND LENGTH LINENO LOG LOG2 LOG10 LOW MAX MIN MOD
    MULTIPLY _NULL OFFSET ONCHAR ONCODE ONCOUNT ONFILE ONKEY ONLOC ONSOURCE
    PLIRETV POINTER POLY PRECISION PRIORITY PROD REAL REPEAT ROUND SAMEKEY
    SIGN SIN SIND SINH SQRT STATUS STORAGE STRING SUBSTR SUM
    TAN TAND TANH TIME TRANSLATE TRUNC UNSPEC VERIFY ADD_4 ATAN_2
    ATAND_2 BINARY_2 BINARY_3 BIT_2 CHAR_2 DECIMAL_2 DECIMAL_3 DIVIDE_4 FIXED_2 FIXED_3
    FLOAT_2 MULTIPLY_4 PRECISION_3 PRIORITY_0 STATUS_1 SUBSTR_3 TRANSLATE_3 ADDRDATA ALLOCATE AUTOMATIC
    AVAILABLEAREA BINARYVALUE BITLOCATION BYTE CENTERLEFT CENTRELEFT CENTERRIGHT CENTRERIGHT CHARGRAPHIC COLLATE
    COMPARE COPY COTAN COTAND CURRENTSIZE DATETIME DAYS DAYSTODATE DAYSTOSECS EDIT
    ENDFILE ENTRYADDR EPSILON EXPONENT FILEDDINT FILEDDTEST FILEDDWORD FILEID FILEOPEN FILEREAD
    FILEWRITE GAMMA GRAPHIC HANDLE HEX HEXIMAGE HUGE IAND IEOR INOT
    IOR ISLL ISRL LEFT LOCATION LOGGAMMA LOWER2 MAXEXP MAXLENGTH MINEXP
    MPSTR OFFSETADD OFFSETDIFF OFFSETSUBTRACT OFFSETVALUE OMITTED ONCONDCOND ONCONDID ONGSOURCE ONSUBCODE
    ORDINALNAME ORDINALPRED ORDINALSUCC PACKAGENAME PAGENO PLACES PLIASCII PLIEBCDIC POINTERADD POINTERDIFF
    POINTERSUBTRACT POINTERVALUE PRED PRESENT PROCEDURENAME PUTENV RADIX RAISE2 RANDOM RANK
    REM REPATTERN REVERSE RIGHT SCALE SEARCH SEARCHR SECS SECSTODATE SECSTODAYS
    SERIALIZE4 SIGNED _SIZE SOURCEFILE SOURCELINE SQRTF SUBTRACT SUCC SYSNULL SYSTEM
    TALLY THREADID TINY TRIM TYPE UNSIGNED VALID VALIDDATE VARGLIST VARGSIZE
    VERIFYR WEEKDAY Y4DATE Y4JULIAN Y4YEAR ACOSF ALLOCSIZE ASINF ATANF CDS
    CHARVAL CHECKSTG CHECKSTG_0 COSF CS EXPF FILESEEK FILETELL GETENV ISIGNED
    ISMAIN IUNSIGNED LOGF LOG10F LOWERCASE ONWCHAR ONWSOURCE SINF TANF UNALLOCATED
    UPPERCASE WCHARVAL WHIGH WIDECHAR WLOW NOT_BUILTIN
'''

node('CpliBuiltinCall',
     enumeration('BuiltinDescription', BUILTINS, last=True),
     enum('description', 'BuiltinDescription', doc='which builtin; set by the creator'),
     string('Repr', doc='the name as written'),
     ctor(('BuiltinDescription', 'description', 'description'), ('const String&', 'repr', 'Repr'),
          custom=True),
     decl='''
    // The PL/I name of each builtin, indexed by BuiltinDescription up to
    // NOT_BUILTIN (empty).
    static const char16_t* const Names[NOT_BUILTIN + 1];
''',
     doc='A call of a builtin function.')

node('CpliBuiltinSubroutine',
     enumeration('BuiltinSubroutineDescription',
                 'PLIRETC PLIDUMP PLITDLI PLICKPT PLIREST PLICANC PLISRTA PLISRTB PLISRTC '
                 'PLISRTD ASMTDLI NOT_BUILTIN_SUBROUTINE', last=True),
     enum('description', 'BuiltinSubroutineDescription', doc='set by the creator'),
     ctor('description'),
     decl='''
    // The name of each builtin subroutine, indexed by
    // BuiltinSubroutineDescription up to NOT_BUILTIN_SUBROUTINE (empty).
    static const char16_t* const Names[NOT_BUILTIN_SUBROUTINE + 1];
''',
     doc='A call of a builtin subroutine.')

node('CpliSlice',
     son('Value', 'CpliExpr', 147, doc='the array reference'),
     seq('Arguments', 149, doc='the subscripts'),
     key('Bracket'),
     ctor('Value', 'Arguments'),
     doc='An array reference with its subscripts.')

# The constructors take any expression of the base library as the right part;
# the setter requires one of ours.
node('CpliLocator',
     son('LeftPart', 'CpliExpr', 26, doc='the pointer or offset'),
     son('RightPart', 'CpliExpr', 27, doc='the based reference it qualifies'),
     key('Key'),
     ctor(('CpliExpr*', 'left', 'LeftPart'), ('CExpr*', 'right', 'RightPart')),
     doc='A locator-qualified reference.')

node('CpliHandle',
     son('LeftPart', 'CpliExpr', 50, doc='the handle'),
     son('RightPart', 'CpliExpr', 51, doc='the member it qualifies'),
     key('Handle'),
     ctor(('CpliExpr*', 'left', 'LeftPart'), ('CpliExpr*', 'right', 'RightPart')),
     doc='A handle-qualified reference.')

node('CpliRoughOf',
     son('LeftPart', 'CpliExpr', 75),
     son('RightPart', 'CpliExpr', 76),
     key('Key', packed=True),
     ctor(('CpliExpr*', 'left', 'LeftPart'), ('CExpr*', 'right', 'RightPart')),
     doc='A qualified name as read, before it is known which parts are structures.')

node('CpliOf',
     son('Field', 'CpliExpr', 99, doc='the member'),
     son('Struct', 'CpliExpr', 100, doc='the structure that qualifies it'),
     key('Of'),
     ctor(('CpliExpr*', 'field', 'Field'), ('CpliExpr*', 'structure', 'Struct')),
     doc='A structure member qualified by its structure.')

node('CpliDefined',
     son('Variable', 'CpliExpr', 26, doc='the base reference'),
     son('Position', 'CpliExpr', 27, doc='empty without POSITION'),
     key('Key'),
     ctor(('CpliExpr*', 'variable', 'Variable')),
     doc='The base and position of a DEFINED variable.')

node('CpliISub',
     integer('i', doc='n of nSUB'),
     key('Key'),
     ctor(('int', 'i', 'i'), ('const TypeRef&', 'type'), base='type'),
     doc='The iSUB dummy of a DEFINED subscript list.')
