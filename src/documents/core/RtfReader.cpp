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

int Clamp(qint64 v, int lo, int hi)
{
    return int(std::clamp<qint64>(v, lo, hi));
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

    // Page set-up values found in the file, in twips; -1 when absent.
    enum PageValue { PaperW, PaperH, MargL, MargR, MargT, MargB, HeaderY, FooterY };
    std::array<int, 8> page{-1, -1, -1, -1, -1, -1, -1, -1};
    bool titlePage = false;
    bool partLeftOut = false; // groups nested beyond the depth limit were skipped
    QString defaultFamily() const { return family(m_deff); }

private:
    void openGroup();
    void closeGroup();
    void controlWord();
    void controlSymbol();
    // Control words: looked up in the tables of words below, one for each concern, and run by
    // their handlers.
    void dispatch(std::string_view word, bool hasParam, int param);
    // What a handler learns of its word: the number written after it, and the value its entry in a
    // table gives (a band, a character, a border side...).
    struct Arg {
        int param = 0; // 0 when the word has none
        bool hasParam = false;
        int value = 0;
        bool on() const { return !hasParam || param != 0; } // \b and \b1 turn on, \b0 off
        int twips() const { return Clamp(param, -kMaxTwips, kMaxTwips); }
    };
    using Handler = void (*)(Parser &, Arg);
    struct Entry {
        std::string_view word;
        Handler run;
        int value = 0;
        bool readStarred = false; // a destination read even where \* says it may be skipped
    };
    // Where the words of a table act: in any group not skipped, in text only, or in text and in a
    // field's instruction (the look of the instruction is the look of the field).
    enum class Where : quint8 { Anywhere, Text, TextOrInstruction };
    struct Action {
        Handler run;
        int value;
        Where where;
        bool readStarred;
    };
    static const std::unordered_map<std::string_view, Action> &actions();
    static const Entry kDestinationWords[], kBandWords[], kFieldWords[], kPictureWords[], kListWords[],
        kNumberingWords[], kDocumentWords[], kPageWords[], kCharacterWords[], kParagraphWords[], kBreakWords[],
        kTableWords[];
    // A table's way to name a handler that is a member function.
    template <void (Parser::*F)(Arg)>
    static void call(Parser &r, Arg a)
    {
        (r.*F)(a);
    }
    // handlers of more than a line
    void skipGroup(Arg);
    void startColorTable(Arg);
    void startBand(Arg);
    void startField(Arg);
    void startFieldInstruction(Arg);
    void startFieldResult(Arg);
    void startPicture(Arg);
    void pictureKind(Arg);
    void startListTable(Arg);
    void startList(Arg);
    void startListLevel(Arg);
    void listId(Arg);
    void levelNfc(Arg);
    void levelStart(Arg);
    void startLevelText(Arg);
    void listOverride(Arg);
    void leftIndent(Arg);
    LevelDef *listLevel();
    void startPn(Arg);
    void startPnText(Arg);
    void pnLevel(Arg);
    void pnStyle(Arg);
    void paperSize(Arg);
    void margin(Arg);
    void font(Arg);
    void unicodeChar(Arg);
    void tabStop(Arg);
    void pageBreak(Arg);
    void fieldChar(const QString &instruction);
    RowDef &rowDef();
    void cellBoundary(Arg);
    enum BorderWord { BorderStyle, BorderNone, BorderWidth };
    void borderWord(Arg);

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
    const auto &table = actions();
    const auto it = table.find(word);
    const Action *action = it == table.end() ? nullptr : &it->second;
    if (m_cur.starred) {
        // \* marks a destination that a reader not knowing it skips, with all it holds.
        m_cur.starred = false;
        if (!action || !action->readStarred) {
            startDestination(Dest::Skip);
            return;
        }
    }
    if (!action || m_cur.dest == Dest::Skip)
        return;
    if (action->where == Where::Text && m_cur.dest != Dest::Text)
        return;
    if (action->where == Where::TextOrInstruction && m_cur.dest != Dest::Text && m_cur.dest != Dest::FieldInst)
        return;
    action->run(*this, Arg{param, hasParam, action->value});
}

// The control words, by concern: each with its handler (r: the parser) and the value handed to it.
// call<&Parser::f> runs a handler of more than a line, defined after its table. A word no table
// lists is ignored, and the text around it kept.

constexpr bool kReadStarred = true;

// ---- Destinations: groups whose text is not the report's text

