# Prosyntheses: the written form of constructs the parser rewrites, kept so
# that regeneration writes them back as they were written.
from schema import *

node('CpliProsynthesis',
     link('Labels', 'CSequence', 26, doc='the LabelMarks slot of the first generated statement'),
     key('Semicolon'),
     doc='Base of the prosyntheses of statements.')

node('CpliWhenProsynthesis',
     key('When'),
     linklist('Conditions', 41, default='new NodeRefPList()',
              doc='the slots of the conditions as written'),
     link('Statement', 'CpliStatement', 42))

node('CpliSelectProsynthesis',
     key('Key'),
     link('Expression', 'CpliExpr', 56, doc='the selector as written'),
     link('End', 'CpliEnd', 57),
     seq('Whens', 59, make='new CSequence()', doc='the CpliWhenProsynthesis clauses'))

node('CpliAssnProsynthesis',
     link('Right', 'CpliExpr', 71),
     linklist('Lefts', 73, default='new NodeRefPList()', doc='the Dest slot of each assignment'),
     seq('ByNameFields', 74, doc='field matches of a BY NAME assignment'),
     key('Op'), key('By'))

node('CpliDoProsynthesis',
     linklist('Headers', 89, default='new NodeRefPList()', doc='the Header slot of each group'),
     link('Body', 'CSequence', 90, doc='the Body slot of the first group'),
     key('Key'))

node('CpliFactorisedDeclare',
     info_item(integer('level', doc='the level number written before the item'), number='unsigned'),
     key('Level'), key('Lp', seldom=True), key('Aster', seldom=True),
     son('Attrs', 'CpliAttrBase', 111),
     seq('SubDeclares', 114, doc='the CpliFactorisedDeclare items of a group'),
     link('Declare', 'CpliDeclare', 115, doc='the declaration made for a single name'),
     doc='One item of a declaration list as written: a name or a group.')

node('CpliDeclareProsynthesis',
     key('KeyDcl'),
     seq('SubDeclares', 129))

node('CpliFactorisedDefault',
     key('Lp'),
     son('Attrs', 'CpliAttrBase', 143),
     seq('SubDefaults', 146),
     link('Default', 'CpliDefault', 147),
     doc='One item of a DEFAULT list as written.')

node('CpliDefaultProsynthesis',
     key('KeyDft'),
     seq('SubDefaults', 161))

node('CpliMultiStatProsynthesis',
     enumeration('apType', 'tAlloc tClose tFree tOpen', last=True),
     key('Key'),
     linklist('Statements', 175, default='new NodeRefPList()',
              doc='the slot of each generated statement'),
     enum('Type', 'apType', default='tAlloc'),
     ctor('Type'),
     doc='A statement split into one statement per item it names.')

node('CpliExprProsynthesis',
     son('Expr', 'CpliExpr', 201),
     ctor('Expr'))
