# Generators of the parts of a DEFAULT item: a range of names and the
# target (RANGE, DESCRIPTORS or RANGE(*)). A kind outside the known ones
# writes the placeholder comment and generation goes on.
from genschema import *

generator('CpliRange',
          begin('Phrase'),
          when('n.kind == CpliRange::INTERVAL', text_of('n.First'), text(':'), text_of('n.Last')),
          when('n.kind == CpliRange::PREFIX', text_of('n.First')),
          when('n.kind != CpliRange::INTERVAL && n.kind != CpliRange::PREFIX', placeholder_comment()),
          end())

generator('CpliTarget',
          begin('Phrase'),
          when('n.kind == CpliTarget::RANGE',
               kw('RANGE', 'KeyRange'), text('('), lst('Ranges'), text(')')),
          when('n.kind == CpliTarget::DESCRIPTORS', kw('DESCRIPTORS', 'KeyRange')),
          when('n.kind == CpliTarget::ALL', kw('RANGE', 'KeyRange'), text('('), text('*'), text(')')),
          when('n.kind != CpliTarget::RANGE && n.kind != CpliTarget::DESCRIPTORS && n.kind != CpliTarget::ALL',
               placeholder_comment()),
          end())

# The base of the variable declarations: the common part of every
# declaration, nothing more.
generator('CpliMemoryDeclare', base('CpliDeclare'))
