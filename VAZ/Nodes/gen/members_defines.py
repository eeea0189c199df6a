# DEFINE ALIAS, ORDINAL and STRUCTURE.
from schema import *

node('CpliDefineStatement',
     key('Key'),
     son('DefineNode', 'CpliDefineNode', 88, doc='the definition'),
     doc='The DEFINE statement.')

node('CpliDefineNode',
     seq('Declares', 26, doc='the declarations of the defined type'),
     doc='A type definition; the kinds differ only in their class.')

node('CpliDefineAlias', doc='DEFINE ALIAS.')

# Attrs requires the attribute set proper (CpliAttrBase), not any CpliAttribute.
node('CpliDefineOrdinal',
     son('Attrs', 'CpliAttrBase', 63, doc='the attributes of the ordinal type'),
     seq('Ordinals', 64, doc='CpliOrdinal nodes in written order'),
     doc='DEFINE ORDINAL.')

node('CpliOrdinal',
     key('KeyValue'),
     string('Repr', doc='the name as written'),
     integer('Value', doc='set by the creator'),
     doc='One value of an ordinal type.')

node('CpliDefineStructure', doc='DEFINE STRUCTURE.')
