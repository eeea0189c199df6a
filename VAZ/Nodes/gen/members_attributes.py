# The declaration-attribute classes. Their attribute mask, keyword list and
# attribute-valued sons come with the attribute subsystem; until then only the
# shells that the other classes refer to.
from schema import *

node('CpliAttribute',
     downcast=False,
     doc='The attribute set of a declaration: mask and attribute keywords as written.')
