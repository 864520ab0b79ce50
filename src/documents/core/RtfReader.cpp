// RTF reader: turns an RTF 1 file into the body, page header and footer and page set-up of a
// ReportDocument.
// One pass over the bytes, a stack of group states, text gathered in runs of one format; unknown
// control words and starred destinations are skipped without losing the text around them.
#include "documents/core/ReportDocument.h"
#include "documents/core/ReportFields.h"
#include "documents/core/RtfLists.h"
#include "documents/core/RtfPictures.h"
#include "documents/core/RtfUnits.h"
#include "platform/core/TextCodec.h"

#include <QHash>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using namespace RtfUnits;

constexpr int kMaxTwips = 31680;     // 22 inches: the largest length Word accepts
constexpr int kMaxColumns = 63;      // Word's limit of cells in a row
constexpr int kMaxTabs = 64;
constexpr int kMaxFontNameBytes = 256;
constexpr int kMaxFieldInstruction = 256; // characters of a field's instruction kept
constexpr size_t kMaxFieldNesting = 8;

// Page header and footer documents, as ReportDocument::bands() lists them.
enum Band : quint8 { HeaderBand, FooterBand, FirstHeaderBand, FirstFooterBand, kBandCount };
constexpr int kMaxTableDepth = 8;    // tables inside cells of tables, at most this deep
constexpr int kMaxLists = 1024;      // list definitions and overrides kept
constexpr int kMaxLevelText = 64;    // characters of a level's label or a \pn text
// Qt touches every item of a list when one is added: a long list goes on in a new list starting
// at the next number, so that reading stays linear; past the last list a document may make, items
// are plain paragraphs.
constexpr int kMaxListItems = 256;
constexpr int kMaxListObjects = 20000;

enum class Kw : quint8 {
    Unknown,
    // destinations
    FontTable, ColorTable, Band, Picture, ShapePicture, SkipDest, Field, FieldInst, FieldResult,
    ListTable, ListOverrideTable, LevelText, Pn, PnText, NestTableProps,
    // lists
    List, ListLevel, ListOverride, ListId, LevelNfc, LevelStartAt, Ls, Ilvl,
    PnLevel, PnKind, PnStart,
    // document
    AnsiCpg, Deff, Mac, Pc, Pca,
    // font and colour tables
    F, FCharset, Cpg, Red, Green, Blue,
    // characters
    Plain, B, I, Ul, UlNone, Strike, Fs, Cf, Highlight, Super, Sub, NoSuperSub,
    // paragraphs
    Pard, Ql, Qc, Qr, Qj, Li, Ri, Fi, Sb, Sa, Sl, SlMult, InTbl, PageBb, Tx, Tqr, Tqc, Tqdec, Tb,
    // breaks and special characters
    Par, Sect, Line, Tab, Page, Cell, Row, Char, PageNumber,
    // tables
    Trowd, Cellx, TrGaph, TrLeft, CellPad, RowPad, BorderSide, BorderStyle, BorderNone, BorderWidth, Itap, NestCell, NestRow,
    // unicode and binary data
    U, Uc, Bin,
    // page set-up
    PaperW, PaperH, MargL, MargR, MargT, MargB, HeaderY, FooterY, TitlePg, SectionDefaults,
    // pictures
    PngBlip, JpegBlip, OtherBlip, PicW, PicH, PicWGoal, PicHGoal, PicScaleX, PicScaleY,
};

struct KwInfo {
    Kw kw;
    int value = 0; // the character for Kw::Char
};

const std::unordered_map<std::string_view, KwInfo> &Keywords()
{
    static const std::unordered_map<std::string_view, KwInfo> table = {
        {"fonttbl", {Kw::FontTable}}, {"colortbl", {Kw::ColorTable}},
        {"header", {Kw::Band, HeaderBand}}, {"headerl", {Kw::Band, HeaderBand}}, {"headerr", {Kw::Band, HeaderBand}},
        {"headerf", {Kw::Band, FirstHeaderBand}}, {"footer", {Kw::Band, FooterBand}}, {"footerl", {Kw::Band, FooterBand}},
        {"footerr", {Kw::Band, FooterBand}}, {"footerf", {Kw::Band, FirstFooterBand}},
        {"field", {Kw::Field}}, {"fldinst", {Kw::FieldInst}}, {"fldrslt", {Kw::FieldResult}}, {"chpgn", {Kw::PageNumber, 0}},
        {"chdate", {Kw::PageNumber, 1}}, {"chtime", {Kw::PageNumber, 2}},
        {"pict", {Kw::Picture}}, {"shppict", {Kw::ShapePicture}},
        {"stylesheet", {Kw::SkipDest}}, {"info", {Kw::SkipDest}},
        {"footnote", {Kw::SkipDest}}, {"annotation", {Kw::SkipDest}},
        {"objdata", {Kw::SkipDest}}, {"nonshppict", {Kw::SkipDest}}, {"tc", {Kw::SkipDest}},
        {"tcn", {Kw::SkipDest}}, {"xe", {Kw::SkipDest}}, {"txe", {Kw::SkipDest}}, {"rxe", {Kw::SkipDest}},
        {"atnid", {Kw::SkipDest}}, {"atnauthor", {Kw::SkipDest}}, {"private", {Kw::SkipDest}},
        // lists: the labels written for readers without lists are skipped, the lists make them again
        {"listtable", {Kw::ListTable}}, {"listoverridetable", {Kw::ListOverrideTable}},
        {"list", {Kw::List}}, {"listlevel", {Kw::ListLevel}}, {"listoverride", {Kw::ListOverride}},
        {"listid", {Kw::ListId}}, {"levelnfc", {Kw::LevelNfc}}, {"levelnfcn", {Kw::LevelNfc}},
        {"levelstartat", {Kw::LevelStartAt}}, {"leveltext", {Kw::LevelText}},
        {"listname", {Kw::SkipDest}}, {"levelnumbers", {Kw::SkipDest}}, {"lfolevel", {Kw::SkipDest}},
        {"listtext", {Kw::SkipDest}}, {"pntext", {Kw::SkipDest}}, {"listpicture", {Kw::SkipDest}},
        {"ls", {Kw::Ls}}, {"ilvl", {Kw::Ilvl}},
        {"pn", {Kw::Pn}}, {"pntxta", {Kw::PnText, 1}}, {"pntxtb", {Kw::PnText, 0}},
        {"pnlvlbody", {Kw::PnLevel, 10}}, {"pnlvlblt", {Kw::PnLevel, 11}}, {"pnlvlcont", {Kw::PnLevel, 12}},
        {"pnlvl", {Kw::PnLevel, -1}}, {"pnstart", {Kw::PnStart}},
        {"pndec", {Kw::PnKind, 0}}, {"pnucrm", {Kw::PnKind, 1}}, {"pnlcrm", {Kw::PnKind, 2}},
        {"pnucltr", {Kw::PnKind, 3}}, {"pnlcltr", {Kw::PnKind, 4}}, {"pnord", {Kw::PnKind, 0}},
        {"pncard", {Kw::PnKind, 0}}, {"pnordt", {Kw::PnKind, 0}},
        // nested tables: the copy for readers without them is skipped
        {"itap", {Kw::Itap}}, {"nestcell", {Kw::NestCell}}, {"nestrow", {Kw::NestRow}},
        {"nesttableprops", {Kw::NestTableProps}}, {"nonesttables", {Kw::SkipDest}},
        {"ansicpg", {Kw::AnsiCpg}}, {"deff", {Kw::Deff}}, {"mac", {Kw::Mac}}, {"pc", {Kw::Pc}}, {"pca", {Kw::Pca}},
        {"f", {Kw::F}}, {"fcharset", {Kw::FCharset}}, {"cpg", {Kw::Cpg}},
        {"red", {Kw::Red}}, {"green", {Kw::Green}}, {"blue", {Kw::Blue}},
        {"plain", {Kw::Plain}}, {"b", {Kw::B}}, {"i", {Kw::I}},
        {"ul", {Kw::Ul}}, {"uld", {Kw::Ul}}, {"uldash", {Kw::Ul}}, {"uldashd", {Kw::Ul}}, {"uldashdd", {Kw::Ul}},
        {"uldb", {Kw::Ul}}, {"ulth", {Kw::Ul}}, {"ulw", {Kw::Ul}}, {"ulwave", {Kw::Ul}}, {"ulnone", {Kw::UlNone}},
        {"strike", {Kw::Strike}}, {"striked", {Kw::Strike}}, {"fs", {Kw::Fs}}, {"cf", {Kw::Cf}},
        {"highlight", {Kw::Highlight}}, {"cb", {Kw::Highlight}}, {"chcbpat", {Kw::Highlight}},
        {"super", {Kw::Super}}, {"sub", {Kw::Sub}}, {"nosupersub", {Kw::NoSuperSub}},
        {"pard", {Kw::Pard}}, {"ql", {Kw::Ql}}, {"qc", {Kw::Qc}}, {"qr", {Kw::Qr}}, {"qj", {Kw::Qj}},
        {"li", {Kw::Li}}, {"lin", {Kw::Li}}, {"ri", {Kw::Ri}}, {"rin", {Kw::Ri}}, {"fi", {Kw::Fi}},
        {"sb", {Kw::Sb}}, {"sa", {Kw::Sa}}, {"sl", {Kw::Sl}}, {"slmult", {Kw::SlMult}},
        {"intbl", {Kw::InTbl}}, {"pagebb", {Kw::PageBb}}, {"tx", {Kw::Tx}}, {"tqr", {Kw::Tqr}},
        {"tqc", {Kw::Tqc}}, {"tqdec", {Kw::Tqdec}}, {"tb", {Kw::Tb}},
        {"par", {Kw::Par}}, {"sect", {Kw::Sect}}, {"line", {Kw::Line}}, {"tab", {Kw::Tab}},
        {"page", {Kw::Page}}, {"cell", {Kw::Cell}}, {"row", {Kw::Row}},
        {"emdash", {Kw::Char, 0x2014}}, {"endash", {Kw::Char, 0x2013}}, {"emspace", {Kw::Char, 0x2003}},
        {"enspace", {Kw::Char, 0x2002}}, {"qmspace", {Kw::Char, 0x2005}}, {"bullet", {Kw::Char, 0x2022}},
        {"lquote", {Kw::Char, 0x2018}}, {"rquote", {Kw::Char, 0x2019}}, {"ldblquote", {Kw::Char, 0x201C}},
        {"rdblquote", {Kw::Char, 0x201D}}, {"zwj", {Kw::Char, 0x200D}}, {"zwnj", {Kw::Char, 0x200C}},
        {"clpadl", {Kw::CellPad}}, {"trpaddl", {Kw::RowPad}},
        {"trowd", {Kw::Trowd}}, {"cellx", {Kw::Cellx}}, {"trgaph", {Kw::TrGaph}}, {"trleft", {Kw::TrLeft}},
        {"clbrdrt", {Kw::BorderSide, 0}}, {"clbrdrl", {Kw::BorderSide, 1}}, {"clbrdrb", {Kw::BorderSide, 2}},
        {"clbrdrr", {Kw::BorderSide, 3}}, {"trbrdrt", {Kw::BorderSide, 4}}, {"trbrdrl", {Kw::BorderSide, 4}},
        {"trbrdrb", {Kw::BorderSide, 4}}, {"trbrdrr", {Kw::BorderSide, 4}}, {"trbrdrh", {Kw::BorderSide, 4}},
        {"trbrdrv", {Kw::BorderSide, 4}}, {"brdrt", {Kw::BorderSide, -1}}, {"brdrl", {Kw::BorderSide, -1}},
        {"brdrb", {Kw::BorderSide, -1}}, {"brdrr", {Kw::BorderSide, -1}}, {"brdrbox", {Kw::BorderSide, -1}},
        {"brdrnone", {Kw::BorderNone}}, {"brdrnil", {Kw::BorderNone}}, {"brdrw", {Kw::BorderWidth}},
        {"brdrs", {Kw::BorderStyle}}, {"brdrth", {Kw::BorderStyle}},
        {"brdrsh", {Kw::BorderStyle}}, {"brdrdb", {Kw::BorderStyle}}, {"brdrdot", {Kw::BorderStyle}},
        {"brdrdash", {Kw::BorderStyle}}, {"brdrhair", {Kw::BorderStyle}}, {"brdrtriple", {Kw::BorderStyle}},
        {"u", {Kw::U}}, {"uc", {Kw::Uc}}, {"bin", {Kw::Bin}},
        {"paperw", {Kw::PaperW}}, {"paperh", {Kw::PaperH}}, {"pgwsxn", {Kw::PaperW}}, {"pghsxn", {Kw::PaperH}},
        {"margl", {Kw::MargL}}, {"margr", {Kw::MargR}}, {"margt", {Kw::MargT}}, {"margb", {Kw::MargB}},
        {"marglsxn", {Kw::MargL}}, {"margrsxn", {Kw::MargR}}, {"margtsxn", {Kw::MargT}},
        {"margbsxn", {Kw::MargB}}, {"headery", {Kw::HeaderY}}, {"footery", {Kw::FooterY}}, {"titlepg", {Kw::TitlePg}},
        {"sectd", {Kw::SectionDefaults}},
        {"pngblip", {Kw::PngBlip}}, {"jpegblip", {Kw::JpegBlip}}, {"emfblip", {Kw::OtherBlip}},
        {"wmetafile", {Kw::OtherBlip}}, {"macpict", {Kw::OtherBlip}}, {"dibitmap", {Kw::OtherBlip}},
        {"wbitmap", {Kw::OtherBlip}}, {"pmmetafile", {Kw::OtherBlip}},
        {"picw", {Kw::PicW}}, {"pich", {Kw::PicH}}, {"picwgoal", {Kw::PicWGoal}}, {"pichgoal", {Kw::PicHGoal}},
        {"picscalex", {Kw::PicScaleX}}, {"picscaley", {Kw::PicScaleY}},
    };
    return table;
}

