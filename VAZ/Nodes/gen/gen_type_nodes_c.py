# Generators of the type nodes OFFSET, POINTER, ORDINAL, PICTURE, TASK and
# the string type; the type nodes without PL/I text of their own are recorded
# placeholders.
from genschema import *


def _native():
    """NATIVE or NONNATIVE, only when the keyword was written."""
    return when('n.GetKeyNative().Present()', kw_of('String(n.native ? u"NATIVE" : u"NONNATIVE")', 'KeyNative'))


generator('CpliOffset', begin('Phrase'), node_kw('OFFSET'), _native(), end())
generator('CpliPointer', kw('POINTER', 'Pointer'), _native())
generator('CpliOrdinalType', kw('ORDINAL', 'KeyOrdinal'), text('('), son('TypeName'), text(')'))
generator('CpliPicture', kw('PICTURE', 'Picture'), text_of('n.Repr'))
generator('CpliTask', begin('Phrase'), kw('TASK', 'Task'), end())

# Varying attribute, kind, NATIVE, whatever the source order; each only when
# its keyword was written (the bound is the constructor's).
generator('CpliString',
          when('n.KeyVarying.Present() && int(n.varying) >= 0 && int(n.varying) <= 2',
               kw_of('String(int(n.varying) == 0 ? u"VARYING" : int(n.varying) == 1 ? u"VARYINGZ" : u"NONVARYING")',
                     'KeyVarying')),
          when('n.KeyType.Present() && StringKindName(n.kind)', kw_of('String(StringKindName(n.kind))', 'KeyType')),
          _native())

for _cls in ('CpliType', 'CpliStructure', 'CpliEntryType', 'CpliGenericType', 'CpliWhenType'):
    placeholder(_cls, 'a type node without PL/I text of its own: its constructor writes the declaration')
