# Bounds and dimensions of arrays and extents, and literal constants.
from schema import *

node('CpliBound',
     son('Bound', 'CpliExpr', 27),
     son('ReferTo', 'CpliExpr', 28, doc='the REFER variable; empty without REFER'),
     key('Refer'),
     ctor('Bound', 'ReferTo'),
     doc='One bound of a dimension or extent.')

node('CpliDimension',
     son('LowerBound', 'CpliBound', 26),
     son('UpperBound', 'CpliBound', 27),
     key('Colon'),
     ctor('LowerBound', 'UpperBound'),
     doc='One dimension of an array.')

node('CpliConst',
     string('Value', doc='the text as its creator passes it'),
     key('Key', packed=True),
     ctor('Value', ('const TypeRef&', 'type'), base='type'),
     doc='A literal constant; its type is the expression\'s type.')

node('CpliPointerConst',
     enumeration('PointerType', 'ptAddr ptPCB', last=True),
     enum('pointer_type', 'PointerType', cpp='int', doc='set by the creator'),
     son('Declaration', 'CpliDeclare', 55, doc='the declaration the constant designates'),
     son('PtrExpr', 'CpliExpr', 56),
     doc='A pointer constant: an address (ADDR or NULL) or a PCB pointer.')