struct CharState {
    int font = -1; // RTF font number; -1: the document's default font
    int halfPoints = 24;
    int fg = 0, bg = 0; // colour table indexes; 0: automatic
    qint8 vertical = 0; // 1 superscript, -1 subscript
    bool bold = false, italic = false, underline = false, strike = false;
    bool operator==(const CharState &) const = default;
};

struct ParState {
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    quint8 align = 0; // 0 left, 1 centre, 2 right, 3 justified
    bool slMult = false;
    bool inTable = false;
    qint8 itap = -1; // nesting depth of tables (\itap); -1: as \intbl says
    bool pageBreakBefore = false;
    qint16 ls = 0;   // list override (\ls) and level (\ilvl) of the paragraph
    qint8 ilvl = 0;
    QTextOption::TabType tabKind = QTextOption::LeftTab; // kind of the next \tx
    QList<QTextOption::Tab> tabs;
    // Word 95 numbering (\pn): kind 0 none, 1 numbered, 2 bullet, 3 continued paragraph
    quint8 pnKind = 0;
    qint8 pnLevel = 0;
    qint8 pnNfc = 0;
    int pnStart = 1;
    QString pnBefore, pnAfter;
};

// Depth of tables a paragraph's content goes into.
int TableDepth(const ParState &p)
{
    return qBound(0, qMax(int(p.itap), p.inTable ? 1 : 0), kMaxTableDepth);
}

enum class Dest : quint8 { Text, Skip, FontTable, ColorTable, Picture, ListTable, ListOverrides, LevelText, Pn, PnText, FieldInst };
enum class Role : quint8 { None, Band, Picture, LevelText, Pn, PnBefore, PnAfter, Field };

// One table being filled, at one depth of nesting.
struct TableLevel {
    QTextTable *table = nullptr;
    int row = 0, col = 0, cursorCol = -1;
    bool rowOpen = false;
    bool afterRow = false; // a row just ended: a paragraph at this depth adds the next row
    int widthsFrom = 0;    // number of columns whose widths a row definition gave
};

// Where the text of one document goes, with the table being filled there.
struct Output {
    QTextCursor cursor;
    std::vector<TableLevel> tables; // the outermost first
    bool pendingBreak = false;   // a \par ended the block; the next content starts a new one
    bool blockDirty = false;     // content since the last paragraph end
    bool breakBeforeNext = false; // \page: the next paragraph starts a page
    bool blockBreakBefore = false;
    // The list of each override and level, or of each \pn kind, with the format it was made for.
    struct ListRun {
        QPointer<QTextList> list; // Qt deletes a list whose last item left it
        QTextListFormat format;
    };
    QHash<qint64, ListRun> lists;
    int listsMade = 0;
};

struct Group {
    Dest dest = Dest::Text;
    Role role = Role::None;
    bool starred = false;
    quint8 band = HeaderBand; // for Role::Band
    bool nestProps = false; // \nesttableprops: the row definition of a nested table
    int uc = 1;
    Output *out = nullptr;
    CharState chr;
    ParState par;
};

struct FontInfo {
    QByteArray name;
    QString family;
    int codePage = 0;
};

struct CellDef {
    int x = 0;
    std::array<qint16, 4> border{}; // top, left, bottom, right, in twips; 0: none
};

struct RowDef {
    std::vector<CellDef> cells;
    CellDef pending; // borders of the cell whose \cellx comes next
    int gaph = -1;
    int cellPad = -1, rowPad = -1; // \clpadl of the first cell, \trpaddl
    int left = 0;
    int side = -1;   // what the next border words describe: 0-3 a side of the pending cell, 4 the row
    bool rowBorders = false;
};

// Space between a cell's border and its text: the row's gap, else the cells' or the row's padding
// (LibreOffice writes those), else Word's usual gap.
int Padding(const RowDef &def)
{
    return def.gaph >= 0 ? def.gaph : def.cellPad >= 0 ? def.cellPad : def.rowPad >= 0 ? def.rowPad : 108;
}

struct LevelDef {
    int nfc = 0;
    int font = -1; // of the bullet
    int start = 1;
    int li = 0;
    QString text; // the label, U+E000 + n standing for the number of level n
    bool hasText = false;
};

struct ListDef {
    int id = 0;
    std::array<LevelDef, RtfLists::kMaxLevels> levels;
};

// A \field group being read: its instruction, and the look of its text.
struct FieldState {
    size_t depth = 0; // groups open around the \field group
    QString instruction;
    CharState chr;
    bool haveChr = false;
    bool instructionRead = false;
};

struct PictureState {
    enum Kind { None, Png, Jpeg, Other } kind = None;
    QByteArray data;
    int nibble = -1;
    bool tooBig = false;
    int w = 0, h = 0, wGoal = 0, hGoal = 0, scaleX = 100, scaleY = 100;
};

class Parser
{
public:
    Parser(const char *begin, const char *end, const Rtf::Limits &limits)
        : m_p(begin), m_end(end), m_limits(limits)
    {
    }

    // bands: the page header and footer outputs (HeaderBand ...), null where they are not read.
    void run(Output *body, const std::array<Output *, kBandCount> &bands);

    // Page set-up values found in the file, in twips, in the order of the keywords from Kw::PaperW;
    // -1 when absent.
    enum PageValue { PaperW, PaperH, MargL, MargR, MargT, MargB, HeaderY, FooterY };
    std::array<int, 8> page{-1, -1, -1, -1, -1, -1, -1, -1};
    static_assert(int(Kw::FooterY) - int(Kw::PaperW) == FooterY && int(Kw::MargT) - int(Kw::PaperW) == MargT);
    bool titlePage = false;
    bool partLeftOut = false; // groups nested beyond the depth limit were skipped
    QString defaultFamily() const { return family(m_deff); }

private:
    void openGroup();
    void closeGroup();
    void controlWord();
    void controlSymbol();
    void dispatch(std::string_view word, bool hasParam, int param);
    void startDestination(Dest dest);
    void textBytes();
    void addByte(unsigned char b);
    void addChar(char16_t c);
    void flushText();
    void pictureBytes();
    void pictureByte(unsigned char b);