const Parser::Entry Parser::kDestinationWords[] = {
    {"fonttbl", [](Parser &r, Arg) { r.startDestination(Dest::FontTable); }},
    {"colortbl", call<&Parser::startColorTable>},
    // what the report does not show
    {"stylesheet", call<&Parser::skipGroup>}, {"info", call<&Parser::skipGroup>},
    {"footnote", call<&Parser::skipGroup>}, {"annotation", call<&Parser::skipGroup>},
    {"atnid", call<&Parser::skipGroup>}, {"atnauthor", call<&Parser::skipGroup>},
    {"objdata", call<&Parser::skipGroup>}, {"private", call<&Parser::skipGroup>},
    {"tc", call<&Parser::skipGroup>}, {"tcn", call<&Parser::skipGroup>}, {"xe", call<&Parser::skipGroup>},
    {"txe", call<&Parser::skipGroup>}, {"rxe", call<&Parser::skipGroup>},
    // nested tables: the copy for readers without them is skipped; the row definition of a nested
    // table is read
    {"nonesttables", call<&Parser::skipGroup>},
    {"nesttableprops", [](Parser &r, Arg) { r.m_cur.nestProps = true; }, 0, kReadStarred},
};

void Parser::skipGroup(Arg)
{
    startDestination(Dest::Skip);
}

void Parser::startColorTable(Arg)
{
    startDestination(Dest::ColorTable);
    m_colors.clear();
    m_red = m_green = m_blue = -1;
}

// ---- Page headers and footers

const Parser::Entry Parser::kBandWords[] = {
    {"header", call<&Parser::startBand>, HeaderBand}, {"headerl", call<&Parser::startBand>, HeaderBand},
    {"headerr", call<&Parser::startBand>, HeaderBand}, {"headerf", call<&Parser::startBand>, FirstHeaderBand},
    {"footer", call<&Parser::startBand>, FooterBand}, {"footerl", call<&Parser::startBand>, FooterBand},
    {"footerr", call<&Parser::startBand>, FooterBand}, {"footerf", call<&Parser::startBand>, FirstFooterBand},
};

void Parser::startBand(Arg a)
{
    flushText();
    // A second group of the same band (left and right pages, another section) replaces nothing
    // already read.
    if (!m_bands[a.value] || m_bandFilled[a.value] || m_cur.dest != Dest::Text || m_cur.role != Role::None) {
        startDestination(Dest::Skip);
        return;
    }
    m_cur.out = m_bands[a.value];
    m_cur.role = Role::Band;
    m_cur.band = quint8(a.value);
}

// ---- Fields: the report draws those it knows (page number, date...); the others show their result

const Parser::Entry Parser::kFieldWords[] = {
    {"field", call<&Parser::startField>},
    {"fldinst", call<&Parser::startFieldInstruction>, 0, kReadStarred},
    {"fldrslt", call<&Parser::startFieldResult>},
};

void Parser::startField(Arg)
{
    if (m_cur.dest != Dest::Text || m_cur.role != Role::None || m_fields.size() >= kMaxFieldNesting)
        return;
    flushText();
    FieldState field;
    field.depth = m_stack.size();
    m_fields.push_back(std::move(field));
    m_cur.role = Role::Field;
}

// The instruction of the field whose group holds this one; any other is skipped.
void Parser::startFieldInstruction(Arg)
{
    if (!m_fields.empty() && m_fields.back().depth + 1 == m_stack.size() && !m_fields.back().instructionRead
        && m_cur.dest == Dest::Text) {
        flushText();
        m_fields.back().instructionRead = true;
        m_cur.dest = Dest::FieldInst;
    } else {
        startDestination(Dest::Skip);
    }
}

// A field the report draws itself: the value the file holds is not text of the report.
void Parser::startFieldResult(Arg)
{
    if (!m_fields.empty() && m_fields.back().depth + 1 == m_stack.size()
        && ReportFields::KindOf(m_fields.back().instruction.trimmed()) != ReportFields::Kind::None)
        startDestination(Dest::Skip);
}

// ---- Pictures: PNG and JPEG are kept, the other kinds left out

