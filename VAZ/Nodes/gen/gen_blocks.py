# Generators of statement bodies and BEGIN blocks.
from genschema import *

# A plain compound, and the body base part of the compound statements.
generator('CpliCompound', custom=True)

# BEGIN with its options, then the body; the header holds no body.
generator('CpliBlock',
          prosynthesis_branch(),
          begin('Line'), prefix(),
          kw('BEGIN', 'Begin'),
          when('n.GetKeyChargraphic().Present() || n.GetKeyInline().Present()',
               text('OPTIONS'), text('('),
               when('n.GetKeyChargraphic().Present()',
                    kw_of('String(n.Chargraphic ? u"CHARGRAPHIC" : u"NOCHARGRAPHIC")', 'KeyChargraphic')),
               when('n.GetKeyInline().Present()', kw_of('String(n.Inline ? u"INLINE" : u"NOINLINE")', 'KeyInline')),
               text(')')),
          when('n.GetKeyOrder().Present()', kw_of('String(n.Order ? u"ORDER" : u"REORDER")', 'KeyOrder')),
          semicolon_plain(),
          code('g.OnText([&](OutText&) { DescribeCpliCompound(g, n); });'),
          end())

# The program block, PROCEDURE and PACKAGE (VAZ/Generation/GenBlocks.cpp).
generator('CpliProgramBlock', custom=True)
generator('CpliProcedure', custom=True)
generator('CpliPackage', custom=True)
generator('CpliDecision', custom=True)

# One ARGn item of NOMAP, NOMAPIN or NOMAPOUT.
generator('CpliNomap',
          begin('Phrase'), kw_of('String(u"ARG") + Whole(n.Index, 0)', 'Key'), end())