    void prepare(Output &o, int depth);
    void ensureBlock(Output &o);
    void newBlock(Output &o);
    void enterCell(Output &o, TableLevel &l);
    void openRow(Output &o);
    void closeTable(Output &o);
    void applyRowDef(TableLevel &l, const RowDef &def, bool outermost);
    void applyBlockFormat(Output &o);
    struct ListItem {
        QTextList *list = nullptr; // the list to join; none yet when a new one starts
        QTextListFormat format;
        QTextListFormat base; // the format without a continued list's start
        qint64 key = 0;
        int level = 0, li = 0;
    };
    bool listOf(Output &o, const ParState &p, ListItem *item);
    Output *markOutput();
    void paragraphEnd();
    void cellEnd(int level);
    void rowEnd(int level);
    void closePnGroup(Role role);
    void closeLevelText();
    void finish(Output &o);
    void finishPicture();
    void insertField(const QString &instruction, const CharState &chr);

    QString family(int font) const;
    int codePage(int font) const;
    QTextCharFormat charFormat(const CharState &s);
    QTextBlockFormat blockFormat(const ParState &p) const;

    const char *m_p;
    const char *m_end;
    Rtf::Limits m_limits;
    std::vector<Group> m_stack;
    Group m_cur;
    int m_overflow = 0; // groups opened beyond the depth limit, skipped
    int m_skip = 0;     // fallback characters of \u still to skip
    bool m_done = false;

    std::array<Output *, kBandCount> m_bands{};
    std::array<bool, kBandCount> m_bandFilled{};
    std::vector<FieldState> m_fields;

    // run of text not yet inserted
    QString m_text;
    CharState m_textState;
    Output *m_textOut = nullptr;
    int m_textDepth = 0;

    // document
    int m_ansiCpg = 1252;
    int m_deff = 0;
    QHash<int, FontInfo> m_fonts;
    int m_fontNumber = -1; // entry of the font table being read
    QList<QColor> m_colors;
    int m_red = -1, m_green = -1, m_blue = -1;
    RowDef m_row;     // the row definition of the outermost table
    RowDef m_nestRow; // that of the nested table whose row ends next
    // lists: definitions by list id, overrides (\ls) naming a definition, and what is being read
    std::vector<ListDef> m_lists;
    QHash<int, int> m_listById;
    QHash<int, int> m_overrides;
    int m_levelIndex = -1;
    int m_overrideListId = 0;
    QString m_levelText;
    ParState m_pn; // the \pn group being read
    QString m_pnText;
    PictureState m_pict;
    std::unordered_map<int, QStringDecoder> m_decoders;
    std::vector<std::pair<CharState, QTextCharFormat>> m_formatCache;
};

int Clamp(qint64 v, int lo, int hi)
{
    return int(std::clamp<qint64>(v, lo, hi));
}

void Parser::run(Output *body, const std::array<Output *, kBandCount> &bands)
{
    m_bands = bands;
    m_cur.out = body;
    m_stack.reserve(64);
    while (m_p < m_end && !m_done) {
        const char c = *m_p;
        if (c == '{') {
            ++m_p;
            openGroup();
        } else if (c == '}') {
            ++m_p;
            closeGroup();
        } else if (c == '\\') {
            ++m_p;
            if (m_p < m_end && ((*m_p >= 'a' && *m_p <= 'z') || (*m_p >= 'A' && *m_p <= 'Z')))
                controlWord();
            else
                controlSymbol();
        } else if (c == '\r' || c == '\n') {
            ++m_p;
        } else if (m_overflow > 0 || m_cur.dest == Dest::Skip) {
            ++m_p;
        } else if (m_cur.dest == Dest::Picture) {
            pictureBytes();
        } else {
            textBytes();
        }
    }
    // A truncated file: close what is open, keeping what was read.
    while (!m_stack.empty())
        closeGroup();
    flushText();
    for (Output *band : m_bands)
        if (band && band->cursor.document())
            finish(*band);
    if (body)
        finish(*body);
}

void Parser::openGroup()
{
    m_skip = 0;
    if (m_overflow > 0 || int(m_stack.size()) >= m_limits.maxGroupDepth) {
        // Only what a skipped destination holds is no loss.
        if (m_overflow == 0 && m_cur.dest != Dest::Skip)
            partLeftOut = true;
        ++m_overflow;
        return;
    }
    m_stack.push_back(m_cur);
    m_cur.role = Role::None;
    m_cur.starred = false;
}

void Parser::closeGroup()
{
    m_skip = 0;
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    if (m_stack.empty()) {
        m_done = true; // the closing brace of the file
        return;
    }
    if (m_cur.dest == Dest::FontTable && m_fontNumber >= 0 && !m_fonts.value(m_fontNumber).name.isEmpty()
        && m_fonts[m_fontNumber].family.isEmpty()) {
        FontInfo &f = m_fonts[m_fontNumber];
        f.family = TextCodec::FromWindows1252(f.name).trimmed();
    }
    const Role role = m_cur.role;
    if (role == Role::Picture)
        finishPicture();
    if (role == Role::LevelText)
        closeLevelText();
    if (m_stack.size() == 1) {
        // The document's own group ends: its last paragraph takes the properties in force here.
        flushText();
        if (m_cur.out && m_cur.dest == Dest::Text)
            finish(*m_cur.out);
    }
    if (role == Role::Band) {
        flushText();
        Output &band = *m_bands[m_cur.band];
        finish(band);
        m_bandFilled[m_cur.band] = !band.cursor.document()->isEmpty();
    }
    if (role == Role::Field && !m_fields.empty()) {
        // The field's value is drawn where it is shown; what the file gave as its result is left.
        const FieldState field = std::move(m_fields.back());
        m_fields.pop_back();
        const QString instruction = field.instruction.trimmed();
        if (ReportFields::KindOf(instruction) != ReportFields::Kind::None && m_cur.dest == Dest::Text && m_cur.out)
            insertField(instruction, field.haveChr ? field.chr : m_cur.chr);
    }
    m_cur = m_stack.back();
    m_stack.pop_back();
    if (role == Role::Pn || role == Role::PnBefore || role == Role::PnAfter)
        closePnGroup(role);
}

// A \pn group gives its numbering to the paragraph properties around it.
void Parser::closePnGroup(Role role)
{
    if (role == Role::PnBefore) {
        m_pn.pnBefore = m_pnText.left(kMaxLevelText);
    } else if (role == Role::PnAfter) {
        m_pn.pnAfter = m_pnText.left(kMaxLevelText);
    } else if (m_cur.dest == Dest::Text) {
        ParState &p = m_cur.par;
        p.pnKind = m_pn.pnKind;
        p.pnLevel = m_pn.pnLevel;
        p.pnNfc = m_pn.pnNfc;
        p.pnStart = m_pn.pnStart;
        p.pnBefore = m_pn.pnBefore;
        p.pnAfter = m_pn.pnAfter;
    }
}

// \leveltext: its first character counts those that follow; characters below 9 stand for the
// numbers of the levels.
void Parser::closeLevelText()
{
    if (m_levelText.isEmpty() || m_lists.empty() || m_levelIndex < 0 || m_levelIndex >= RtfLists::kMaxLevels)
        return;
    const int n = qMin(int(m_levelText.at(0).unicode()), int(m_levelText.size()) - 1);
    QString text = m_levelText.mid(1, n);
    if (text.endsWith(QLatin1Char(';')) && m_levelText.at(0).unicode() > text.size())
        text.chop(1);
    for (QChar &ch : text)
        if (ch.unicode() < RtfLists::kMaxLevels)
            ch = QChar(char16_t(RtfLists::kLevelPlaceholder + ch.unicode()));
    LevelDef &level = m_lists.back().levels[size_t(m_levelIndex)];
    level.text = text;
    level.hasText = true;
}

void Parser::startDestination(Dest dest)
{
    if (dest == Dest::Skip || dest == Dest::FontTable || dest == Dest::ColorTable)
        flushText();
    if (dest == Dest::FontTable || dest == Dest::ColorTable)
        m_formatCache.clear(); // formats made so far name the old fonts and colours
    m_cur.dest = dest;
}

void Parser::controlWord()
{
    const char *start = m_p;
    while (m_p < m_end && ((*m_p >= 'a' && *m_p <= 'z') || (*m_p >= 'A' && *m_p <= 'Z')))
        ++m_p;
    const std::string_view word(start, size_t(m_p - start));
    bool hasParam = false;
    bool negative = false;
    qint64 value = 0;
    if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end && *(m_p + 1) >= '0' && *(m_p + 1) <= '9') {
        negative = true;
        ++m_p;
    }
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
        hasParam = true;
        if (value < 100000000000LL)
            value = value * 10 + (*m_p - '0');
        ++m_p;
    }
    if (m_p < m_end && *m_p == ' ')
        ++m_p;
    const int param = Clamp(negative ? -value : value, -2147483647, 2147483647);
    if (word == "bin") {
        // Binary data follows: always consumed here, so that it is never read as RTF.
        const qint64 n = hasParam ? std::clamp<qint64>(param, 0, m_end - m_p) : 0;
        if (m_overflow == 0 && m_skip == 0 && m_cur.dest == Dest::Picture && !m_pict.tooBig) {
            if (m_pict.data.size() + n > m_limits.maxPictureBytes)
                m_pict.tooBig = true;
            else
                m_pict.data.append(m_p, n);
        }
        m_p += n;
        if (m_skip > 0)
            --m_skip;
        return;
    }
    if (m_overflow > 0)
        return;
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    dispatch(word, hasParam, param);
}

void Parser::controlSymbol()
{
    if (m_p >= m_end)
        return;
    const char c = *m_p++;
    if (m_overflow > 0)
        return;
    if (c == '\'') {
        int v = 0, digits = 0;
        while (digits < 2 && m_p < m_end) {
            const char h = *m_p;
            int d;
            if (h >= '0' && h <= '9') d = h - '0';
            else if (h >= 'a' && h <= 'f') d = h - 'a' + 10;
            else if (h >= 'A' && h <= 'F') d = h - 'A' + 10;
            else break;
            v = v * 16 + d;
            ++digits;
            ++m_p;
        }
        if (digits == 0)
            return;
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        addByte(static_cast<unsigned char>(v));
        return;
    }
    if (c == '*') {
        m_cur.starred = true;
        return;
    }
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    switch (c) {
    case '\\': case '{': case '}':
        addByte(static_cast<unsigned char>(c));
        break;
    case '~':
        addChar(0x00A0);
        break;
    case '_':
        addChar(0x2011);
        break;
    case '\r': case '\n':
        if (m_cur.dest == Dest::Text)
            paragraphEnd();
        break;
    default: // \- optional hyphen, \| \: index marks, anything else
        break;
    }
}