const Parser::Entry Parser::kPictureWords[] = {
    {"pict", call<&Parser::startPicture>},
    // the \pict of \shppict is read; the companion \nonshppict is skipped
    {"shppict", [](Parser &, Arg) {}, 0, kReadStarred},
    {"nonshppict", call<&Parser::skipGroup>},
    {"pngblip", call<&Parser::pictureKind>, PictureState::Png},
    {"jpegblip", call<&Parser::pictureKind>, PictureState::Jpeg},
    {"emfblip", call<&Parser::pictureKind>, PictureState::Other},
    {"wmetafile", call<&Parser::pictureKind>, PictureState::Other},
    {"macpict", call<&Parser::pictureKind>, PictureState::Other},
    {"dibitmap", call<&Parser::pictureKind>, PictureState::Other},
    {"wbitmap", call<&Parser::pictureKind>, PictureState::Other},
    {"pmmetafile", call<&Parser::pictureKind>, PictureState::Other},
    {"picw", [](Parser &r, Arg a) { r.m_pict.w = Clamp(a.param, 0, 100000); }},
    {"pich", [](Parser &r, Arg a) { r.m_pict.h = Clamp(a.param, 0, 100000); }},
    {"picwgoal", [](Parser &r, Arg a) { r.m_pict.wGoal = Clamp(a.param, 0, kMaxTwips); }},
    {"pichgoal", [](Parser &r, Arg a) { r.m_pict.hGoal = Clamp(a.param, 0, kMaxTwips); }},
    {"picscalex", [](Parser &r, Arg a) { r.m_pict.scaleX = Clamp(a.param, 1, 1000); }},
    {"picscaley", [](Parser &r, Arg a) { r.m_pict.scaleY = Clamp(a.param, 1, 1000); }},
};

void Parser::startPicture(Arg)
{
    if (m_cur.dest != Dest::Text) {
        startDestination(Dest::Skip);
        return;
    }
    flushText();
    m_pict = {};
    m_cur.dest = Dest::Picture;
    m_cur.role = Role::Picture;
}

void Parser::pictureKind(Arg a)
{
    if (m_cur.dest == Dest::Picture)
        m_pict.kind = PictureState::Kind(a.value);
}

// ---- Lists: the list table's definitions, the overrides paragraphs name, the paragraph's list.
// The labels written for readers without lists are skipped: the lists make them again.

const Parser::Entry Parser::kListWords[] = {
    {"listtable", call<&Parser::startListTable>, 0, kReadStarred},
    {"list", call<&Parser::startList>},
    {"listid", call<&Parser::listId>},
    {"listlevel", call<&Parser::startListLevel>},
    {"levelnfc", call<&Parser::levelNfc>}, {"levelnfcn", call<&Parser::levelNfc>},
    {"levelstartat", call<&Parser::levelStart>},
    {"leveltext", call<&Parser::startLevelText>},
    {"listoverridetable", [](Parser &r, Arg) { r.startDestination(Dest::ListOverrides); }, 0, kReadStarred},
    {"listoverride", [](Parser &r, Arg) { r.m_overrideListId = 0; }},
    // \ls: the number of an override in the override table, the list of a paragraph in text
    {"ls", call<&Parser::listOverride>},
    // \li: the indent of a list level in the list table, of a paragraph in text
    {"li", call<&Parser::leftIndent>}, {"lin", call<&Parser::leftIndent>},
    {"listname", call<&Parser::skipGroup>}, {"levelnumbers", call<&Parser::skipGroup>},
    {"lfolevel", call<&Parser::skipGroup>}, {"listtext", call<&Parser::skipGroup>},
    {"pntext", call<&Parser::skipGroup>}, {"listpicture", call<&Parser::skipGroup>},
};

void Parser::startListTable(Arg)
{
    startDestination(Dest::ListTable);
    m_levelIndex = RtfLists::kMaxLevels;
}

void Parser::startList(Arg)
{
    m_levelIndex = RtfLists::kMaxLevels; // levels of a list not kept are ignored
    if (m_cur.dest == Dest::ListTable && m_lists.size() < size_t(kMaxLists)) {
        m_lists.emplace_back();
        m_levelIndex = -1;
    }
}

void Parser::listId(Arg a)
{
    if (m_cur.dest == Dest::ListTable && m_levelIndex < RtfLists::kMaxLevels && !m_lists.empty()) {
        m_lists.back().id = a.param;
        if (!m_listById.contains(a.param))
            m_listById.insert(a.param, int(m_lists.size()) - 1);
    } else if (m_cur.dest == Dest::ListOverrides) {
        m_overrideListId = a.param;
    }
}

void Parser::startListLevel(Arg)
{
    if (m_cur.dest == Dest::ListTable && m_levelIndex < RtfLists::kMaxLevels)
        ++m_levelIndex;
}

// The level of the list table being read; null outside it or past the levels kept.
LevelDef *Parser::listLevel()
{
    if (m_cur.dest != Dest::ListTable || m_levelIndex < 0 || m_levelIndex >= RtfLists::kMaxLevels || m_lists.empty())
        return nullptr;
    return &m_lists.back().levels[size_t(m_levelIndex)];
}

