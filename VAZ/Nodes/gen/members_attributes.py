# The declaration-attribute classes: the attribute set of a declaration (mask
# and keywords as written) and, on top of it, every attribute that takes an
# argument. CpliAttribute's mask and keyword list are stored, copied, dumped
# and visited by hand (VAZ/DeclareAttributes/AttributeNodes.cpp).
from schema import *

node('CpliAttribute',
     raw('mask', '_int256_', store=False, copy=False, dump=False,
         doc='one bit per Attr present'),
     raw('items', 'VAZ::packed_list<AttrItem>', store=False, copy=False, dump=False,
         doc='the keywords as written, in source order; copies share the block'),
     downcast=False,
     custom_itertext=True,
     decl='''
    // Marks of the parser's working sets (PliAttr), declared first so that
    // they take the padding behind CpliNode's marks instead of a word at the
    // end. Not stored, copied or dumped.
    // Set by the DEFAULT application so that a set receives the rules once.
    bool defaultsApplied = false;
    // Made by a contextual use from its implied attributes alone (a copy
    // is not): the registry may keep it for the next such use.
    bool contextual = false;

    // The tag of the class's own registration under "CpliAttribute" (set at
    // load); its objects report the family tag of "pliAttribute".
    static int SerialTag;

    _int256_ GetMask() const { return mask; }
    void SetMask(const _int256_& m) { mask = m; }
    bool Is(Attr a) const { return mask.Is(a); }
    // Sets the bit only: no keyword item.
    void Set(Attr a) { mask.Set(a); }
    // The attributes present that conflict with a.
    _int256_ Conflicts(Attr a) const { return ConfBits(a) & mask; }

    const VAZ::packed_list<AttrItem>& GetItems() const { return items; }
    // Builders push the keywords as they read them and reverse once at the
    // end, so that the list holds source order without walking it per item.
    void PushItem(const KeyLex& key, Attr a) { items.Push(AttrItem{key, a}); }
    void ReverseItems() { items.Reverse(); }

    // "AttrList:" followed by the attribute texts of the mask and "; ".
    String Info() override;
    void Serialize(ObjectStore& store) override;
    void Assign(CNode* source, NodeCopier* copier) override;
''',
     doc='The attribute set of a declaration: mask and attribute keywords as written.')

# The attributes most sets leave out are seldom set; those that even the sets
# with one of them leave out are rare, in a part of their own.
node('CpliAttrBase',
     enumeration('InitialTo', 'iVARYINGZ iVARYING iNONVARYING iNONE'),
     enumeration('Organization', 'oCONSECUTIVE oINDEXED oRELATIVE'),
     seq('Dims', 29),
     son('Value', 'CpliExpr', 32, seldom=True),
     string('externalname', seldom=True),
     string('environmentoptions', seldom='rare',
            doc='the ENVIRONMENT options of other systems as written, each ended by a line end'),
     son('Pattern', 'CpliExpr', 37, seldom='rare'),
     integer('precision'),
     integer('scale'),
     son('CharacterBound', 'CpliBound', 44),
     son('AreaBound', 'CpliBound', 47, seldom='rare'),
     seq('Params', 50, seldom=True),
     son('Returns', 'CpliDeclare', 51, seldom=True),
     seq('Nomap', 52, doc='CpliNomap items in source order', seldom='rare'),
     seq('NomapIn', 53, seldom='rare'),
     seq('NomapOut', 54, seldom='rare'),
     seq('GenericParams', 57, seldom='rare'),
     seq('WhenParams', 60, seldom='rare'),
     son('OffsetArea', 'CpliExpr', 63, seldom='rare'),
     son('FileTitle', 'CpliExpr', 66, get='GetFileTitleA', seldom='rare'),
     son('FileLinesize', 'CpliExpr', 67, seldom='rare'),
     son('FilePagesize', 'CpliExpr', 68, seldom='rare'),
     son('FileRef', 'CpliExpr', 69, seldom=True),
     string('picture', seldom=True),
     enum('initialto', 'InitialTo', default='iNONE', seldom='rare'),
     son('Based', 'CpliExpr', 84, seldom=True),
     son('Defined', 'CpliDefined', 85, seldom=True),
     seq('Initial', 86),
     son('InitialCall', 'CpliCall', 87, seldom='rare'),
     son('Position', 'CpliExpr', 88, seldom='rare'),
     son('Keylength', 'CpliExpr', 91, seldom='rare'),
     son('Keyloc', 'CpliExpr', 92, seldom='rare'),
     son('Recsize', 'CpliExpr', 93, seldom='rare'),
     son('Regional', 'CpliExpr', 94, seldom='rare'),
     enum('organization', 'Organization', seldom='rare'),
     son('Like', 'CpliExpr', 105, seldom=True),
     seq('Values', 108, seldom=True),
     son('TypeOf', 'CpliExpr', 110, seldom='rare'),
     son('Handle', 'CpliExpr', 111, seldom='rare'),
     son('Ordinal', 'CpliExpr', 112, seldom='rare'),
     # Named apart from CpliAttribute::Set(Attr), which a member "Set" would hide.
     son('SetLocator', 'CpliExpr', 115, get='GetSet', set='SetSet', xml='Set', seldom='rare'),
     son('In', 'CpliExpr', 116, seldom='rare'),
     doc='The attribute set of one declaration, DEFINE ORDINAL or DEFAULT item, '
         'with its attribute-valued sons.')