void Parser::textBytes()
{
    if (m_skip > 0) {
        ++m_p;
        --m_skip;
        return;
    }
    // Fast path: a run of plain characters in the document's usual code page.
    if (m_cur.dest == Dest::Text && m_skip == 0 && m_cur.out && codePage(m_cur.chr.font) == 1252) {
        if (!m_text.isEmpty() && (m_textState != m_cur.chr || m_textOut != m_cur.out || m_textDepth != TableDepth(m_cur.par)))
            flushText();
        if (m_text.isEmpty()) {
            m_textState = m_cur.chr;
            m_textOut = m_cur.out;
            m_textDepth = TableDepth(m_cur.par);
        }
        const char *start = m_p;
        while (m_p < m_end) {
            const auto b = static_cast<unsigned char>(*m_p);
            if (b == '\\' || b == '{' || b == '}' || b < 0x20)
                break;
            ++m_p;
        }
        if (m_p > start) {
            const qsizetype n = m_p - start;
            const qsizetype at = m_text.size();
            m_text.resize(at + n);
            QChar *dst = m_text.data() + at;
            for (qsizetype i = 0; i < n; ++i)
                dst[i] = QChar(TextCodec::Windows1252Char(static_cast<unsigned char>(start[i])));
            return;
        }
    }
    addByte(static_cast<unsigned char>(*m_p++));
}

void Parser::addByte(unsigned char b)
{
    switch (m_cur.dest) {
    case Dest::Text: {
        if (b == '\t') {
            addChar(u'\t');
            return;
        }
        if (b < 0x20)
            return;
        const int cp = codePage(m_cur.chr.font);
        if (cp == 1252 || b < 0x80) {
            addChar(TextCodec::Windows1252Char(b));
            return;
        }
        auto it = m_decoders.find(cp);
        if (it == m_decoders.end()) {
            const QByteArray name = cp == 10000 ? QByteArray("macintosh") : "windows-" + QByteArray::number(cp);
            QStringDecoder decoder(name.constData());
            if (!decoder.isValid() && cp < 1000)
                decoder = QStringDecoder(("cp" + QByteArray::number(cp)).constData());
            it = m_decoders.emplace(cp, std::move(decoder)).first;
        }
        if (!it->second.isValid()) {
            addChar(TextCodec::Windows1252Char(b));
            return;
        }
        const char byte = char(b);
        const QString s = it->second.decode(QByteArrayView(&byte, 1));
        for (const QChar ch : s)
            addChar(ch.unicode());
        return;
    }
    case Dest::FontTable:
        if (b == ';') {
            if (m_fontNumber >= 0) {
                FontInfo &f = m_fonts[m_fontNumber];
                f.family = TextCodec::FromWindows1252(f.name).trimmed();
            }
        } else if (m_fontNumber >= 0 && b >= 0x20) {
            FontInfo &f = m_fonts[m_fontNumber];
            if (f.family.isEmpty() && f.name.size() < kMaxFontNameBytes)
                f.name.append(char(b));
        }
        return;
    case Dest::ColorTable:
        if (b == ';') {
            if (m_colors.size() < 4096)
                m_colors.append(m_red < 0 && m_green < 0 && m_blue < 0
                                    ? QColor()
                                    : QColor(qBound(0, m_red, 255), qBound(0, m_green, 255), qBound(0, m_blue, 255)));
            m_red = m_green = m_blue = -1;
        }
        return;
    case Dest::Picture:
        pictureByte(b);
        return;
    case Dest::LevelText:
        if (m_levelText.size() < kMaxLevelText)
            m_levelText.append(b < 0x20 ? QChar(char16_t(b)) : QChar(TextCodec::Windows1252Char(b)));
        return;
    case Dest::PnText:
        if (b >= 0x20 && m_pnText.size() < kMaxLevelText)
            m_pnText.append(QChar(TextCodec::Windows1252Char(b)));
        return;
    case Dest::FieldInst:
        if (!m_fields.empty() && b >= 0x20) {
            FieldState &f = m_fields.back();
            if (!f.haveChr) {
                f.chr = m_cur.chr;
                f.haveChr = true;
            }
            if (f.instruction.size() < kMaxFieldInstruction)
                f.instruction.append(QChar(TextCodec::Windows1252Char(b)));
        }
        return;
    case Dest::ListTable:
    case Dest::ListOverrides:
    case Dest::Pn:
    case Dest::Skip:
        return;
    }
}

void Parser::addChar(char16_t c)
{
    if (m_cur.dest == Dest::LevelText || m_cur.dest == Dest::PnText) {
        QString &s = m_cur.dest == Dest::LevelText ? m_levelText : m_pnText;
        if (s.size() < kMaxLevelText)
            s.append(QChar(c));
        return;
    }
    if (m_cur.dest != Dest::Text || !m_cur.out)
        return;
    if (!m_text.isEmpty() && (m_textState != m_cur.chr || m_textOut != m_cur.out || m_textDepth != TableDepth(m_cur.par)))
        flushText();
    if (m_text.isEmpty()) {
        m_textState = m_cur.chr;
        m_textOut = m_cur.out;
        m_textDepth = TableDepth(m_cur.par);
    }
    m_text.append(QChar(c));
}

void Parser::flushText()
{
    if (m_text.isEmpty() || !m_textOut)
        return;
    // Lone halves of surrogate pairs (a broken \u sequence) become the replacement character.
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        const QChar ch = m_text.at(i);
        if (ch.isHighSurrogate() && i + 1 < m_text.size() && m_text.at(i + 1).isLowSurrogate())
            ++i;
        else if (ch.isSurrogate())
            m_text[i] = QChar(QChar::ReplacementCharacter);
        else if (ch.unicode() == QChar::ParagraphSeparator || ch.unicode() == 0xFDD0 || ch.unicode() == 0xFDD1
                 || ch.unicode() == QChar::ObjectReplacementCharacter)
            m_text[i] = QChar(QChar::ReplacementCharacter);
    }
    Output &o = *m_textOut;
    prepare(o, m_textDepth);
    o.cursor.insertText(m_text, charFormat(m_textState));
    o.blockDirty = true;
    m_text.clear();
}

void Parser::pictureBytes()
{
    if (m_skip > 0 || m_pict.tooBig) {
        addByte(static_cast<unsigned char>(*m_p++));
        return;
    }
    while (m_p < m_end) {
        const char h = *m_p;
        int d;
        if (h >= '0' && h <= '9') d = h - '0';
        else if (h >= 'a' && h <= 'f') d = h - 'a' + 10;
        else if (h >= 'A' && h <= 'F') d = h - 'A' + 10;
        else if (h == ' ' || h == '\r' || h == '\n' || h == '\t') { ++m_p; continue; }
        else break;
        ++m_p;
        if (m_pict.nibble < 0) {
            m_pict.nibble = d;
        } else {
            if (m_pict.data.size() >= m_limits.maxPictureBytes) {
                m_pict.tooBig = true;
                return;
            }
            m_pict.data.append(char(m_pict.nibble * 16 + d));
            m_pict.nibble = -1;
        }
    }
    if (m_p < m_end && *m_p != '\\' && *m_p != '{' && *m_p != '}')
        ++m_p; // anything else inside picture data is noise
}

void Parser::pictureByte(unsigned char)
{
    // Picture data arrives through pictureBytes(); a byte from \'hh here is noise.
}

QString Parser::family(int font) const
{
    auto it = m_fonts.constFind(font < 0 ? m_deff : font);
    if (it == m_fonts.constEnd() || it->family.isEmpty())
        it = m_fonts.constFind(m_deff);
    return it == m_fonts.constEnd() ? QString() : it->family;
}

int Parser::codePage(int font) const
{
    const auto it = m_fonts.constFind(font < 0 ? m_deff : font);
    if (it == m_fonts.constEnd() || it->codePage == 0)
        return m_ansiCpg;
    return it->codePage;
}