void Parser::levelNfc(Arg a)
{
    if (LevelDef *level = listLevel())
        level->nfc = Clamp(a.param, 0, 255);
}

void Parser::levelStart(Arg a)
{
    if (LevelDef *level = listLevel())
        level->start = Clamp(a.param, 0, 32767);
}

void Parser::startLevelText(Arg)
{
    if (!listLevel()) {
        startDestination(Dest::Skip);
        return;
    }
    m_cur.dest = Dest::LevelText;
    m_cur.role = Role::LevelText;
    m_levelText.clear();
}

void Parser::listOverride(Arg a)
{
    if (m_cur.dest == Dest::ListOverrides) {
        if (m_overrides.size() < kMaxLists)
            m_overrides.insert(Clamp(a.param, 0, 32767), m_overrideListId);
    } else if (m_cur.dest == Dest::Text) {
        m_cur.par.ls = qint16(Clamp(a.param, 0, 32767));
    }
}

void Parser::leftIndent(Arg a)
{
    if (LevelDef *level = listLevel())
        level->li = a.twips();
    else if (m_cur.dest == Dest::Text)
        m_cur.par.li = a.twips();
}

// ---- Word 95 numbering (\pn): a group in the paragraph's properties

const Parser::Entry Parser::kNumberingWords[] = {
    {"pn", call<&Parser::startPn>, 0, kReadStarred},
    {"pntxtb", call<&Parser::startPnText>, 0}, {"pntxta", call<&Parser::startPnText>, 1},
    // the kind of numbering: 1 numbered, 2 bullet, 3 continued paragraph; \pnlvlN numbers level N
    {"pnlvlbody", call<&Parser::pnLevel>, 1},
    {"pnlvlblt", call<&Parser::pnLevel>, 2},
    {"pnlvlcont", call<&Parser::pnLevel>, 3},
    {"pnlvl", call<&Parser::pnLevel>, 0},
    {"pnstart", [](Parser &r, Arg a) { if (r.m_cur.dest == Dest::Pn) r.m_pn.pnStart = Clamp(a.param, 0, 32767); }},
    // the number's style, in \levelnfc's numbers
    {"pndec", call<&Parser::pnStyle>, 0}, {"pnucrm", call<&Parser::pnStyle>, 1},
    {"pnlcrm", call<&Parser::pnStyle>, 2}, {"pnucltr", call<&Parser::pnStyle>, 3},
    {"pnlcltr", call<&Parser::pnStyle>, 4}, {"pnord", call<&Parser::pnStyle>, 0},
    {"pncard", call<&Parser::pnStyle>, 0}, {"pnordt", call<&Parser::pnStyle>, 0},
};

void Parser::startPn(Arg)
{
    if (m_cur.dest != Dest::Text) {
        startDestination(Dest::Skip);
        return;
    }
    flushText();
    m_cur.dest = Dest::Pn;
    m_cur.role = Role::Pn;
    m_pn = ParState{};
    m_pn.pnKind = 1;
}

// \pntxtb, \pntxta: the text before and after the number
void Parser::startPnText(Arg a)
{
    if (m_cur.dest != Dest::Pn) {
        startDestination(Dest::Skip);
        return;
    }
    m_cur.dest = Dest::PnText;
    m_cur.role = a.value ? Role::PnAfter : Role::PnBefore;
    m_pnText.clear();
}

void Parser::pnLevel(Arg a)
{
    if (m_cur.dest != Dest::Pn)
        return;
    m_pn.pnKind = quint8(a.value == 0 ? 1 : a.value);
    m_pn.pnLevel = qint8(a.value == 0 ? Clamp(a.param - 1, 0, RtfLists::kMaxLevels - 1) : 0);
}

void Parser::pnStyle(Arg a)
{
    if (m_cur.dest == Dest::Pn)
        m_pn.pnNfc = qint8(a.value);
}

// ---- The document: code page, fonts, colours, Unicode characters

