# Control statements (IF, GO TO, DO, SELECT, STOP, LEAVE, ITERATE, WAIT,
# RETURN, CALL, FETCH, RELEASE) and the label, entry, file and
# constancy-placeholder constants.
from schema import *

node('CpliIf',
     son('Condition', 'CpliExpr', 26),
     son('Then', 'CpliStatement', 28),
     son('Else', 'CpliStatement', 29, doc='empty when there is no ELSE'),
     key('IfKey'), key('ThenKey'), key('ElseKey'))

node('CpliGoto',
     son('Label', 'CpliExpr', 45, doc='the target: a label expression'),
     key('Key', doc='GO, or GOTO written as one word'),
     key('To', doc='TO of GO TO; not present for GOTO'))

node('CpliDoHeader',
     enumeration('DoType', 'dtSIMPLE dtWHILE dtFOR dtINFINITE', last=True),
     son('Iterator', 'CpliExpr', 60, doc='the control variable'),
     son('While', 'CpliExpr', 61),
     son('Until', 'CpliExpr', 62),
     son('Init', 'CpliExpr', 63, doc='the start value after ='),
     son('To', 'CpliExpr', 64),
     son('By', 'CpliExpr', 65),
     son('Repeat', 'CpliExpr', 66),
     son('Upthru', 'CpliExpr', 67),
     son('Downthru', 'CpliExpr', 68),
     key('UpthruKey', seldom=True), key('DownthruKey', seldom=True), key('EqualKey', seldom=True),
     key('WhileKey'),
     key('UntilKey', seldom=True), key('ToKey'), key('ByKey'), key('RepeatKey', seldom=True),
     key('LoopKey', seldom=True),
     enum('type', 'DoType', default='dtSIMPLE'),
     doc='The repetition clause of a DO group; belongs to its CpliDo.')

node('CpliDo',
     son('Header', 'CpliDoHeader', 99, make='new CpliDoHeader()',
         doc='every DO group starts with a header'),
     key('Key'),
     doc='A DO group; its statements are the inherited Body.')

node('CpliWhen',
     link('Prosynthesis', 'CpliProsynthesis', 114),
     seq('Conditions', 116, doc='no sequence at all for OTHERWISE'),
     son('Statement', 'CpliStatement', 117),
     key('Key', doc='WHEN or OTHERWISE'),
     doc='One WHEN or OTHERWISE clause of a SELECT.')

node('CpliSelect',
     seq('Whens', 132, make='new CSequence()', doc='the CpliWhen clauses in source order'),
     key('Key'),
     doc='A SELECT group. A selector is folded into the WHEN conditions; its '
         'written form is kept by the prosynthesis.')

node('CpliStop', key('Key'))

node('CpliLeave',
     son('Label', 'CpliNode', 162, doc='empty when none is written'),
     key('Key'))

node('CpliIterate',
     son('Label', 'CpliNode', 177, doc='empty when none is written'),
     key('Key'))

node('CpliWait',
     son('EventCount', 'CpliExpr', 193),
     seq('Events', 195),
     key('Key'))

node('CpliReturn',
     son('Value', 'CpliExpr', 209, doc='empty for a RETURN without one'),
     key('Key'),
     seq('ImplicitVars', 212))

node('CpliCallStatement',
     son('Call', 'CpliExpr', 225, doc='the called entry with its arguments'),
     son('Event', 'CpliExpr', 227),
     son('Task', 'CpliExpr', 228),
     son('Priority', 'CpliExpr', 229),
     key('Key'),
     key('KeyTask', seldom=True, doc='the TASK option, also written without its operand'))

node('CpliFetch',
     seq('Procedures', 243),
     son('Pointer', 'CpliExpr', 244, doc='the pointer of the SET option'),
     son('Title', 'CpliExpr', 245),
     key('Key'), key('KeySet'), key('KeyTitle'),
     ctor('Procedures'))

node('CpliRelease',
     seq('Procedures', 266),
     key('Key'),
     ctor('Procedures'))

# ---- Constants that are not arithmetic or string values

node('CpliControlConst',
     son('Value', 'CpliControlDeclare', 26, doc='the label or entry constant\'s declaration'),
     key('Key'),
     ctor('Value'))

node('CpliFileConst',
     son('Value', 'CpliFileDeclare', 26),
     key('Key'),
     ctor('Value'))

node('CpliCPConst',
     enumeration('ConstType', 'ctUndef ctNonconst ctAnyconst', last=True),
     enum('type', 'ConstType', default='ctUndef'),
     key('Key'),
     ctor('type'),
     doc='A placeholder that carries only the constancy of a value.')
