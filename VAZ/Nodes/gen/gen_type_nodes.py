# Generators of the type nodes that write a type attribute of their own:
# EVENT, FILE, FORMAT, LABEL, HANDLE; the dimension and integer types have no
# attribute text, and the error type writes nothing.
from genschema import *

generator('CpliEvent', begin('Phrase'), kw('EVENT', 'Event'), end())
generator('CpliFile', begin('Phrase'), kw('FILE', 'File'), end())
generator('CpliFormatType', kw('FORMAT', 'KeyFormat'))
generator('CpliLabelType', kw('LABEL', 'Label'))
generator('CpliHandleType', kw('HANDLE', 'KeyHandle'), text('('), son('TypeName'), text(')'))

placeholder('CpliDim', 'a dimension type: its bounds are written by the declaration')
placeholder('CpliInt', 'an integer used as a type: its value is written by the declaration')
# A type that failed to resolve was never written in the source.
generator('CpliErrorType', code('// nothing written'))