const Parser::Entry Parser::kDocumentWords[] = {
    {"ansicpg", [](Parser &r, Arg a) { if (a.param > 0 && a.param < 100000) r.m_ansiCpg = a.param; }},
    {"mac", [](Parser &r, Arg) { r.m_ansiCpg = 10000; }},
    {"pc", [](Parser &r, Arg) { r.m_ansiCpg = 437; }},
    {"pca", [](Parser &r, Arg) { r.m_ansiCpg = 850; }},
    {"deff", [](Parser &r, Arg a) { r.m_deff = a.param; }},
    {"f", call<&Parser::font>},
    {"fcharset", [](Parser &r, Arg a) {
         if (r.m_cur.dest == Dest::FontTable && r.m_fontNumber >= 0 && r.m_fonts[r.m_fontNumber].codePage == 0)
             r.m_fonts[r.m_fontNumber].codePage = CodePageOfCharset(a.param);
     }},
    {"cpg", [](Parser &r, Arg a) {
         if (r.m_cur.dest == Dest::FontTable && r.m_fontNumber >= 0 && a.param > 0 && a.param < 100000)
             r.m_fonts[r.m_fontNumber].codePage = a.param;
     }},
    {"red", [](Parser &r, Arg a) { r.m_red = a.param; }},
    {"green", [](Parser &r, Arg a) { r.m_green = a.param; }},
    {"blue", [](Parser &r, Arg a) { r.m_blue = a.param; }},
    {"uc", [](Parser &r, Arg a) { r.m_cur.uc = Clamp(a.param, 0, 16); }},
    {"u", call<&Parser::unicodeChar>},
};

// \f: an entry of the font table, the font of the text, or the font of a list level's bullet
void Parser::font(Arg a)
{
    if (m_cur.dest == Dest::FontTable) {
        m_fontNumber = a.param;
        if (!m_fonts.contains(a.param) && m_fonts.size() < 4096)
            m_fonts.insert(a.param, FontInfo{});
        else if (m_fonts.contains(a.param)) {
            m_fonts[a.param].name.clear();
            m_fonts[a.param].family.clear();
        } else
            m_fontNumber = -1;
    } else if (m_cur.dest == Dest::Text) {
        m_cur.chr.font = a.param;
    } else if (LevelDef *level = listLevel()) {
        level->font = a.param;
    }
}

// \uN: the character, then \uc characters written for readers without Unicode are skipped
void Parser::unicodeChar(Arg a)
{
    int v = a.param;
    if (v < 0)
        v += 65536;
    if (v >= 0 && v <= 0xFFFF && v != 0)
        addChar(char16_t(v));
    m_skip = m_cur.uc;
}

// ---- Page set-up

const Parser::Entry Parser::kPageWords[] = {
    {"paperw", call<&Parser::paperSize>, PaperW}, {"pgwsxn", call<&Parser::paperSize>, PaperW},
    {"paperh", call<&Parser::paperSize>, PaperH}, {"pghsxn", call<&Parser::paperSize>, PaperH},
    {"margl", call<&Parser::margin>, MargL}, {"marglsxn", call<&Parser::margin>, MargL},
    {"margr", call<&Parser::margin>, MargR}, {"margrsxn", call<&Parser::margin>, MargR},
    {"margt", call<&Parser::margin>, MargT}, {"margtsxn", call<&Parser::margin>, MargT},
    {"margb", call<&Parser::margin>, MargB}, {"margbsxn", call<&Parser::margin>, MargB},
    {"headery", call<&Parser::margin>, HeaderY}, {"footery", call<&Parser::margin>, FooterY},
    {"titlepg", [](Parser &r, Arg a) { r.titlePage = a.on(); }},
    // A first page of its own is a property of the section: \sectd starts it without one, as
    // LibreOffice and Word read it (AbiWord writes \titlepg before its \sectd).
    {"sectd", [](Parser &r, Arg) { r.titlePage = false; }},
};

void Parser::paperSize(Arg a)
{
    if (a.param >= 1440 && a.param <= kMaxTwips)
        page[size_t(a.value)] = a.param;
}

void Parser::margin(Arg a)
{
    page[size_t(a.value)] = Clamp(a.param, 0, kMaxTwips / 2);
}

// ---- Character formatting

