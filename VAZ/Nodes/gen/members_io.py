# Record I/O: the file description and the statements that name a file.
# (GET and PUT, which also derive from CpliIOStatement, are with stream I/O.)
from schema import *

node('CpliFileDescr',
     enumeration('Buffering', 'bNONE bBUFFERED bUNBUFFERED'),
     enumeration('Access', 'aNONE aSEQUENTIAL aDIRECT aTRANSIENT'),
     enumeration('Usage', 'uNONE uSTREAM uRECORD'),
     enumeration('Function', 'fNONE fINPUT fOUTPUT fUPDATE'),
     enumeration('Organization', 'oNONE oCONSECUTIVE oINDEXED oRELATIVE'),
     enum('buffering', 'Buffering'),
     enum('access', 'Access'),
     enum('usage', 'Usage'),
     enum('function', 'Function'),
     key('KeyBuffering', seldom=True), key('KeyAccess', seldom=True), key('KeyUsage'),
     key('KeyFunction'),
     flag('backwards'), flag('exclusive'), flag('print'), flag('keyed'),
     key('KeyBackwards', seldom=True), key('KeyExclusive', seldom=True),
     key('KeyPrint', seldom=True), key('KeyKeyed'),
     enum('organization', 'Organization'),
     key('KeyOrganization', seldom=True),
     son('keylength', 'CpliExpr', 85),
     son('keyloc', 'CpliExpr', 86),
     son('recsize', 'CpliExpr', 87),
     son('regional', 'CpliExpr', 88),
     key('KeyKeylength', seldom=True), key('KeyKeyloc', seldom=True),
     key('KeyRecsize', seldom=True), key('KeyRegional', seldom=True),
     flag('bkwd'), flag('consecutive'), flag('ctlasa'), flag('genkey'), flag('graphic'),
     flag('scalarvarying'), flag('vsam'),
     # The keyword records of GRAPHIC and GENKEY stand in the other order than
     # their flags; the stored form keeps both orders.
     key('KeyBkwd', seldom=True), key('KeyConsecutive', seldom=True), key('KeyCtlasa', seldom=True),
     key('KeyGraphic', seldom=True),
     key('KeyGenkey', seldom=True), key('KeyScalarvarying', seldom=True), key('KeyVsam'),
     doc='File attributes and ENVIRONMENT options of a file declaration or OPEN.')

node('CpliIOStatement',
     key('KeyFile'),
     son('File', 'CpliExpr', 122),
     cast_line=129,
     doc='A statement with a FILE option.')

node('CpliOpen',
     key('KeyOpen'), key('KeyLineSize', seldom=True), key('KeyPageSize', seldom=True),
     key('KeyTitle'),
     son('LineSize', 'CpliExpr', 139),
     son('PageSize', 'CpliExpr', 140),
     son('Title', 'CpliExpr', 141),
     son('FileDescr', 'CpliFileDescr', 143))

node('CpliClose', key('KeyClose'))

node('CpliRead',
     key('KeyRead', seldom=True), key('KeyInto'), key('KeyIgnore', seldom=True),
     key('KeyKey', seldom=True), key('KeyKeyto', seldom=True),
     key('KeySet', seldom=True), key('KeyEvent', seldom=True),
     son('Into', 'CpliExpr', 177),
     son('Ignore', 'CpliExpr', 178),
     son('Key', 'CpliExpr', 179),
     son('Keyto', 'CpliExpr', 180),
     son('Set', 'CpliExpr', 181),
     son('Event', 'CpliExpr', 182),
     flag('nolock', doc='NOLOCK given'))

node('CpliWrite',
     key('KeyWrite', seldom=True), key('KeyFrom'), key('KeyKeyfrom', seldom=True),
     key('KeyKeyto', seldom=True), key('KeyEvent', seldom=True),
     son('From', 'CpliExpr', 204),
     son('Keyfrom', 'CpliExpr', 205),
     son('Keyto', 'CpliExpr', 206),
     son('Event', 'CpliExpr', 207))

node('CpliRewrite',
     key('KeyRewrite', seldom=True), key('KeyFrom'),
     key('KeyIgnore', seldom=True, doc='no son of its own'),
     key('KeyKey', seldom=True), key('KeyEvent', seldom=True),
     son('From', 'CpliExpr', 227),
     son('Key', 'CpliExpr', 228),
     son('Event', 'CpliExpr', 229))

node('CpliLocate',
     key('KeyLocate'), key('KeyBasedVar'), key('KeySet'), key('KeyKeyfrom'),
     son('BasedVar', 'CpliExpr', 248),
     son('Set', 'CpliExpr', 249),
     son('Keyfrom', 'CpliExpr', 250))

node('CpliDelete',
     key('KeyDelete'), key('KeyKey'), key('KeySet', doc='no son of its own'), key('KeyEvent'),
     son('Key', 'CpliExpr', 269),
     son('Event', 'CpliExpr', 270))

node('CpliUnlock',
     key('KeyUnlock'), key('KeyKey'),
     son('Key', 'CpliExpr', 285))

node('CpliFlush', key('KeyFlush'))
