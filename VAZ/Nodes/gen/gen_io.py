# Generators of the I/O statement base, the file description and the DELETE,
# LOCATE, FLUSH, FETCH and DISPLAY statements. Options come out in a fixed
# order of each statement, whatever their order in the source.
from genschema import *


def _option(word, member):
    """WORD ( son ) when the son is set."""
    return when('n.%s.Get()' % member, text(word), text('('), son(member), text(')'))


def _file():
    """FILE ( file ), written even without a file son."""
    return [text('FILE'), text('('), son('File'), text(')')]


# Only a node of exactly the base class runs this.
placeholder('CpliIOStatement', 'the base of the record and stream I/O statements')

# Every statement here writes its labels and condition prefixes, as every
# other statement does, so that jumps to it keep their target.
generator('CpliDelete',
          *statement(node_kw('DELETE'), *_file(), _option('KEY', 'Key'), _option('EVENT', 'Event'),
                     prosynthesis=False))

generator('CpliLocate',
          *statement(node_kw('LOCATE'), son('BasedVar'), *_file(),
                     _option('SET', 'Set'), _option('KEYFROM', 'Keyfrom'),
                     prosynthesis=False))

generator('CpliFlush',
          *statement(kw('FLUSH', 'KeyFlush'), kw('FILE', 'KeyFile'), text('('), son('File'), text(')'),
                     level='Paragraph', prosynthesis=False))

# SET and TITLE are written when their keyword was: a pointer without the
# keyword is no option of the source.
generator('CpliFetch',
          *statement(kw('FETCH', 'Key'), lst('Procedures'),
                     when('n.KeySet.Present()', kw('SET', 'KeySet'), text('('), son('Pointer'), text(')')),
                     when('n.KeyTitle.Present()', kw('TITLE', 'KeyTitle'), text('('), son('Title'), text(')')),
                     level='Paragraph', prosynthesis=False))

# EVENT is written too: the model holds it, and the statement means
# something else without it.
generator('CpliDisplay',
          *statement(kw('DISPLAY', 'Key'), text('('), son('Message'), text(')'),
                     _option('REPLY', 'Reply'), _option('EVENT', 'Event'),
                     level='Paragraph', prosynthesis=False))

generator('CpliFileDescr', custom=True)

# The format list is always bracketed, even when missing or empty. No rule
# rewrites a FORMAT statement, so it never stands for an original form.
generator('CpliFormat',
          *statement(kw('FORMAT', 'Key'), text('('), lst('FormatList', omitted=True), text(')'),
                     prosynthesis=False))

# Format items: the letter, then the live parameters (P's picture without
# brackets). Written by hand.
generator('CpliFormatItem', custom=True)

# GET: its data-transfer form is shared with PUT (GenStream.h); by hand.
generator('CpliGet', custom=True)
