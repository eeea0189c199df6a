# Generators of the control statements: ENTRY, END, DO, IF, the jumps, the
# empty statement, labels and EXEC. The ones whose text and header differ in
# shape (main entry, DO body, IF units, EXEC body) are written by hand in
# VAZ/Generation/GenControl.cpp.
from genschema import *


# END opens no construct: Back() hands the line the indentation of the block
# it closes, and the enclosing block's generator closes that block. Written
# by hand (an END the parser made for a group an outer END closed too).
generator('CpliEnd', custom=True)

# Only the first of several iterations holds the control variable (DO I = 1,
# 4); the later ones of a repetitive item have none, but their start value.
generator('CpliDoHeader',
          begin('Phrase'),
          when('n.Iterator.Get() || (n.type == CpliDoHeader::dtFOR && n.Init.Get())',
               when('n.Iterator.Get() && !IsImplicitNode(n.Iterator.Get())', son('Iterator'), kw('=', 'EqualKey')),
               son('Init'),
               # BY stays in front of TO where the source wrote it there.
               when('n.By.Get() && !IsSyntheticNode(n.By.Get()) && WrittenBefore(n.ByKey, n.ToKey)',
                    kw('BY', 'ByKey'), son('By')),
               when('n.To.Get()', kw('TO', 'ToKey'), son('To')),
               when('n.By.Get() && !IsSyntheticNode(n.By.Get()) && !WrittenBefore(n.ByKey, n.ToKey)',
                    kw('BY', 'ByKey'), son('By')),
               when('n.Upthru.Get()', kw('UPTHRU', 'UpthruKey'), son('Upthru')),
               when('n.Downthru.Get()', kw('DOWNTHRU', 'DownthruKey'), son('Downthru')),
               when('n.Repeat.Get()', kw('REPEAT', 'RepeatKey'), son('Repeat'))),
          when('n.type == CpliDoHeader::dtINFINITE', kw('LOOP', 'LoopKey')),
          when('n.While.Get()', kw('WHILE', 'WhileKey'), text('('), son('While'), text(')')),
          when('n.Until.Get()', kw('UNTIL', 'UntilKey'), text('('), son('Until'), text(')')),
          end())

generator('CpliDo', custom=True)
generator('CpliDoProsynthesis', custom=True)
generator('CpliIf', custom=True)
generator('CpliEntry', custom=True)
generator('CpliExec', custom=True)
generator('CpliLabel', custom=True)

# GO TO written as two words keeps both keywords; GOTO, and a jump made by a
# transformation (no TO position), is written as one word.
generator('CpliGoto',
          *statement(when('n.To.Present()', kw('GO', 'Key'), kw('TO', 'To')),
                     when('!n.To.Present()', kw('GOTO', 'Key')),
                     son('Label')))

# LEAVE, ITERATE and EXIT write their labels like every other statement: a
# label dropped here would leave GO TO statements without their target.
generator('CpliLeave',
          *statement(kw('LEAVE', 'Key'), any_son('Label'), prosynthesis=False))
generator('CpliIterate',
          *statement(kw('ITERATE', 'Key'), any_son('Label'), prosynthesis=False))
generator('CpliExit',
          *statement(node_kw('EXIT'), prosynthesis=False))

# The empty statement writes into the construct around it; its header shows
# the ";" it consists of.
generator('CpliEmpty',
          prefix(), semicolon_key(), code('g.OnHeader([](std::u16string& header) { header += u" ;"; });'))
