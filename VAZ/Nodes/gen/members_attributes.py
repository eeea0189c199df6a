# The declaration-attribute classes. Their attribute mask, keyword list and
# the other attribute-valued sons come with the attribute subsystem; until then
# the shells that the other classes refer to, with the NOMAP lists.
from schema import *

node('CpliAttribute',
     downcast=False,
     decl='''
    // The tag of the class's own registration under "CpliAttribute" (set at
    // load); its objects report the family tag of "pliAttribute".
    static int SerialTag;
''',
     doc='The attribute set of a declaration: mask and attribute keywords as written.')

node('CpliAttrBase',
     seq('Nomap', 52, doc='CpliNomap items in source order'),
     seq('NomapIn', 53),
     seq('NomapOut', 54),
     doc='The attribute set of one declaration, DEFINE ORDINAL or DEFAULT specification, '
         'with its attribute-valued sons.')
