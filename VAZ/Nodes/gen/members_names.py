# Names as written and names bound to their declaration, as expressions and
# as plain nodes.
from schema import *

node('CpliIdentifier',
     string('Repr', doc='the name exactly as written'),
     key('Key', packed=True),
     ctor('Repr'),
     doc='A name as the parser read it, not yet resolved.')

node('CpliTypeName',
     string('Repr', doc='the type name as written'),
     key('Key', packed=True),
     ctor('Repr'),
     doc='The name of a type as written.')

# The CNode* constructors make a new slot holding the node (null included);
# the node never frees it and copies share it.
node('CpliVar',
     link('Declare', 'CpliDeclare', 46, doc='the declaration the name resolves to'),
     key('Key', packed=True),
     ctor(('CNode*', 'node'), custom=True),
     doc='A variable reference bound to its declaration.')

node('CpliTypeRef',
     link('Define', 'CpliDefineNode', 85, doc='the DEFINE node that declares the type'),
     key('Key', packed=True),
     ctor(('CNode*', 'node'), custom=True),
     doc='A reference to a named type.')

node('CpliIdentNode',
     string('Repr', doc='the name as written'),
     key('Key', packed=True),
     ctor('Repr'),
     doc='A name as written, where a name is not an expression.')

node('CpliVarNode',
     link('Declare', 'CpliDeclare', 123, doc='the declaration the name resolves to'),
     key('Key', packed=True),
     ctor(('CNode*', 'node'), custom=True),
     doc='A name bound to its declaration, where a name is not an expression.')