const Parser::Entry Parser::kCharacterWords[] = {
    {"plain", [](Parser &r, Arg) { r.m_cur.chr = CharState{}; }},
    {"b", [](Parser &r, Arg a) { r.m_cur.chr.bold = a.on(); }},
    {"i", [](Parser &r, Arg a) { r.m_cur.chr.italic = a.on(); }},
    {"ul", [](Parser &r, Arg a) { r.m_cur.chr.underline = a.on(); }},
    // dotted, dashed, double, thick, words only, wavy: all drawn as the plain underline
    {"uld", [](Parser &r, Arg a) { r.m_cur.chr.underline = a.on(); }},
    {"uldash", [](Parser &r, Arg a) { r.m_cur.chr.underline = a.on(); }},
    {"uldashd", [](Parser &r, Arg a) { r.m_cur.chr.underline = a.on(); }},
    {"uldashdd", [](Parser &r, Arg a) { r.m_cur.chr.underline = a.on(); }},
    {"uldb", [](Parser &r, Arg a) { r.m_cur.chr.underline = a.on(); }},
    {"ulth", [](Parser &r, Arg a) { r.m_cur.chr.underline = a.on(); }},
    {"ulw", [](Parser &r, Arg a) { r.m_cur.chr.underline = a.on(); }},
    {"ulwave", [](Parser &r, Arg a) { r.m_cur.chr.underline = a.on(); }},
    {"ulnone", [](Parser &r, Arg) { r.m_cur.chr.underline = false; }},
    {"strike", [](Parser &r, Arg a) { r.m_cur.chr.strike = a.on(); }},
    {"striked", [](Parser &r, Arg a) { r.m_cur.chr.strike = a.on(); }},
    {"fs", [](Parser &r, Arg a) { r.m_cur.chr.halfPoints = a.hasParam && a.param > 0 ? Clamp(a.param, 2, 3276) : 24; }},
    {"cf", [](Parser &r, Arg a) { r.m_cur.chr.fg = Clamp(a.param, 0, 4096); }},
    {"highlight", [](Parser &r, Arg a) { r.m_cur.chr.bg = Clamp(a.param, 0, 4096); }},
    {"cb", [](Parser &r, Arg a) { r.m_cur.chr.bg = Clamp(a.param, 0, 4096); }},
    {"chcbpat", [](Parser &r, Arg a) { r.m_cur.chr.bg = Clamp(a.param, 0, 4096); }},
    {"super", [](Parser &r, Arg) { r.m_cur.chr.vertical = 1; }},
    {"sub", [](Parser &r, Arg) { r.m_cur.chr.vertical = -1; }},
    {"nosupersub", [](Parser &r, Arg) { r.m_cur.chr.vertical = 0; }},
};

// ---- Paragraph formatting

const Parser::Entry Parser::kParagraphWords[] = {
    {"pard", [](Parser &r, Arg) { r.m_cur.par = ParState{}; }},
    {"ql", [](Parser &r, Arg) { r.m_cur.par.align = 0; }},
    {"qc", [](Parser &r, Arg) { r.m_cur.par.align = 1; }},
    {"qr", [](Parser &r, Arg) { r.m_cur.par.align = 2; }},
    {"qj", [](Parser &r, Arg) { r.m_cur.par.align = 3; }},
    {"ri", [](Parser &r, Arg a) { r.m_cur.par.ri = a.twips(); }},
    {"rin", [](Parser &r, Arg a) { r.m_cur.par.ri = a.twips(); }},
    {"fi", [](Parser &r, Arg a) { r.m_cur.par.fi = a.twips(); }},
    {"sb", [](Parser &r, Arg a) { r.m_cur.par.sb = Clamp(a.param, 0, kMaxTwips); }},
    {"sa", [](Parser &r, Arg a) { r.m_cur.par.sa = Clamp(a.param, 0, kMaxTwips); }},
    {"sl", [](Parser &r, Arg a) { r.m_cur.par.sl = a.twips(); }},
    {"slmult", [](Parser &r, Arg a) { r.m_cur.par.slMult = a.on(); }},
    {"pagebb", [](Parser &r, Arg a) { r.m_cur.par.pageBreakBefore = a.on(); }},
    {"ilvl", [](Parser &r, Arg a) { r.m_cur.par.ilvl = qint8(Clamp(a.param, 0, RtfLists::kMaxLevels - 1)); }},
    // tab stops: \tqr, \tqc, \tqdec or \tb give the kind of the next \tx
    {"tx", call<&Parser::tabStop>},
    {"tqr", [](Parser &r, Arg) { r.m_cur.par.tabKind = QTextOption::RightTab; }},
    {"tqc", [](Parser &r, Arg) { r.m_cur.par.tabKind = QTextOption::CenterTab; }},
    {"tqdec", [](Parser &r, Arg) { r.m_cur.par.tabKind = QTextOption::DelimiterTab; }},
    {"tb", [](Parser &r, Arg) { r.m_cur.par.tabKind = QTextOption::LeftTab; }},
};

void Parser::tabStop(Arg a)
{
    ParState &p = m_cur.par;
    if (p.tabs.size() < kMaxTabs && a.param >= 0) {
        QTextOption::Tab tab(TwipsToPx(Clamp(a.param, 0, kMaxTwips)), p.tabKind,
                             p.tabKind == QTextOption::DelimiterTab ? QChar(u',') : QChar());
        p.tabs.append(tab);
    }
    p.tabKind = QTextOption::LeftTab;
}

