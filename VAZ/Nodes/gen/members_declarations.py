# DECLARE and the declaration of each declared name.
from schema import *

node('CpliDeclareStatement',
     seq('Variables', 26, doc='the declarations the statement makes'),
     key('Key'),
     ctor('Variables'),
     doc='The DECLARE statement.')

# The constructor with a name makes the item EXTERNAL; the default one leaves
# the scope to the creator.
node('CpliDeclare',
     typeref('Type', doc='the resolved type'),
     string('Repr', doc='the declared name as written'),
     link('Parent', 'CpliDeclare', 49, doc='the enclosing structure; null when none'),
     son('TypeConstructor', 'CpliConstructor', 50),
     son('TypeOf', 'CpliExpr', 51, doc='the expression after TYPE'),
     flag('Implicit', doc='made implicitly, not written in a DECLARE'),
     flag('external', doc='false means INTERNAL'),
     flag('optional'), flag('list'), flag('isunion'), flag('parameter'), flag('reserved'),
     flag('imported'),
     flag('byvalue', doc='false means BYADDR'),
     string('ExternalName', seldom=True),
     key('Ident'), key('Level'),
     # Scope and passing keywords are seldom written.
     key('KeyExternal', seldom=True), key('KeyExternalName', seldom=True),
     key('KeyList', seldom=True), key('KeyOptional', seldom=True), key('KeyUnion', seldom=True),
     key('KeyParameter', seldom=True), key('KeyReserved', seldom=True),
     key('KeyImported', seldom=True), key('KeyByValue', seldom=True), key('KeyType', seldom=True),
     unsigned('LevelValue', doc='0 without a level number'),
     unsigned('Offset', doc='storage offset, filled by rule extraction', seldom=True),
     unsigned('Size', doc='storage size, filled by rule extraction', seldom=True),
     ctor(('const String&', 'name', 'Repr'), custom=True),
     cast_line=92,
     doc='What every declaration has: name, type, scope and passing flags, level.')

node('CpliElementaryDeclare',
     son('Attrs', 'CpliAttrBase', 97, doc='the attribute set of the declaration'),
     raw('Item', 'CpliFactorisedDeclare*', init='nullptr',
         doc='the written item that declared this name; null when made otherwise'),
     doc='A declaration whose attributes are kept as written.')

# Declares Attrs and TypeOf again: the own pair hides the inherited one, and
# both pairs are chained, stored and copied.
node('CpliTypeOfDeclare',
     son('Attrs', 'CpliAttrBase', 111),
     son('TypeOf', 'CpliExpr', 112, doc='the expression naming the type'),
     doc='A name declared with a type reference.')

node('CpliACTDeclare',
     ctor(('const String&', 'name'), base='name'),
     doc='A name that needs nothing beyond the common part.')

node('CpliMemoryDeclare',
     flag('aligned', doc='false means UNALIGNED'),
     key('Aligned', seldom=True),
     ctor(('const String&', 'name'), base='name'),
     doc='A declaration that occupies storage.')

node('CpliControlDeclare',
     link('Implementation', 'CpliNode', 161,
          doc='the labelled statement, or the CpliEntry of an entry name'),
     flag('from_implementation', doc='made from a label prefix, not from a DECLARE'),
     ctor(('const String&', 'name'), base='name'),
     doc='A label or entry constant.')

node('CpliConstantDeclare',
     son('Value', 'CpliExpr', 181),
     key('KeyValue'),
     doc='A named constant with its value.')

node('CpliFileDeclare',
     son('Descr', 'CpliFileDescr', 195, doc='built from the file attributes'),
     ctor(('const String&', 'name'), base='name'),
     doc='A file constant.')

node('CpliVarDeclare',
     enumeration('StorageType', 'sAUTOMATIC sBASED sCONTROLLED sDEFINED sSTATIC sPARAMETER '
                 'sOFFSET', last=True),
     # Storage class and the other variable keywords are seldom written.
     key('KeyPosition', seldom=True),
     key('KeyStorage', doc='the storage-class keyword', seldom=True),
     key('KeyNormal', seldom=True), key('KeyConnected', seldom=True),
     key('KeyAssignable', seldom=True),
     son('Based', 'CpliExpr', 219, doc='the locator of BASED'),
     son('Defined', 'CpliDefined', 221),
     son('Area', 'CpliExpr', 222, doc='the area of OFFSET(area)'),
     enum('storage', 'StorageType'),
     flag('normal', doc='false means ABNORMAL'),
     flag('connected', doc='false means NONCONNECTED'),
     flag('assignable', doc='false means NONASSIGNABLE'),
     ctor(('const String&', 'name'), base='name'),
     doc='A variable.')
