# Generators of the record I/O statements READ, REWRITE, WRITE and UNLOCK.
# Options come out in a fixed order of each statement, as plain words.
from genschema import *


def _option(word, member):
    """WORD ( son ) when the son is set."""
    return when('n.%s.Get()' % member, text(word), text('('), son(member), text(')'))


def _always(word, member):
    """WORD ( son ), the brackets written even without a son."""
    return [text(word), text('('), son(member), text(')')]


# READ writes one of three forms, the first whose son is set: INTO (with
# KEY and NOLOCK, or KEYTO, then EVENT), SET (with KEY or KEYTO) or IGNORE
# (with EVENT).
generator('CpliRead',
          *statement(node_kw('READ'), *_always('FILE', 'File'),
                     when('n.Into.Get()', *_always('INTO', 'Into'),
                          when('n.Key.Get()', *_always('KEY', 'Key'), when('n.nolock', text('NOLOCK'))),
                          when('!n.Key.Get()', _option('KEYTO', 'Keyto')),
                          _option('EVENT', 'Event')),
                     when('!n.Into.Get() && n.Set.Get()', *_always('SET', 'Set'),
                          _option('KEY', 'Key'),
                          when('!n.Key.Get()', _option('KEYTO', 'Keyto'))),
                     when('!n.Into.Get() && !n.Set.Get() && n.Ignore.Get()', *_always('IGNORE', 'Ignore'),
                          _option('EVENT', 'Event')),
                     prosynthesis=False))

generator('CpliRewrite',
          *statement(node_kw('REWRITE'), *_always('FILE', 'File'), _option('FROM', 'From'),
                     _option('KEY', 'Key'), _option('EVENT', 'Event'), prosynthesis=False))

# KEYFROM, KEYTO and EVENT are written too: the statement means something
# else without them.
generator('CpliWrite',
          *statement(node_kw('WRITE'), _option('FILE', 'File'), _option('FROM', 'From'),
                     _option('KEYFROM', 'Keyfrom'), _option('KEYTO', 'Keyto'), _option('EVENT', 'Event'),
                     prosynthesis=False))

generator('CpliUnlock',
          *statement(node_kw('UNLOCK'), *_always('FILE', 'File'), *_always('KEY', 'Key'), prosynthesis=False))

# PUT (VAZ/Generation/GenPut.cpp).
generator('CpliPut', custom=True)

# Only a node of exactly the stream base runs this: a paragraph with the
# placeholder comment and ";".
generator('CpliPutGet', begin('Paragraph'), placeholder_comment(), semicolon_plain(), end())

# OPEN and the multi-item OPEN or CLOSE (VAZ/Generation/GenOpen.cpp).
generator('CpliOpen', custom=True)
generator('CpliMultiStatProsynthesis', custom=True)
