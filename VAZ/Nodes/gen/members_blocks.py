# Labels, entries, compound statements and blocks.
from schema import *

node('CpliLabel',
     son('Declare', 'CpliControlDeclare', 26, doc='the declaration of the label name'),
     string('Subscript', seldom=True,
            doc='the constant subscript of an element of a label array as written ("-1" of L(-1):); '
                'empty for a plain label'),
     cast_line=38,
     decl='''
    // The declared name; the label must have its declaration.
    String GetLabelName() const;
    // Whether the label is an element of a label array (`L(1):`).
    bool IsSubscripted() const { return !GetSubscript().isEmpty(); }
    // The subscript's value: 0 for a plain label, the nearest int for one
    // too large (the parser has said so).
    int SubscriptValue() const;
''',
     doc='A statement label.')

# The entry's name is not a member: it is the first CpliLabel among the
# statement's label marks.
node('CpliEntry',
     key('Key'),
     seq('Parameters', 28),
     link('Procedure', 'CpliProcedure', 30, doc='the procedure the entry belongs to'),
     cast_line=67,
     decl='''
    // The first label among the label marks; null when there is none.
    CpliLabel* GetLabel() const;
    // The label's declared name; empty without a label.
    String GetEntryName() const;
    // The label's control declaration; null without a label.
    CpliDeclare* GetEntryDeclare() const;
''',
     doc='The ENTRY statement, and the first statement of every procedure.')

node('CpliCompound',
     integer('SourceLinesNum', default=0),
     seq('Body', 30, make='new CSequence()', doc='the statements, in order'),
     doc='A statement holding a body of statements.')

node('CpliExec',
     enumeration('ExecType', 'etUNKNOWN etSQL etCICS', last=True),
     enum('type', 'ExecType', doc='the embedded language'),
     key('Exec'), key('KeyType'),
     key('KeyBody', doc="the extent of the embedded statement's text"),
     string('BodyText'),
     ctor('type'),
     doc='An embedded EXEC statement.')

# SubBlocks and SubDeclarations link son slots held elsewhere (the nested
# blocks' and the declarations' fathers); the block owns none of them.
node('CpliBlock',
     linklist('SubBlocks', 74, make='new NodeRefPList()', doc='blocks nested directly here'),
     linklist('SubDeclarations', 75, make='new NodeRefPList()',
              doc='declarations of this block, explicit and implicit'),
     seq('ImplicitDeclares', 77, make='new CSequence()',
         doc='declarations made for names used without a DECLARE'),
     link('Parent', 'CpliBlock', 79, doc='the enclosing block; null for the outermost'),
     flag('Order', default='true', doc='false means REORDER'),
     flag('Chargraphic', doc='false means NOCHARGRAPHIC'),
     flag('Inline', doc='false means NOINLINE'),
     key('KeyOrder', seldom=True), key('KeyChargraphic', seldom=True),
     key('KeyInline', seldom=True), key('Begin'),
     seq('ImplicitVars', 90),
     doc='A block: BEGIN, and the base of the program block, PROCEDURE and PACKAGE.')

node('CpliProgramBlock', doc='The outermost block of a program.')

# The PROCEDURE statement's name, parameters and options live in its main
# entry, the first statement of the body.
node('CpliProcedure',
     key('Key'),
     linklist('SubEntries', 121, make='new NodeRefPList()',
              doc="slots holding the entry names' control declarations"),
     flag('Recursive', default='false'),
     flag('Main'), flag('Noexecops'), flag('Reentrant'), flag('Fromalien'),
     key('KeyRecursive', seldom=True), key('KeyMain'), key('KeyNoexecops', seldom=True),
     key('KeyReentrant', seldom=True),
     key('KeyFromalien', seldom=True),
     decl='''
    // The first statement of the body as an entry; null for an empty or
    // missing body.
    CpliEntry* GetMainEntry() const;
''',
     doc='A procedure.')

node('CpliEnd',
     key('kEnd'),
     son('Label', 'CpliNode', 155, doc='the label after END; any node'),
     seq('ImplicitVars', 156),
     doc='The END statement.')

# KeyChargraphic and KeyOrder hide those of CpliBlock; both pairs are kept.
# The start tag already carries the block's two, so the package's own show
# only as son elements.
node('CpliPackage',
     key('Key'),
     seq('Exports', 171),
     seq('Reserves', 172),
     key('KeyExports'), key('KeyReserves'),
     flag('Reentrant'),
     key('KeyChargraphic', xml_attr=False), key('KeyOrder', xml_attr=False),
     key('KeyReentrant'),
     doc='A package.')
