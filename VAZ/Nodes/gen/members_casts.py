# Conversions made explicit by the typing pass.
from schema import *

node('CpliCast',
     son('Source', 'CpliExpr', 26, doc='the converted expression; the target is the cast\'s own type'),
     ctor('Source'),
     decl='''
    // The source's type and the cast's own, as type nodes; null when untyped.
    CpliType* GetSourceType();
    CpliType* GetDestinationType();
''')

node('CpliStructureCast',
     seq('Fields', 57, doc='per field: a CpliFieldCast, or null for a field taken as it is'),
     ctor(('CpliExpr*', 'source'), base='source'))

node('CpliFieldCast',
     typeref('CastTo', doc='the type the field is converted to'))