// ---- Breaks and special characters

const Parser::Entry Parser::kBreakWords[] = {
    {"par", [](Parser &r, Arg) { r.paragraphEnd(); }},
    {"sect", [](Parser &r, Arg) { r.paragraphEnd(); }},
    {"page", call<&Parser::pageBreak>},
    {"line", [](Parser &r, Arg) { r.addChar(QChar::LineSeparator); }},
    {"tab", [](Parser &r, Arg) { r.addChar(u'\t'); }},
    {"emdash", [](Parser &r, Arg) { r.addChar(u'\u2014'); }},
    {"endash", [](Parser &r, Arg) { r.addChar(u'\u2013'); }},
    {"emspace", [](Parser &r, Arg) { r.addChar(u'\u2003'); }},
    {"enspace", [](Parser &r, Arg) { r.addChar(u'\u2002'); }},
    {"qmspace", [](Parser &r, Arg) { r.addChar(u'\u2005'); }},
    {"bullet", [](Parser &r, Arg) { r.addChar(u'\u2022'); }},
    {"lquote", [](Parser &r, Arg) { r.addChar(u'\u2018'); }},
    {"rquote", [](Parser &r, Arg) { r.addChar(u'\u2019'); }},
    {"ldblquote", [](Parser &r, Arg) { r.addChar(u'\u201C'); }},
    {"rdblquote", [](Parser &r, Arg) { r.addChar(u'\u201D'); }},
    {"zwj", [](Parser &r, Arg) { r.addChar(u'\u200D'); }},
    {"zwnj", [](Parser &r, Arg) { r.addChar(u'\u200C'); }},
    // characters that stand for a field (Word 95, AbiWord)
    {"chpgn", [](Parser &r, Arg) { r.fieldChar(QStringLiteral("PAGE")); }},
    {"chdate", [](Parser &r, Arg) { r.fieldChar(QStringLiteral("DATE")); }},
    {"chtime", [](Parser &r, Arg) { r.fieldChar(QStringLiteral("TIME")); }},
};

// \page: the text after the break starts a page, in a paragraph of its own unless it starts one.
void Parser::pageBreak(Arg)
{
    flushText();
    if (TableDepth(m_cur.par) != 0 || !m_cur.out)
        return;
    Output &o = *m_cur.out;
    if (o.pendingBreak) {
        o.breakBeforeNext = true;
    } else if (!o.blockDirty && o.tables.empty() && o.cursor.block().length() <= 1) {
        o.blockBreakBefore = true;
    } else {
        paragraphEnd();
        o.breakBeforeNext = true;
    }
}

void Parser::fieldChar(const QString &instruction)
{
    if (m_cur.out)
        insertField(instruction, m_cur.chr);
}

// ---- Tables: the row definition (\trowd ... \cellx) read before a row's cells, and the marks that
// end cells and rows. \nesttableprops holds that of a nested table, whose depth \itap gives.

