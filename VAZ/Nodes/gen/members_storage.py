# ALLOCATE and FREE with their per-variable items.
from schema import *

node('CpliAllocateNode',
     son('Var', 'CpliExpr', 30),
     son('Area', 'CpliExpr', 33, doc='IN area'),
     son('Locator', 'CpliExpr', 34, doc='SET locator'),
     unsigned('level', doc='structure level written before the variable; 0 when none'),
     key('Level', doc='the level number\'s token'),
     son('Constructor', 'CpliConstructor', 41, doc='the attributes written with the variable'),
     seq('SubAllocates', 42, make='new CSequence()',
         doc='items of the structure members allocated under this one'),
     link('Parent', 'CpliAllocateNode', 43, doc='the item above; null at top level'),
     doc='One variable of an ALLOCATE statement.')

node('CpliAllocate',
     seq('Allocates', 57, doc='the top-level items in source order'),
     key('Key'),
     doc='ALLOCATE statement.')

node('CpliFreeNode',
     son('Var', 'CpliExpr', 72),
     son('Area', 'CpliExpr', 73, doc='IN area'),
     doc='One variable of a FREE statement.')

node('CpliFree',
     seq('Frees', 86, doc='the items in source order'),
     key('Key'),
     doc='FREE statement.')
