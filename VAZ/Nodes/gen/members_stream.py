# Stream I/O: GET and PUT, the FORMAT statement and format items, and the
# repetition factors of data lists and INITIAL lists.
from schema import *

node('CpliPutGet',
     enumeration('StreamType', 'stLIST stEDIT stDATA stSNAP stFLOW stALL stNONE'),
     key('Key'), key('KeyAllOrFlow', seldom=True), key('KeyData', seldom=True), key('KeyEdit'),
     key('KeyList'),
     key('KeySkip'), key('KeySnap', seldom=True), key('KeyString', seldom=True),
     # A plain int: stored values outside the enumeration are kept as they are.
     enum('type', 'StreamType', default='stNONE', cpp='int',
          doc='the transmission option; stNONE when none'),
     son('AllOrFlow', 'CpliExpr', 48, doc='the operand of ALL, FLOW or SNAP'),
     seq('DataList', 49, doc='the data list of LIST, DATA or EDIT'),
     seq('FormatList', 50, doc='the format list of EDIT'),
     son('Skip', 'CpliExpr', 51, doc='the SKIP count'),
     son('StringClause', 'CpliExpr', 52, doc='the STRING operand'),
     flag('skip', doc='SKIP is written, with or without a count'),
     doc='Common part of GET and PUT.')

node('CpliPut',
     key('KeyLine', seldom=True), key('KeyPage', seldom=True),
     son('Line', 'CpliExpr', 70),
     flag('page'),
     doc='PUT statement.')

node('CpliGet',
     key('KeyCopy'),
     son('CopyClause', 'CpliExpr', 87),
     flag('copy', doc='COPY is written, with or without an operand'),
     doc='GET statement.')

node('CpliFormat',
     key('Key'),
     seq('FormatList', 103),
     doc='FORMAT statement.')

node('CpliFormatItem',
     enumeration('Format', 'fA fB fC fCOLUMN fE fF fG fLINE fP fPAGE fR fSKIP fX fNONE'),
     # Deep copy and restore set the format at once; fNONE until then.
     enum('format', 'Format', default='fNONE'),
     seq('Parameters', 125, doc='the item\'s parameters in source order'),
     ctor('format'),
     doc='One format item of an edit-directed format list.')

node('CpliDuplicate',
     seq('Items', 27, doc='the repeated items'),
     son('Count', 'CpliExpr', 29, doc='the iteration factor'),
     ctor('Items', 'Count'),
     doc='An iteration factor: (count) (items).')

node('CpliDupStr',
     son('Item', 'CpliExpr', 47, doc='the repeated string constant'),
     son('Count', 'CpliExpr', 49, doc='the repetition factor'),
     ctor('Item', 'Count'),
     doc='A repetition factor in front of one string constant.')

node('CpliDoDuplicate',
     seq('Items', 66, doc='the data items repeated'),
     seq('Header', 67, doc='the DO iterations that drive the repetition'),
     ctor('Items', 'Header'),
     doc='A repetitive item of a data list: (items DO ...).')
