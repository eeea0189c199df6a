# Infix and prefix operators and the assignment statement. Each class exports
# its operator spellings for the 60- and 48-character sets.
from schema import *

OPERATION_CODES = ('Pow Divide Multiply Plus Minus Concat Less NotGreater Equal NotEqual '
                   'NotLess Greater BitAnd BitOr Nop')

node('CpliBinaryOp',
     enumeration('OperationCode', OPERATION_CODES, last=True),
     son('Left', 'CpliExpr', 27),
     son('Right', 'CpliExpr', 28),
     enum('Operation', 'OperationCode'),
     flag('DynamicCast', doc='set by later passes only'),
     key('Op', doc='the operator token', packed=True),
     string('OpName', doc='the operator as spelled in the source, when written back so'),
     ctor('Operation', 'Left', 'Right'),
     decl='''
    // Operator spellings by OperationCode, Nop (empty) last.
    static const char16_t* const Names60[Nop + 1];
    static const char16_t* const Names48[Nop + 1];
    // The operator as regeneration writes it: OpName when given, else the
    // spelling of the configured character set (with its OR and NOT
    // characters).
    String GetName() const;
''',
     doc='An infix operation on two operands.')

node('CpliUnaryOp',
     enumeration('OperationCode', 'Plus Minus Not', last=True),
     son('Operand', 'CpliExpr', 26),
     enum('Operation', 'OperationCode'),
     key('Op', doc='the operator token', packed=True),
     string('OpName', doc='the operator as spelled in the source, when written back so'),
     ctor('Operation', 'Operand'),
     decl='''
    // Operator spellings by OperationCode; the entry of last_elem_in_enum is empty.
    static const char16_t* const Names60[last_elem_in_enum + 1];
    static const char16_t* const Names48[last_elem_in_enum + 1];
    // OpName when given, else the spelling of the configured character set.
    String GetName() const;
''',
     doc='A prefix operation on one operand.')

node('CpliAssignment',
     enum('Operation', 'CpliBinaryOp::OperationCode', default='CpliBinaryOp::Nop', cpp='int',
          doc='Nop for a plain assignment, else the compound operator'),
     flag('by_name', doc='BY NAME is written'),
     son('Dest', 'CpliExpr', 39),
     son('Src', 'CpliExpr', 40),
     seq('ByNameFields', 41, doc='the fields matched by BY NAME'),
     # BY NAME is rare, and the parse writes no spelling of the operator.
     key('By', seldom=True),
     key('Op', doc='the assignment operator'),
     string('OpName', doc='the operator\'s own spelling, as for CpliBinaryOp', seldom=True),
     decl='''
    // The binary operator spellings again, as the assignment's own tables.
    static const char16_t* const Names60[CpliBinaryOp::Nop + 1];
    static const char16_t* const Names48[CpliBinaryOp::Nop + 1];
    // The assignment operator as regeneration writes it: "=" for a plain
    // assignment, the operator followed by "=" for a compound one ("+=").
    String GetName() const;
''',
     doc='Assignment statement, plain or compound, optionally BY NAME.')
