# Conditions and the ON, SIGNAL, RESIGNAL and REVERT statements.
from schema import *

# The PL/I conditions in the order of their codes; each negated form follows
# all of them at code + 27 (after ctUNKNOWN), so the order is part of the
# stored model.
CONDITIONS = ('ANYCONDITION AREA ATTENTION CHECK CONDITION CONVERSION ENDFILE ENDPAGE '
              'ERROR FINISH FIXEDOVERFLOW INVALIDOP KEY NAME OVERFLOW PENDING RECORD SIZE '
              'STORAGE STRINGRANGE STRINGSIZE SUBSCRIPTRANGE TRANSMIT UNDEFINEDFILE '
              'UNDERFLOW ZERODIVIDE UNKNOWN').split()

node('CpliCondition',
     enumeration('ConditionType', ' '.join(['ct' + c for c in CONDITIONS] +
                                           ['ctNO' + c for c in CONDITIONS])),
     # Deep copy and restore set the type at once; ctUNKNOWN until then.
     enum('type', 'ConditionType', default='ctUNKNOWN'),
     seq('Parameters', 40, doc='the parenthesised operands (the file of ENDFILE, ...)'),
     ctor('type'),
     decl='''
    // Keywords by code: 0..25 the conditions, 26..51 their NO forms.
    static const char16_t* const* const Names;
    // The condition's keyword as written; empty for ctUNKNOWN, ctNOUNKNOWN and
    // codes outside the enumeration.
    String GetName() const;
''',
     doc='A condition name with its operands.')

node('CpliOn',
     son('Unit', 'CpliStatement', 65, doc='the on-unit: a statement or a begin block'),
     son('Condition', 'CpliCondition', 67),
     flag('snap', doc='SNAP is written'),
     doc='ON statement.')

node('CpliSignal',
     key('Key'),
     son('Condition', 'CpliCondition', 84),
     doc='SIGNAL statement.')

node('CpliResignal', key('Key'), doc='RESIGNAL statement.')

node('CpliRevert',
     key('Key'),
     son('Condition', 'CpliCondition', 110),
     doc='REVERT statement.')
