# Type constructors: the data attributes of a declaration as a small tree.
from schema import *

node('CpliConstructor',
     enumeration('InitialTo', 'iVARYINGZ iVARYING iNONVARYING iNONE', last=True),
     key('KeyInitial', seldom=True),
     seq('Initial', 28, doc='the INITIAL values'),
     son('InitialCall', 'CpliCall', 29, doc='the call of INITIAL CALL'),
     enum('initialto', 'InitialTo', default='iNONE', doc='the string kind of INITIAL TO'),
     doc='What every declared item may have: INITIAL values or INITIAL CALL.')

# The Parameters lists hold links to descriptions owned elsewhere; they are
# made by the constructors and never released by the node.
node('CpliEntryConstructor',
     # One class scope holds one last_elem_in_enum: the caller's.
     enumeration('Caller', 'cASSEMBLER cCOBOL cFORTRAN cRPG cNONE', last=True),
     enumeration('Linkage', 'lCDECL lCDECL16 lFASTCALL16 lOPTLINK lPASCAL16 lSTDCALL lSYSTEM'),
     key('KeyEntry'), key('KeyReturns'),
     linklist('Parameters', 53, make='new NodeRefPList()', doc='the parameter descriptions'),
     son('Returns', 'CpliDeclare', 55, doc='the RETURNS description'),
     seq('SubDeclares', 56),
     seq('Nomap', 58, doc='CpliNomap items'),
     seq('NomapIn', 59),
     seq('NomapOut', 60),
     flag('Fetchable'), flag('ByAddr'), flag('Retcode'), flag('Descriptor'), flag('Reducible'),
     flag('Inter'), flag('Limited'),
     enum('caller', 'Caller', doc='set by the creator'),
     enum('linkage', 'Linkage', doc='set by the creator'),
     key('KeyFetchable', seldom=True), key('KeyByAddr', seldom=True),
     key('KeyRetcode', seldom=True), key('KeyDescriptor', seldom=True),
     key('KeyReducible', seldom=True), key('KeyCaller', seldom=True),
     key('KeyLinkage', seldom=True), key('KeyInter', seldom=True),
     key('KeyLimited', seldom=True),
     doc='ENTRY with its parameters, RETURNS and options.')

node('CpliGenericConstructor',
     key('KeyGeneric'),
     linklist('Parameters', 113, make='new NodeRefPList()', doc="the alternatives' descriptions"),
     seq('SubDeclares', 115),
     doc='GENERIC.')

node('CpliWhenConstructor',
     key('KeyWhen'),
     linklist('Parameters', 131, make='new NodeRefPList()'),
     seq('SubDeclares', 133),
     doc='A WHEN alternative of GENERIC.')

node('CpliStructureConstructor',
     key('KeyLike'),
     son('Like', 'CpliExpr', 148, doc='the LIKE reference'),
     seq('Fields', 150, doc="the structure's members"),
     decl='''
    // A structure constructor with an empty field list.
    static CpliStructureConstructor* Create();
''',
     doc='A structure, by its fields or by LIKE.')

node('CpliAreaConstructor',
     key('KeyArea'), key('KeyNative', seldom=True),
     flag('native', doc='set by the creator'),
     son('Bound', 'CpliBound', 178, doc='the area size'),
     doc='AREA with its size.')

node('CpliStringConstructor',
     son('Type', 'CpliType', 191, doc='the string type'),
     son('Bound', 'CpliBound', 192, doc='the length'),
     key('KeyString'),
     doc='A string type with its length.')

node('CpliArrayConstructor',
     seq('Dimensions', 206, doc='CpliDimension nodes'),
     son('Item', 'CpliConstructor', 208, doc='the description of one element'),
     key('Lp', doc='the parenthesis opening the dimensions'),
     decl='''
    // An array constructor with an empty dimension list.
    static CpliArrayConstructor* Create();
''',
     doc='Dimensions around an element description.')

node('CpliSimpleConstructor',
     son('Type', 'CpliType', 232),
     doc='Any other type, given as a type node.')

node('CpliOffsetConstructor',
     son('Area', 'CpliExpr', 245, doc='the area of OFFSET'),
     key('Offset'),
     doc='OFFSET with its area.')

node('CpliProsynthesisConstructor',
     link('Expression', 'CpliExpr', 260, doc='the expression whose type is meant'),
     ctor('Expression'),
     doc='Refers to an expression instead of holding sons.')
