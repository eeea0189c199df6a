# Generators of DELAY, DETACH and FREE with its items.
from genschema import *

# DELAY and DETACH write their labels as every other statement does.
generator('CpliDelay',
          *statement(kw('DELAY', 'Key'), text('('), son('Delay'), text(')'), prosynthesis=False))
generator('CpliDetach',
          *statement(kw('DETACH', 'Key'), kw('THREAD', 'KeyThread'), text('('), son('Thread'), text(')'),
                     prosynthesis=False))

# The FREE header alone shows its ";".
generator('CpliFree',
          *statement(kw('FREE', 'Key'), lst('Frees'),
                     code('g.OnHeader([](std::u16string& header) { header += u" ;"; });')))

generator('CpliFreeNode',
          son('Var'), when('n.Area.Get()', text('IN'), text('('), son('Area'), text(')')))