QTextCharFormat Parser::charFormat(const CharState &s)
{
    for (const auto &[state, format] : m_formatCache)
        if (state == s)
            return format;
    QTextCharFormat f;
    QString fam = family(s.font);
    if (fam.isEmpty())
        fam = QStringLiteral("Arial");
    f.setFontFamilies(QStringList{fam});
    f.setFontPointSize(s.halfPoints / 2.0);
    if (s.bold)
        f.setFontWeight(QFont::Bold);
    if (s.italic)
        f.setFontItalic(true);
    if (s.underline)
        f.setFontUnderline(true);
    if (s.strike)
        f.setFontStrikeOut(true);
    if (s.fg > 0 && s.fg < m_colors.size() && m_colors.at(s.fg).isValid())
        f.setForeground(m_colors.at(s.fg));
    if (s.bg > 0 && s.bg < m_colors.size() && m_colors.at(s.bg).isValid())
        f.setBackground(m_colors.at(s.bg));
    if (s.vertical > 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (s.vertical < 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (m_formatCache.size() >= 32)
        m_formatCache.erase(m_formatCache.begin());
    m_formatCache.emplace_back(s, f);
    return f;
}

QTextBlockFormat Parser::blockFormat(const ParState &p) const
{
    QTextBlockFormat f;
    switch (p.align) {
    case 1: f.setAlignment(Qt::AlignHCenter); break;
    case 2: f.setAlignment(Qt::AlignRight); break;
    case 3: f.setAlignment(Qt::AlignJustify); break;
    default: break;
    }
    if (p.li)
        f.setLeftMargin(TwipsToPx(p.li));
    if (p.ri)
        f.setRightMargin(TwipsToPx(p.ri));
    if (p.fi)
        f.setTextIndent(TwipsToPx(p.fi));
    if (p.sb)
        f.setTopMargin(TwipsToPx(p.sb));
    if (p.sa)
        f.setBottomMargin(TwipsToPx(p.sa));
    if (p.sl != 0) {
        if (p.slMult && p.sl == 240)
            ; // single spacing
        else if (p.slMult && p.sl > 0)
            f.setLineHeight(p.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (!p.slMult && p.sl > 0)
            f.setLineHeight(TwipsToPx(p.sl), QTextBlockFormat::MinimumHeight);
        else if (!p.slMult)
            f.setLineHeight(TwipsToPx(-p.sl), QTextBlockFormat::FixedHeight);
    }
    if (!p.tabs.isEmpty())
        f.setTabPositions(p.tabs);
    if (p.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return f;
}

// Brings the output's cursor where the next content belongs: a cell of the open row of the table
// at the given depth (tables opened or closed on the way), or the body after the tables.
void Parser::prepare(Output &o, int depth)
{
    depth = qBound(0, depth, kMaxTableDepth);
    while (int(o.tables.size()) > depth)
        closeTable(o);
    if (depth == 0) {
        ensureBlock(o);
        return;
    }
    while (int(o.tables.size()) < depth || !o.tables.back().rowOpen) {
        if (!o.tables.empty() && o.tables.back().rowOpen)
            enterCell(o, o.tables.back());
        openRow(o);
    }
    enterCell(o, o.tables.back());
    ensureBlock(o);
}

void Parser::enterCell(Output &o, TableLevel &l)
{
    if (l.cursorCol == l.col)
        return;
    if (l.col >= l.table->columns()) {
        if (l.table->columns() < kMaxColumns)
            l.table->appendColumns(qMin(l.col, kMaxColumns - 1) - l.table->columns() + 1);
        l.col = qMin(l.col, l.table->columns() - 1);
    }
    const QTextTableCell cell = l.table->cellAt(l.row, l.col);
    o.cursor = cell.lastCursorPosition();
    l.cursorCol = l.col;
    o.pendingBreak = cell.firstPosition() != cell.lastPosition();
}

void Parser::ensureBlock(Output &o)
{
    if (o.pendingBreak)
        newBlock(o);
}

void Parser::newBlock(Output &o)
{
    o.cursor.insertBlock();
    o.pendingBreak = false;
    o.blockBreakBefore = o.breakBeforeNext;
    o.breakBeforeNext = false;
    o.blockDirty = false;
}

// Opens a row: the next one of the innermost table when its row just ended, else a new table one
// level deeper (the outermost takes its columns from the row definition read before its content;
// a nested one learns them at the end of its row).
void Parser::openRow(Output &o)
{
    if (!o.tables.empty() && o.tables.back().afterRow && !o.tables.back().rowOpen
        && int(o.tables.size()) >= 1) {
        TableLevel &l = o.tables.back();
        if (l.table->rows() < 100000) {
            l.table->appendRows(1);
            l.row = l.table->rows() - 1;
        }
    } else {
        // The table splits the block at the cursor: after a \par it follows that paragraph, and
        // the rest of the block becomes the paragraph after the table.
        o.pendingBreak = false;
        const bool outermost = o.tables.empty();
        const RowDef &def = outermost ? m_row : m_nestRow;
        const int cols = outermost ? qBound(1, int(def.cells.size()), kMaxColumns) : 1;
        QTextTableFormat tf;
        tf.setCellSpacing(0);
        tf.setCellPadding(TwipsToPx(Padding(def)));
        tf.setBorder(0);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        tf.setBorderBrush(Qt::black);
        tf.setAlignment(Qt::AlignLeft);
        TableLevel l;
        l.table = o.cursor.insertTable(1, cols, tf);
        o.tables.push_back(l);
        if (outermost)
            applyRowDef(o.tables.back(), def, true);
    }
    TableLevel &l = o.tables.back();
    l.col = 0;
    l.cursorCol = -1;
    l.rowOpen = true;
    l.afterRow = false;
    o.pendingBreak = false;
    o.blockDirty = false;
}

// Column widths (from the first row that gives them, or one with more cells) and cell borders of
// the row just read. Borders all round every cell are the table's border; others are kept per side.
void Parser::applyRowDef(TableLevel &l, const RowDef &def, bool outermost)
{
    const int n = qMin(int(def.cells.size()), kMaxColumns);
    if (n == 0)
        return;
    QTextTable *t = l.table;
    if (t->columns() < n)
        t->appendColumns(n - t->columns());
    bool full = def.rowBorders;
    bool any = def.rowBorders;
    for (int i = 0; i < n; ++i) {
        const auto &b = def.cells[size_t(i)].border;
        const bool all = b[0] > 0 && b[1] > 0 && b[2] > 0 && b[3] > 0;
        const bool some = b[0] > 0 || b[1] > 0 || b[2] > 0 || b[3] > 0;
        full = (i == 0 ? all : full && all) || (def.rowBorders && !some);
        any = any || some;
    }
    QTextTableFormat tf = t->format();
    bool changed = false;
    if (n > l.widthsFrom) {
        QList<QTextLength> widths = tf.columnWidthConstraints();
        widths.resize(t->columns(), QTextLength());
        // A table wider than the text (LibreOffice writes full-width tables so) is brought back to
        // the text's width, as word processors show it, instead of running off the page.
        double scale = 1;
        const int total = def.cells[size_t(n - 1)].x - def.left;
        if (outermost) {
            const int paper = page[PaperW] > 0 ? page[PaperW] : 11906;
            const int text = paper - (page[MargL] >= 0 ? page[MargL] : 1134) - (page[MargR] >= 0 ? page[MargR] : 1134);
            if (text >= 720 && total > text)
                scale = double(text) / total;
        }
        int prev = def.left;
        for (int i = 0; i < n; ++i) {
            const int w = qMax(1, def.cells[size_t(i)].x - prev);
            widths[i] = QTextLength(QTextLength::FixedLength, TwipsToPx(w * scale));
            prev = def.cells[size_t(i)].x;
        }
        bool allSet = true;
        for (const QTextLength &w : widths)
            allSet = allSet && w.type() == QTextLength::FixedLength;
        if (allSet)
            tf.setColumnWidthConstraints(widths);
        if (l.widthsFrom == 0)
            tf.setCellPadding(TwipsToPx(Padding(def)));
        l.widthsFrom = n;
        changed = true;
    }
    if (l.row == 0 && full && tf.border() <= 0) {
        tf.setBorder(TwipsToPx(10));
        changed = true;
    }
    if (changed)
        t->setFormat(tf);
    if (!any || full || tf.border() > 0)
        return;
    for (int i = 0; i < n && i < t->columns(); ++i) {
        QTextTableCell cell = t->cellAt(qMin(l.row, t->rows() - 1), i);
        if (!cell.isValid())
            continue;
        const auto &b = def.cells[size_t(i)].border;
        if (b[0] <= 0 && b[1] <= 0 && b[2] <= 0 && b[3] <= 0)
            continue;
        QTextTableCellFormat cf = cell.format().toTableCellFormat();
        const QTextFormat::Property width[4] = {QTextFormat::TableCellTopBorder, QTextFormat::TableCellLeftBorder,
                                                QTextFormat::TableCellBottomBorder, QTextFormat::TableCellRightBorder};
        const QTextFormat::Property style[4] = {QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellLeftBorderStyle,
                                                QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellRightBorderStyle};
        const QTextFormat::Property brush[4] = {QTextFormat::TableCellTopBorderBrush, QTextFormat::TableCellLeftBorderBrush,
                                                QTextFormat::TableCellBottomBorderBrush, QTextFormat::TableCellRightBorderBrush};
        for (int side = 0; side < 4; ++side) {
            cf.setProperty(width[side], b[side] > 0 ? TwipsToPx(b[side]) : 0.0);
            cf.setProperty(style[side], b[side] > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
            cf.setProperty(brush[side], QBrush(Qt::black));
        }
        cell.setFormat(cf);
    }
}

void Parser::closeTable(Output &o)
{
    TableLevel &l = o.tables.back();
    o.cursor.setPosition(l.table->lastPosition() + 1);
    o.tables.pop_back();
    o.pendingBreak = false;
    o.blockDirty = false;
    if (!o.tables.empty())
        o.tables.back().cursorCol = o.tables.back().col; // the cursor stays in the outer cell, after the table
}

bool Parser::listOf(Output &o, const ParState &p, ListItem *item)
{
    int *level = &item->level;
    int *li = &item->li;
    int nfc = 0, start = 1;
    QString text, font;
    qint64 key = 0;
    if (p.ls > 0 && m_overrides.contains(p.ls)) {
        *level = qBound(0, int(p.ilvl), RtfLists::kMaxLevels - 1);
        const int index = m_listById.value(m_overrides.value(p.ls), -1);
        const LevelDef def = index >= 0 ? m_lists[size_t(index)].levels[size_t(*level)] : LevelDef{};
        if (def.font >= 0 && m_fonts.contains(def.font))
            font = family(def.font);
        if (def.nfc == 255)
            return false; // a level without number
        nfc = def.nfc;
        start = def.start;
        text = def.hasText ? def.text : QString(QChar(char16_t(RtfLists::kLevelPlaceholder + *level))) + QLatin1Char('.');
        *li = p.li != 0 ? p.li : def.li;
        key = (qint64(p.ls) << 8) | *level;
    } else if (p.pnKind == 1 || p.pnKind == 2) {
        *level = qBound(0, int(p.pnLevel), RtfLists::kMaxLevels - 1);
        nfc = p.pnKind == 2 ? 23 : p.pnNfc;
        start = p.pnStart;
        text = p.pnBefore + QChar(char16_t(RtfLists::kLevelPlaceholder + *level)) + p.pnAfter;
        *li = p.li;
        key = -(1 + *level * 2 + (p.pnKind == 2 ? 1 : 0));
    } else {
        if (p.pnKind == 0 && TableDepth(p) == 0)
            for (int k = 1; k <= 2 * RtfLists::kMaxLevels; ++k)
                o.lists.remove(-k); // Word 95 numbering ends with a paragraph outside it
        return false;
    }
    QTextListFormat f;
    QChar bullet;
    int first = -1, last = -1;
    bool outerLevels = false;
    for (int i = 0; i < text.size(); ++i) {
        const int n = text.at(i).unicode() - RtfLists::kLevelPlaceholder;
        if (n >= 0 && n < RtfLists::kMaxLevels) {
            if (first < 0)
                first = i;
            last = i;
            outerLevels = outerLevels || n != *level;
        } else if (bullet.isNull() && !text.at(i).isSpace()) {
            bullet = text.at(i);
        }
    }
    f.setStyle(RtfLists::StyleOf(nfc, bullet));
    f.setIndent(*level + 1);
    if (nfc == 23) {
        // the bullet as written, in its font (Symbol, Wingdings...)
        QString written;
        for (const QChar ch : text)
            if (!ch.isSpace() && (ch.unicode() < RtfLists::kLevelPlaceholder
                                  || ch.unicode() >= RtfLists::kLevelPlaceholder + RtfLists::kMaxLevels))
                written += ch;
        if (!written.isEmpty() && written != RtfLists::Number(f.style(), 1))
            f.setProperty(RtfLists::kLevelTextProperty, written.left(4));
        if (!font.isEmpty())
            f.setProperty(RtfLists::kBulletFontProperty, font);
    } else {
        f.setNumberPrefix(first < 0 ? QString() : text.left(first));
        f.setNumberSuffix(first < 0 ? QStringLiteral(".") : text.mid(last + 1));
        if (start != 1)
            f.setProperty(RtfLists::kStartProperty, start);
        if (outerLevels)
            f.setProperty(RtfLists::kLevelTextProperty, text);
    }
    // A level starts again after an item of an outer level.
    const qint64 step = key > 0 ? 1 : -2;
    for (int d = *level + 1; d < RtfLists::kMaxLevels; ++d)
        o.lists.remove(key + (d - *level) * step);
    const Output::ListRun run = o.lists.value(key);
    item->list = run.list && run.format == f ? run.list.data() : nullptr;
    item->format = f;
    item->base = f;
    item->key = key;
    // (a new block takes the list of the block before it: it is not counted)
    const int items = item->list ? item->list->count() - (o.cursor.block().textList() == item->list ? 1 : 0) : 0;
    if (item->list && items >= kMaxListItems) {
        item->format.setProperty(RtfLists::kStartProperty, RtfLists::Start(item->list->format()) + items);
        item->list = nullptr;
    }
    return item->list || o.listsMade < kMaxListObjects;
}

void Parser::applyBlockFormat(Output &o)
{
    QTextBlockFormat f = blockFormat(m_cur.par);
    if (o.blockBreakBefore && o.tables.empty())
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    ListItem item;
    const bool inList = listOf(o, m_cur.par, &item);
    if (inList) {
        // The list draws its label in its indent; the block keeps what the file gives beyond it.
        if (item.list)
            f.setObjectIndex(item.list->objectIndex());
        const double margin = TwipsToPx(item.li) - (item.level + 1) * o.cursor.document()->indentWidth();
        if (margin >= 0.5)
            f.setLeftMargin(margin);
        else
            f.clearProperty(QTextFormat::BlockLeftMargin);
        f.clearProperty(QTextFormat::TextIndent);
    }
    o.cursor.setBlockFormat(f);
    if (inList && !item.list) {
        o.lists.insert(item.key, {o.cursor.createList(item.format), item.base});
        ++o.listsMade;
    }
    if (o.cursor.block().length() <= 1)
        o.cursor.setBlockCharFormat(charFormat(m_cur.chr));
}

// The output that paragraph and table marks of the current group act on, its text flushed first.
Output *Parser::markOutput()
{
    flushText();
    return m_cur.dest == Dest::Text ? m_cur.out : nullptr;
}

void Parser::paragraphEnd()
{
    Output *out = markOutput();
    if (!out)
        return;
    Output &o = *out;
    prepare(o, TableDepth(m_cur.par));
    applyBlockFormat(o);
    o.pendingBreak = true;
    o.blockDirty = false;
}

// \cell ends a cell of the outermost table, \nestcell one of the table at the paragraph's depth.
void Parser::cellEnd(int level)
{
    Output *out = markOutput();
    if (!out)
        return;
    Output &o = *out;
    const bool open = int(o.tables.size()) >= level && o.tables[size_t(level - 1)].rowOpen;
    if (!open && TableDepth(m_cur.par) == 0) {
        paragraphEnd();
        return;
    }
    if (open && int(o.tables.size()) == level) {
        // Cells beyond the row's definition that hold nothing are not cells of the table.
        TableLevel &l = o.tables.back();
        const int defined = level == 1 ? int(m_row.cells.size()) : 0;
        if (l.cursorCol != l.col && l.col >= qMax(defined, l.table->columns()) && !o.blockDirty) {
            ++l.col;
            return;
        }
    }
    prepare(o, level);
    applyBlockFormat(o);
    TableLevel &l = o.tables.back();
    l.col = l.col + 1;
    o.pendingBreak = false;
    o.blockDirty = false;
}

void Parser::rowEnd(int level)
{
    Output *out = markOutput();
    if (!out)
        return;
    Output &o = *out;
    if (int(o.tables.size()) < level)
        return;
    while (int(o.tables.size()) > level)
        closeTable(o);
    TableLevel &l = o.tables.back();
    if (!l.rowOpen)
        return;
    applyRowDef(l, level == 1 ? m_row : m_nestRow, level == 1);
    l.rowOpen = false;
    l.afterRow = true;
    o.pendingBreak = false;
    o.blockDirty = false;
}

void Parser::finish(Output &o)
{
    if (!o.tables.empty()) {
        for (TableLevel &l : o.tables)
            if (l.rowOpen) {
                l.rowOpen = false;
                l.afterRow = true;
            }
    } else if (o.blockDirty) {
        applyBlockFormat(o);
    }
    o.pendingBreak = false;
    o.blockDirty = false;
}

void Parser::finishPicture()
{
    PictureState pict = std::move(m_pict);
    m_pict = {};
    if (m_stack.empty())
        return;
    const Group &parent = m_stack.back();
    if (parent.dest != Dest::Text || !parent.out || pict.tooBig || pict.data.isEmpty()
        || (pict.kind != PictureState::Png && pict.kind != PictureState::Jpeg))
        return;
    QSize pixels;
    if (!RtfPictures::Probe(pict.data, &pixels))
        return;
    double wPx = pict.wGoal > 0 ? TwipsToPx(pict.wGoal) : pixels.width() * LayoutDpi() / 96.0;
    double hPx = pict.hGoal > 0 ? TwipsToPx(pict.hGoal) : pixels.height() * LayoutDpi() / 96.0;
    wPx = qBound(1.0, wPx * qBound(1, pict.scaleX, 1000) / 100.0, TwipsToPx(kMaxTwips));
    hPx = qBound(1.0, hPx * qBound(1, pict.scaleY, 1000) / 100.0, TwipsToPx(kMaxTwips));
    flushText();
    Output &o = *parent.out;
    prepare(o, TableDepth(parent.par));
    const QString name = RtfPictures::AddResource(o.cursor.document(), pict.data);
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(wPx);
    f.setHeight(hPx);
    o.cursor.insertImage(f);
    o.blockDirty = true;
}

void Parser::insertField(const QString &instruction, const CharState &chr)
{
    flushText();
    Output &o = *m_cur.out;
    prepare(o, TableDepth(m_cur.par));
    o.cursor.insertText(QString(QChar::ObjectReplacementCharacter), ReportFields::Format(instruction, charFormat(chr)));
    o.blockDirty = true;
}

void Parser::dispatch(std::string_view word, bool hasParam, int param)
{
    const auto &table = Keywords();
    const auto it = table.find(word);
    const KwInfo info = it == table.end() ? KwInfo{Kw::Unknown} : it->second;
    Group &g = m_cur;
    if (g.starred) {
        g.starred = false;
        if (info.kw != Kw::ShapePicture && info.kw != Kw::ListTable && info.kw != Kw::ListOverrideTable
            && info.kw != Kw::Pn && info.kw != Kw::NestTableProps && info.kw != Kw::FieldInst) {
            startDestination(Dest::Skip);
            return;
        }
    }
    if (g.dest == Dest::Skip)
        return;
    const bool on = !hasParam || param != 0;
    const int twips = Clamp(param, -kMaxTwips, kMaxTwips);
    switch (info.kw) {
    case Kw::Unknown:
        return;
    case Kw::FontTable:
        startDestination(Dest::FontTable);
        return;
    case Kw::ColorTable:
        startDestination(Dest::ColorTable);
        m_colors.clear();
        m_red = m_green = m_blue = -1;
        return;
    case Kw::Band:
        flushText();
        // A second group of the same band (left and right pages, another section) replaces nothing
        // already read.
        if (!m_bands[info.value] || m_bandFilled[info.value] || g.dest != Dest::Text || g.role != Role::None) {
            startDestination(Dest::Skip);
        } else {
            g.out = m_bands[info.value];
            g.role = Role::Band;
            g.band = quint8(info.value);
        }
        return;
    case Kw::Field:
        if (g.dest == Dest::Text && g.role == Role::None && m_fields.size() < kMaxFieldNesting) {
            flushText();
            FieldState field;
            field.depth = m_stack.size();
            m_fields.push_back(std::move(field));
            g.role = Role::Field;
        }
        return;
    case Kw::FieldInst:
        // The instruction of the field whose group holds this one; any other is skipped.
        if (!m_fields.empty() && m_fields.back().depth + 1 == m_stack.size() && !m_fields.back().instructionRead
            && g.dest == Dest::Text) {
            flushText();
            m_fields.back().instructionRead = true;
            g.dest = Dest::FieldInst;
        } else {
            startDestination(Dest::Skip);
        }
        return;
    case Kw::FieldResult:
        // A field the report draws itself: the value the file holds is not text of the report.
        if (!m_fields.empty() && m_fields.back().depth + 1 == m_stack.size()
            && ReportFields::KindOf(m_fields.back().instruction.trimmed()) != ReportFields::Kind::None)
            startDestination(Dest::Skip);
        return;
    case Kw::Picture:
        if (g.dest != Dest::Text) {
            startDestination(Dest::Skip);
            return;
        }
        flushText();
        m_pict = {};
        g.dest = Dest::Picture;
        g.role = Role::Picture;
        return;
    case Kw::ShapePicture:
        return; // its \pict is read; the companion \nonshppict is skipped
    case Kw::SkipDest:
        startDestination(Dest::Skip);
        return;
    case Kw::ListTable:
        startDestination(Dest::ListTable);
        m_levelIndex = RtfLists::kMaxLevels;
        return;
    case Kw::ListOverrideTable:
        startDestination(Dest::ListOverrides);
        return;
    case Kw::List:
        m_levelIndex = RtfLists::kMaxLevels; // levels of a list not kept are ignored
        if (g.dest == Dest::ListTable && m_lists.size() < size_t(kMaxLists)) {
            m_lists.emplace_back();
            m_levelIndex = -1;
        }
        return;
    case Kw::ListLevel:
        if (g.dest == Dest::ListTable && m_levelIndex < RtfLists::kMaxLevels)
            ++m_levelIndex;
        return;
    case Kw::ListId:
        if (g.dest == Dest::ListTable && m_levelIndex < RtfLists::kMaxLevels && !m_lists.empty()) {
            m_lists.back().id = param;
            if (!m_listById.contains(param))
                m_listById.insert(param, int(m_lists.size()) - 1);
        } else if (g.dest == Dest::ListOverrides) {
            m_overrideListId = param;
        }
        return;
    case Kw::ListOverride:
        m_overrideListId = 0;
        return;
    case Kw::LevelNfc:
    case Kw::LevelStartAt:
        if (g.dest == Dest::ListTable && m_levelIndex >= 0 && m_levelIndex < RtfLists::kMaxLevels && !m_lists.empty()) {
            LevelDef &level = m_lists.back().levels[size_t(m_levelIndex)];
            if (info.kw == Kw::LevelNfc)
                level.nfc = Clamp(param, 0, 255);
            else
                level.start = Clamp(param, 0, 32767);
        }
        return;
    case Kw::LevelText:
        if (g.dest == Dest::ListTable && m_levelIndex >= 0 && m_levelIndex < RtfLists::kMaxLevels && !m_lists.empty()) {
            g.dest = Dest::LevelText;
            g.role = Role::LevelText;
            m_levelText.clear();
        } else {
            startDestination(Dest::Skip);
        }
        return;
    case Kw::Pn:
        if (g.dest == Dest::Text) {
            flushText();
            g.dest = Dest::Pn;
            g.role = Role::Pn;
            m_pn = ParState{};
            m_pn.pnKind = 1;
        } else {
            startDestination(Dest::Skip);
        }
        return;
    case Kw::PnText:
        if (g.dest == Dest::Pn) {
            g.dest = Dest::PnText;
            g.role = info.value ? Role::PnAfter : Role::PnBefore;
            m_pnText.clear();
        } else {
            startDestination(Dest::Skip);
        }
        return;
    case Kw::PnLevel:
        if (g.dest == Dest::Pn) {
            m_pn.pnKind = info.value == 11 ? 2 : info.value == 12 ? 3 : 1;
            m_pn.pnLevel = qint8(info.value < 0 ? Clamp(param - 1, 0, RtfLists::kMaxLevels - 1) : 0);
        }
        return;
    case Kw::PnKind:
        if (g.dest == Dest::Pn)
            m_pn.pnNfc = qint8(info.value);
        return;
    case Kw::PnStart:
        if (g.dest == Dest::Pn)
            m_pn.pnStart = Clamp(param, 0, 32767);
        return;
    case Kw::NestTableProps:
        g.nestProps = true;
        return;
    case Kw::AnsiCpg:
        if (param > 0 && param < 100000)
            m_ansiCpg = param;
        return;
    case Kw::Deff:
        m_deff = param;
        return;
    case Kw::Mac:
        m_ansiCpg = 10000;
        return;
    case Kw::Pc:
        m_ansiCpg = 437;
        return;
    case Kw::Pca:
        m_ansiCpg = 850;
        return;
    case Kw::F:
        if (g.dest == Dest::FontTable) {
            m_fontNumber = param;
            if (!m_fonts.contains(param) && m_fonts.size() < 4096)
                m_fonts.insert(param, FontInfo{});
            else if (m_fonts.contains(param)) {
                m_fonts[param].name.clear();
                m_fonts[param].family.clear();
            } else
                m_fontNumber = -1;
        } else if (g.dest == Dest::Text) {
            g.chr.font = param;
        } else if (g.dest == Dest::ListTable && m_levelIndex >= 0 && m_levelIndex < RtfLists::kMaxLevels && !m_lists.empty()) {
            m_lists.back().levels[size_t(m_levelIndex)].font = param;
        }
        return;
    case Kw::FCharset:
        if (g.dest == Dest::FontTable && m_fontNumber >= 0 && m_fonts[m_fontNumber].codePage == 0)
            m_fonts[m_fontNumber].codePage = CodePageOfCharset(param);
        return;
    case Kw::Cpg:
        if (g.dest == Dest::FontTable && m_fontNumber >= 0 && param > 0 && param < 100000)
            m_fonts[m_fontNumber].codePage = param;
        return;
    case Kw::Red:
        m_red = param;
        return;
    case Kw::Green:
        m_green = param;
        return;
    case Kw::Blue:
        m_blue = param;
        return;
    case Kw::PngBlip:
        if (g.dest == Dest::Picture)
            m_pict.kind = PictureState::Png;
        return;
    case Kw::JpegBlip:
        if (g.dest == Dest::Picture)
            m_pict.kind = PictureState::Jpeg;
        return;
    case Kw::OtherBlip:
        if (g.dest == Dest::Picture)
            m_pict.kind = PictureState::Other;
        return;
    case Kw::PicW:
        m_pict.w = Clamp(param, 0, 100000);
        return;
    case Kw::PicH:
        m_pict.h = Clamp(param, 0, 100000);
        return;
    case Kw::PicWGoal:
        m_pict.wGoal = Clamp(param, 0, kMaxTwips);
        return;
    case Kw::PicHGoal:
        m_pict.hGoal = Clamp(param, 0, kMaxTwips);
        return;
    case Kw::PicScaleX:
        m_pict.scaleX = Clamp(param, 1, 1000);
        return;
    case Kw::PicScaleY:
        m_pict.scaleY = Clamp(param, 1, 1000);
        return;
    case Kw::PaperW:
    case Kw::PaperH:
        if (param >= 1440 && param <= kMaxTwips)
            page[int(info.kw) - int(Kw::PaperW)] = param;
        return;
    case Kw::MargL:
    case Kw::MargR:
    case Kw::MargT:
    case Kw::MargB:
    case Kw::HeaderY:
    case Kw::FooterY:
        page[int(info.kw) - int(Kw::PaperW)] = Clamp(param, 0, kMaxTwips / 2);
        return;
    case Kw::TitlePg:
        titlePage = on;
        return;
    case Kw::SectionDefaults:
        // A first page of its own is a property of the section: \sectd starts it without one, as
        // LibreOffice and Word read it (AbiWord writes \titlepg before its \sectd).
        titlePage = false;
        return;
    case Kw::Uc:
        g.uc = Clamp(param, 0, 16);
        return;
    case Kw::U: {
        int v = param;
        if (v < 0)
            v += 65536;
        if (v >= 0 && v <= 0xFFFF && v != 0)
            addChar(char16_t(v));
        m_skip = g.uc;
        return;
    }
    default:
        break;
    }
    if (g.dest == Dest::ListTable && info.kw == Kw::Li && m_levelIndex >= 0 && m_levelIndex < RtfLists::kMaxLevels
        && !m_lists.empty()) {
        m_lists.back().levels[size_t(m_levelIndex)].li = twips;
        return;
    }
    if (g.dest == Dest::ListOverrides && info.kw == Kw::Ls) {
        if (m_overrides.size() < kMaxLists)
            m_overrides.insert(Clamp(param, 0, 32767), m_overrideListId);
        return;
    }
    // A field's instruction keeps the look its text has: that is the look of the field.
    const bool characterWord = info.kw >= Kw::Plain && info.kw <= Kw::NoSuperSub;
    if (g.dest != Dest::Text && !(g.dest == Dest::FieldInst && characterWord))
        return;
    CharState &c = g.chr;
    ParState &p = g.par;
    switch (info.kw) {
    case Kw::Plain:
        c = CharState{};
        break;
    case Kw::B: c.bold = on; break;
    case Kw::I: c.italic = on; break;
    case Kw::Ul: c.underline = on; break;
    case Kw::UlNone: c.underline = false; break;
    case Kw::Strike: c.strike = on; break;
    case Kw::Fs:
        c.halfPoints = hasParam && param > 0 ? Clamp(param, 2, 3276) : 24;
        break;
    case Kw::Cf: c.fg = Clamp(param, 0, 4096); break;
    case Kw::Highlight: c.bg = Clamp(param, 0, 4096); break;
    case Kw::Super: c.vertical = 1; break;
    case Kw::Sub: c.vertical = -1; break;
    case Kw::NoSuperSub: c.vertical = 0; break;
    case Kw::Pard:
        p = ParState{};
        break;
    case Kw::Ql: p.align = 0; break;
    case Kw::Qc: p.align = 1; break;
    case Kw::Qr: p.align = 2; break;
    case Kw::Qj: p.align = 3; break;
    case Kw::Li: p.li = twips; break;
    case Kw::Ri: p.ri = twips; break;
    case Kw::Fi: p.fi = twips; break;
    case Kw::Sb: p.sb = Clamp(param, 0, kMaxTwips); break;
    case Kw::Sa: p.sa = Clamp(param, 0, kMaxTwips); break;
    case Kw::Sl: p.sl = twips; break;
    case Kw::SlMult: p.slMult = on; break;
    case Kw::InTbl: p.inTable = on; break;
    case Kw::Itap: p.itap = qint8(Clamp(param, 0, kMaxTableDepth)); break;
    case Kw::Ls: p.ls = qint16(Clamp(param, 0, 32767)); break;
    case Kw::Ilvl: p.ilvl = qint8(Clamp(param, 0, RtfLists::kMaxLevels - 1)); break;
    case Kw::PageBb: p.pageBreakBefore = on; break;
    case Kw::Tqr: p.tabKind = QTextOption::RightTab; break;
    case Kw::Tqc: p.tabKind = QTextOption::CenterTab; break;
    case Kw::Tqdec: p.tabKind = QTextOption::DelimiterTab; break;
    case Kw::Tb: p.tabKind = QTextOption::LeftTab; break;
    case Kw::Tx:
        if (p.tabs.size() < kMaxTabs && param >= 0) {
            QTextOption::Tab tab(TwipsToPx(Clamp(param, 0, kMaxTwips)), p.tabKind,
                                 p.tabKind == QTextOption::DelimiterTab ? QChar(u',') : QChar());
            p.tabs.append(tab);
        }
        p.tabKind = QTextOption::LeftTab;
        break;
    case Kw::Par:
    case Kw::Sect:
        paragraphEnd();
        break;
    case Kw::Page:
        // The text after the break starts a page: a paragraph of its own unless it starts one.
        flushText();
        if (TableDepth(p) == 0 && g.out) {
            Output &o = *g.out;
            if (o.pendingBreak) {
                o.breakBeforeNext = true;
            } else if (!o.blockDirty && o.tables.empty() && o.cursor.block().length() <= 1) {
                o.blockBreakBefore = true;
            } else {
                paragraphEnd();
                o.breakBeforeNext = true;
            }
        }
        break;
    case Kw::Line: addChar(QChar::LineSeparator); break;
    case Kw::Tab: addChar(u'\t'); break;
    case Kw::Char: addChar(char16_t(info.value)); break;
    case Kw::PageNumber: // and the other special characters that stand for a field (Word 95, AbiWord)
        if (g.out)
            insertField(info.value == 1 ? QStringLiteral("DATE") : info.value == 2 ? QStringLiteral("TIME") : QStringLiteral("PAGE"), c);
        break;
    case Kw::Cell: cellEnd(1); break;
    case Kw::Row: rowEnd(1); break;
    case Kw::NestCell: cellEnd(qMax(2, TableDepth(p))); break;
    case Kw::NestRow: rowEnd(qMax(2, TableDepth(p))); break;
    case Kw::Trowd:
        (g.nestProps ? m_nestRow : m_row) = RowDef{};
        break;
    case Kw::Cellx: {
        RowDef &def = g.nestProps ? m_nestRow : m_row;
        if (int(def.cells.size()) < kMaxColumns) {
            def.pending.x = Clamp(param, -kMaxTwips, 65535); // full-width tables of LibreOffice: 65534
            def.cells.push_back(def.pending);
        }
        def.pending = CellDef{};
        def.side = -1;
        break;
    }
    case Kw::TrGaph: (g.nestProps ? m_nestRow : m_row).gaph = Clamp(param, 0, 1440); break;
    case Kw::CellPad: {
        RowDef &def = g.nestProps ? m_nestRow : m_row;
        if (def.cells.empty())
            def.cellPad = Clamp(param, 0, 1440);
        break;
    }
    case Kw::RowPad: (g.nestProps ? m_nestRow : m_row).rowPad = Clamp(param, 0, 1440); break;
    case Kw::TrLeft: (g.nestProps ? m_nestRow : m_row).left = twips; break;
    case Kw::BorderSide: (g.nestProps ? m_nestRow : m_row).side = info.value; break;
    case Kw::BorderStyle:
    case Kw::BorderNone:
    case Kw::BorderWidth: {
        RowDef &def = g.nestProps ? m_nestRow : m_row;
        if (def.side == 4) {
            if (info.kw == Kw::BorderStyle)
                def.rowBorders = true;
            else if (info.kw == Kw::BorderNone)
                def.rowBorders = false;
        } else if (def.side >= 0 && def.side < 4) {
            qint16 &w = def.pending.border[size_t(def.side)];
            if (info.kw == Kw::BorderStyle)
                w = 10;
            else if (info.kw == Kw::BorderNone)
                w = 0;
            else if (w > 0)
                w = qint16(Clamp(param, 10, 255)); // hairlines drawn as thin lines
        }
        break;
    }
    default:
        break;
    }
}

bool LooksLikeRtf(const QByteArray &rtf)
{
    qsizetype i = 0;
    while (i < rtf.size() && (rtf.at(i) == ' ' || rtf.at(i) == '\r' || rtf.at(i) == '\n' || rtf.at(i) == '\t'))
        ++i;
    if (rtf.size() - i >= 3 && uchar(rtf.at(i)) == 0xEF && uchar(rtf.at(i + 1)) == 0xBB && uchar(rtf.at(i + 2)) == 0xBF)
        i += 3;
    return rtf.mid(i, 5) == "{\\rtf";
}

QString LeftOutWarning(const Rtf::Limits &limits)
{
    return QStringLiteral("Une partie du document n'a pas pu être lue (groupes imbriqués sur plus de %1 niveaux) : "
                          "elle n'est pas affichée et manquera si le document est enregistré.")
        .arg(limits.maxGroupDepth);
}

Rtf::ReadResult Check(const QByteArray &rtf, const Rtf::Limits &limits)
{
    Rtf::ReadResult r;
    if (rtf.size() > limits.maxInputBytes) {
        r.error = QStringLiteral("Le document RTF est trop volumineux (%1 Mo au plus).")
                      .arg(limits.maxInputBytes / (1024 * 1024));
        return r;
    }
    if (!LooksLikeRtf(rtf)) {
        r.error = QStringLiteral("Ce fichier n'est pas un document RTF.");
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace

namespace Rtf {

ReadResult Read(const QByteArray &rtf, ReportDocument &doc, const Limits &limits)
{
    QTextDocument *body = doc.body();
    const std::array<QTextDocument *, 4> bands = doc.bands();
    static_assert(kBandCount == 4);
    body->clear();
    for (QTextDocument *band : bands)
        band->clear();
    doc.page = PageSetup{};
    ReadResult r = Check(rtf, limits);
    if (!r.ok)
        return r;
    const bool bodyUndo = body->isUndoRedoEnabled();
    const bool bandUndo = doc.header()->isUndoRedoEnabled();
    body->setUndoRedoEnabled(false);
    Output bodyOut;
    bodyOut.cursor = QTextCursor(body);
    std::array<Output, kBandCount> bandOut;
    std::array<Output *, kBandCount> bandOutputs{};
    // One edit block per document: the cursors then skip laying out the block after every insertion,
    // which would make long paragraphs cost quadratic time.
    QTextCursor bodyEdit(body);
    std::array<QTextCursor, kBandCount> bandEdit;
    bodyEdit.beginEditBlock();
    for (int i = 0; i < kBandCount; ++i) {
        bands[i]->setUndoRedoEnabled(false);
        bandOut[i].cursor = QTextCursor(bands[i]);
        bandOutputs[i] = &bandOut[i];
        bandEdit[i] = QTextCursor(bands[i]);
        bandEdit[i].beginEditBlock();
    }
    Parser parser(rtf.constData() + rtf.indexOf('{'), rtf.constData() + rtf.size(), limits);
    parser.run(&bodyOut, bandOutputs);
    if (parser.partLeftOut)
        r.warning = LeftOutWarning(limits);
    for (QTextCursor &edit : bandEdit)
        edit.endEditBlock();
    bodyEdit.endEditBlock();
    const QString family = parser.defaultFamily();
    if (!family.isEmpty()) {
        QFont font = body->defaultFont();
        font.setFamilies({family});
        font.setPointSizeF(12);
        body->setDefaultFont(font);
        for (QTextDocument *band : bands)
            band->setDefaultFont(font);
    }
    // Without \titlepg the first page's own header and footer are not used: they are not kept.
    doc.page.titlePage = parser.titlePage;
    if (!doc.page.titlePage) {
        doc.firstHeader()->clear();
        doc.firstFooter()->clear();
    }
    PageSetup &page = doc.page;
    const auto value = [&](Parser::PageValue v) { return parser.page[v]; };
    if (value(Parser::PaperW) > 0)
        page.paperMm.setWidth(TwipsToMm(value(Parser::PaperW)));
    if (value(Parser::PaperH) > 0)
        page.paperMm.setHeight(TwipsToMm(value(Parser::PaperH)));
    if (value(Parser::MargL) >= 0)
        page.marginsMm.setLeft(TwipsToMm(value(Parser::MargL)));
    if (value(Parser::MargR) >= 0)
        page.marginsMm.setRight(TwipsToMm(value(Parser::MargR)));
    if (value(Parser::MargT) >= 0)
        page.marginsMm.setTop(TwipsToMm(value(Parser::MargT)));
    if (value(Parser::MargB) >= 0)
        page.marginsMm.setBottom(TwipsToMm(value(Parser::MargB)));
    if (value(Parser::HeaderY) >= 0)
        page.headerTopMm = TwipsToMm(value(Parser::HeaderY));
    if (value(Parser::FooterY) >= 0)
        page.footerBottomMm = TwipsToMm(value(Parser::FooterY));
    // Margins that leave no room for text fall back to the usual ones.
    if (page.marginsMm.left() + page.marginsMm.right() > page.paperMm.width() - 10
        || page.marginsMm.top() + page.marginsMm.bottom() > page.paperMm.height() - 10)
        page.marginsMm = PageSetup{}.marginsMm;
    body->setUndoRedoEnabled(bodyUndo);
    body->setModified(false);
    for (QTextDocument *band : bands) {
        band->setUndoRedoEnabled(bandUndo);
        band->setModified(false);
    }
    return r;
}

ReadResult Insert(const QByteArray &rtf, QTextCursor &cursor, const Limits &limits)
{
    ReadResult r = Check(rtf, limits);
    if (!r.ok || cursor.isNull())
        return r;
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    Output bodyOut;
    bodyOut.cursor = cursor;
    Parser parser(rtf.constData() + rtf.indexOf('{'), rtf.constData() + rtf.size(), limits);
    parser.run(&bodyOut, {});
    if (parser.partLeftOut)
        r.warning = LeftOutWarning(limits);
    if (!bodyOut.tables.empty())
        bodyOut.cursor.setPosition(bodyOut.tables.front().table->lastPosition() + 1);
    cursor.endEditBlock();
    cursor.setPosition(bodyOut.cursor.position());
    return r;
}

} // namespace Rtf
