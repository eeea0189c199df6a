# Generators of type constructors, attribute lists, declarations, DEFAULT and
# DEFINE.
from genschema import *

# The INITIAL CALL and INITIAL parts every constructor can carry; the base
# part of every constructor's description.
generator('CpliConstructor',
          when('n.InitialCall.Get()', kw('INITIAL', 'KeyInitial'), text('CALL'), son('InitialCall')),
          when('n.Initial.Get()',
               kw('INITIAL', 'KeyInitial'),
               when('n.initialto != CpliConstructor::iNONE',
                    text('TO'), text('('), text_of('InitialToName(n.initialto)'), text(')')),
               text('('), lst('Initial', items='expr', omitted=True), text(')')))

generator('CpliAreaConstructor',
          begin('Phrase'),
          kw('AREA', 'KeyArea'),
          when('n.Bound.Get()', text('('), any_son('Bound'), text(')')),
          when('n.GetKeyNative().Present()', kw_of('String(n.native ? u"NATIVE" : u"NONNATIVE")', 'KeyNative')),
          base('CpliConstructor'),
          end())

# The dimensions belong to the declaration, written after the name.
generator('CpliArrayConstructor', begin('Phrase'), any_son('Item'), base('CpliConstructor'), end())

generator('CpliBound',
          begin('Phrase'),
          when('!n.Bound.Get()', text('*')),
          son('Bound'),
          when('n.ReferTo.Get()', kw('REFER', 'Refer'), text('('), son('ReferTo'), text(')')),
          end())

placeholder('CpliAttribute', 'the attribute set alone: the attribute holder CpliAttrBase writes the list')
# The attribute case table, one step per recorded attribute item.
generator('CpliAttrBase', custom=True)

# Level number, name, dimensions and the declaration options.
generator('CpliDeclare', custom=True)

generator('CpliACTDeclare', begin('Phrase'), base('CpliDeclare'), any_son('TypeConstructor'), end())

generator('CpliConstantDeclare',
          begin('Phrase'), base('CpliDeclare'), any_son('TypeConstructor'),
          kw('VALUE', 'KeyValue'), text('('), son('Value'), text(')'),
          end())

generator('CpliControlDeclare',
          begin('Phrase'), base('CpliDeclare'), any_son('TypeConstructor'),
          when('n.GetKeyExternal().Present()', kw_of('String(n.external ? u"EXTERNAL" : u"INTERNAL")', 'KeyExternal')),
          when('n.GetKeyExternalName().Present()',
               text('('), kw_of('String(n.GetExternalName()).RepairSOSIBalance(false)', 'KeyExternalName'), text(')')),
          end())

# Synthetic statements write nothing (no header either); omitted ones only
# their comments.
generator('CpliDeclareStatement',
          code('if (IsSyntheticNode(&n)) return;'),
          code('if (g.TextOmits(IsOmittedNode(&n))) return;'),
          *statement(kw('DECLARE', 'Key'), lst('Variables')))

# The DEFAULT header shows its ";" (the DECLARE header does not).
generator('CpliDefaultStatement',
          *statement(kw('DEFAULT', 'KeyDft'), lst('Defaults'),
                     code('g.OnHeader([](std::u16string& header) { header += u" ;"; });')))

generator('CpliDefault', begin('Phrase'), any_son('Target'), any_son('Attrs'), end())

# Factored DECLARE and DEFAULT statements in their written form, once a pass.
generator('CpliDeclareProsynthesis',
          once_per_pass(begin('Line'), labels(), kw('DECLARE', 'KeyDcl'),
                        when('!IsEmptySequence(n.SubDeclares.Get())', lst('SubDeclares', items='node')),
                        semicolon_key(), end()))
generator('CpliDefaultProsynthesis',
          once_per_pass(begin('Line'), labels(), kw('DEFAULT', 'KeyDft'),
                        when('!IsEmptySequence(n.SubDefaults.Get())', lst('SubDefaults', items='node')),
                        semicolon_key(), end()))

placeholder('CpliDefineNode', 'a DEFINE body of no form of its own')
# ALIAS or ORDINAL, the defined name and its attributes.
generator('CpliDefineAlias', custom=True)
generator('CpliDefineOrdinal', custom=True)

# Variables: the common part, the type constructor, then scope, alignment,
# assignability, NORMAL, storage class, connection and the structure members,
# in this order, each only when written in the source.
generator('CpliVarDeclare', custom=True)
# The common part and the type constructor; the attributes and the TYPE
# reference the declaration keeps apart are not written again.
generator('CpliTypeOfDeclare', begin('Phrase'), base('CpliDeclare'), any_son('TypeConstructor'), end())
# One value of an ordinal list: its name, VALUE(n) when written.
generator('CpliOrdinal',
          code('g.NodeKeyword(n.Repr, n);'),
          when('n.KeyValue.Present()', kw('VALUE', 'KeyValue'), text('('), text_of('Whole(n.Value, 0)'), text(')')))