const Parser::Entry Parser::kTableWords[] = {
    {"intbl", [](Parser &r, Arg a) { r.m_cur.par.inTable = a.on(); }},
    {"itap", [](Parser &r, Arg a) { r.m_cur.par.itap = qint8(Clamp(a.param, 0, kMaxTableDepth)); }},
    {"cell", [](Parser &r, Arg) { r.cellEnd(1); }},
    {"row", [](Parser &r, Arg) { r.rowEnd(1); }},
    {"nestcell", [](Parser &r, Arg) { r.cellEnd(qMax(2, TableDepth(r.m_cur.par))); }},
    {"nestrow", [](Parser &r, Arg) { r.rowEnd(qMax(2, TableDepth(r.m_cur.par))); }},
    {"trowd", [](Parser &r, Arg) { r.rowDef() = RowDef{}; }},
    {"cellx", call<&Parser::cellBoundary>},
    {"trgaph", [](Parser &r, Arg a) { r.rowDef().gaph = Clamp(a.param, 0, 1440); }},
    {"trleft", [](Parser &r, Arg a) { r.rowDef().left = a.twips(); }},
    {"clpadl", [](Parser &r, Arg a) { if (r.rowDef().cells.empty()) r.rowDef().cellPad = Clamp(a.param, 0, 1440); }},
    {"trpaddl", [](Parser &r, Arg a) { r.rowDef().rowPad = Clamp(a.param, 0, 1440); }},
    // borders: the side the next words describe (0-3 of the next cell, 4 the row's, -1 none), then
    // their style and width
    {"clbrdrt", [](Parser &r, Arg) { r.rowDef().side = 0; }},
    {"clbrdrl", [](Parser &r, Arg) { r.rowDef().side = 1; }},
    {"clbrdrb", [](Parser &r, Arg) { r.rowDef().side = 2; }},
    {"clbrdrr", [](Parser &r, Arg) { r.rowDef().side = 3; }},
    {"trbrdrt", [](Parser &r, Arg) { r.rowDef().side = 4; }}, {"trbrdrl", [](Parser &r, Arg) { r.rowDef().side = 4; }},
    {"trbrdrb", [](Parser &r, Arg) { r.rowDef().side = 4; }}, {"trbrdrr", [](Parser &r, Arg) { r.rowDef().side = 4; }},
    {"trbrdrh", [](Parser &r, Arg) { r.rowDef().side = 4; }}, {"trbrdrv", [](Parser &r, Arg) { r.rowDef().side = 4; }},
    {"brdrt", [](Parser &r, Arg) { r.rowDef().side = -1; }}, {"brdrl", [](Parser &r, Arg) { r.rowDef().side = -1; }},
    {"brdrb", [](Parser &r, Arg) { r.rowDef().side = -1; }}, {"brdrr", [](Parser &r, Arg) { r.rowDef().side = -1; }},
    {"brdrbox", [](Parser &r, Arg) { r.rowDef().side = -1; }},
    {"brdrnone", call<&Parser::borderWord>, BorderNone}, {"brdrnil", call<&Parser::borderWord>, BorderNone},
    {"brdrw", call<&Parser::borderWord>, BorderWidth},
    {"brdrs", call<&Parser::borderWord>, BorderStyle}, {"brdrth", call<&Parser::borderWord>, BorderStyle},
    {"brdrsh", call<&Parser::borderWord>, BorderStyle}, {"brdrdb", call<&Parser::borderWord>, BorderStyle},
    {"brdrdot", call<&Parser::borderWord>, BorderStyle}, {"brdrdash", call<&Parser::borderWord>, BorderStyle},
    {"brdrhair", call<&Parser::borderWord>, BorderStyle}, {"brdrtriple", call<&Parser::borderWord>, BorderStyle},
};

// The row definition the words act on: the outermost table's, or a nested table's in \nesttableprops.
RowDef &Parser::rowDef()
{
    return m_cur.nestProps ? m_nestRow : m_row;
}

void Parser::cellBoundary(Arg a)
{
    RowDef &def = rowDef();
    if (int(def.cells.size()) < kMaxColumns) {
        def.pending.x = Clamp(a.param, -kMaxTwips, 65535); // full-width tables of LibreOffice: 65534
        def.cells.push_back(def.pending);
    }
    def.pending = CellDef{};
    def.side = -1;
}

// A border's style, none, or width: of the row's borders or of a side of the next cell.
void Parser::borderWord(Arg a)
{
    RowDef &def = rowDef();
    if (def.side == 4) {
        if (a.value == BorderStyle)
            def.rowBorders = true;
        else if (a.value == BorderNone)
            def.rowBorders = false;
    } else if (def.side >= 0 && def.side < 4) {
        qint16 &w = def.pending.border[size_t(def.side)];
        if (a.value == BorderStyle)
            w = 10;
        else if (a.value == BorderNone)
            w = 0;
        else if (w > 0)
            w = qint16(Clamp(a.param, 10, 255)); // hairlines drawn as thin lines
    }
}

// All the tables in one index, with where their words act.
const std::unordered_map<std::string_view, Parser::Action> &Parser::actions()
{
    static const auto table = [] {
        std::unordered_map<std::string_view, Action> words;
        const auto add = [&words](const auto &entries, Where where) {
            for (const Entry &e : entries)
                words.emplace(e.word, Action{e.run, e.value, where, e.readStarred});
        };
        add(kDestinationWords, Where::Anywhere);
        add(kBandWords, Where::Anywhere);
        add(kFieldWords, Where::Anywhere);
        add(kPictureWords, Where::Anywhere);
        add(kListWords, Where::Anywhere);
        add(kNumberingWords, Where::Anywhere);
        add(kDocumentWords, Where::Anywhere);
        add(kPageWords, Where::Anywhere);
        add(kCharacterWords, Where::TextOrInstruction);
        add(kParagraphWords, Where::Text);
        add(kBreakWords, Where::Text);
        add(kTableWords, Where::Text);
        return words;
    }();
    return table;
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
