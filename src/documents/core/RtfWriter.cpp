// RTF writer: the body, page header and footer and page set-up of a ReportDocument as RTF 1 in
// Windows-1252; fields as \field groups with their instruction.
// Every run of text is its own group carrying its whole character format, every paragraph starts
// from \pard\plain, so the file says exactly what the document holds and nothing leaks between runs.
#include "documents/core/ReportDocument.h"
#include "documents/core/ReportFields.h"
#include "documents/core/RtfLists.h"
#include "documents/core/RtfPictures.h"
#include "documents/core/RtfUnits.h"
#include "platform/core/TextCodec.h"

#include <QHash>
#include <array>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace {

using namespace RtfUnits;

// Collects fonts, colours and lists while it writes the body and the bands, so their tables can be
// written in front of the text that refers to them. m_pendingPar is shared by every walk: a \par
// goes in front of the next paragraph instead of after each one, so the last paragraph of a group
// can end with \cell, a band's closing brace or the file's end instead.
class Writer
{
public:
    // Font 0 is the document's default family, or Arial when it has none; \deff0 makes it the
    // default font. Colour 0 is an invalid QColor that only holds the slot of the automatic
    // colour; colorIndex() searches from 1. The text width is the paper width less both side
    // margins, at least 72 px: A4 (210 mm) with 20 mm margins at 96 dpi gives 170 * 96 / 25.4 ≈
    // 642.5 px.
    Writer(const ReportDocument &doc, bool binaryPictures)
        : m_doc(doc)
        , m_binaryPictures(binaryPictures)
    {
        m_defaultFamily = doc.body()->defaultFont().family();
        if (m_defaultFamily.isEmpty())
            m_defaultFamily = QStringLiteral("Arial");
        m_fonts.append(m_defaultFamily);
        m_fontIndex.insert(m_defaultFamily, 0);
        m_colors.append(QColor()); // index 0: automatic
        const double paperW = MmToPx(doc.page.paperMm.width());
        m_textWidth = qMax(72.0, paperW - MmToPx(doc.page.marginsMm.left() + doc.page.marginsMm.right()));
    }

    QByteArray write();
    // Byte count of the largest picture written, taken before any hexadecimal encoding; Rtf::Write
    // reads it after write().
    qint64 largestPicture = 0;

private:
    void frame(QByteArray &out, const QTextDocument *doc, QTextFrame *parent, int depth, double width);
    void table(QByteArray &out, const QTextDocument *doc, QTextTable *table, int depth, double width);
    void block(QByteArray &out, const QTextDocument *doc, const QTextBlock &block, int depth);
    void paragraphProperties(QByteArray &out, const QTextBlock &b, int depth);
    void listTables(QByteArray &out);
    void characterProperties(QByteArray &out, const QTextCharFormat &f, const QFont &defaultFont);
    void text(QByteArray &out, QStringView s);
    void picture(QByteArray &out, const QTextDocument *doc, const QTextImageFormat &f);
    void field(QByteArray &out, const QTextCharFormat &f, const QFont &defaultFont);
    void band(QByteArray &out, const char *word, const QTextDocument *doc, bool evenEmpty);
    int fontIndex(const QTextCharFormat &f);
    int colorIndex(const QColor &c);

    const ReportDocument &m_doc;
    bool m_binaryPictures = false;
    QString m_defaultFamily;
    // The font table in \f order; m_fontIndex maps a family to its position here.
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    // The colour table in \cf order, slot 0 standing for the automatic colour.
    QList<QColor> m_colors;
    // Width in pixels that top-level tables share out between their columns.
    double m_textWidth;
    bool m_pendingPar = false; // the previous paragraph waits for its \par
    QList<const QTextList *> m_lists; // \ls n is m_lists[n - 1]
    // 1-based \ls number of each list; the 0 that QHash::value() returns for an unknown list means
    // it has no number yet.
    QHash<const QTextList *, int> m_listIndex;
};

// Appends the control word with the number right behind it: ("\\fs", 24) gives \fs24 and ("\\fi",
// -360) gives \fi-360. The next backslash or a space must end the number.
void Num(QByteArray &out, const char *word, qint64 value)
{
    out.append(word);
    out.append(QByteArray::number(value));
}

// The body and bands are written first because they fill the font, colour and list tables that the
// prolog then lists.
QByteArray Writer::write()
{
    QByteArray body;
    body.reserve(64 * 1024);
    frame(body, m_doc.body(), m_doc.body()->rootFrame(), 0, m_textWidth);
    // The last paragraph of the body still waits for its \par.
    if (m_pendingPar)
        body.append("\\par\r\n");
    // Cleared so that the first band does not start with a \par owed by the body.
    m_pendingPar = false;

    QByteArray header;
    band(header, "header", m_doc.header(), false);
    band(header, "footer", m_doc.footer(), false);
    if (m_doc.page.titlePage) {
        // The first page's own header and footer, empty ones included: they leave that page bare.
        band(header, "headerf", m_doc.firstHeader(), true);
        band(header, "footerf", m_doc.firstFooter(), true);
    }

    QByteArray lists; // before the font table: bullets may name fonts of their own
    listTables(lists);

    QByteArray out;
    out.reserve(body.size() + header.size() + lists.size() + 1024);
    out.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl");
    for (int i = 0; i < m_fonts.size(); ++i) {
        Num(out, "{\\f", i);
        out.append("\\fnil\\fcharset0 ");
        text(out, m_fonts.at(i));
        out.append(";}");
    }
    // The leading ';' is the empty entry for colour 0, so the loop starts at 1.
    out.append("}\r\n{\\colortbl;");
    for (int i = 1; i < m_colors.size(); ++i) {
        const QColor &c = m_colors.at(i);
        Num(out, "\\red", c.red());
        Num(out, "\\green", c.green());
        Num(out, "\\blue", c.blue());
        out.append(';');
    }
    out.append("}\r\n");
    out.append(lists);
    const PageSetup &page = m_doc.page;
    // Millimetres become twips rounded: 210 mm gives 210 * 1440 / 25.4 = 11905.5, written as
    // 11906.
    Num(out, "\\paperw", MmToTwips(page.paperMm.width()));
    Num(out, "\\paperh", MmToTwips(page.paperMm.height()));
    Num(out, "\\margl", MmToTwips(page.marginsMm.left()));
    Num(out, "\\margr", MmToTwips(page.marginsMm.right()));
    Num(out, "\\margt", MmToTwips(page.marginsMm.top()));
    Num(out, "\\margb", MmToTwips(page.marginsMm.bottom()));
    // The header's and footer's places and a first page of their own belong to the section.
    out.append("\\sectd");
    Num(out, "\\headery", MmToTwips(page.headerTopMm));
    Num(out, "\\footery", MmToTwips(page.footerBottomMm));
    out.append(page.titlePage ? "\\titlepg\r\n" : "\r\n");
    // The header and footer groups follow the section properties and come before the first
    // paragraph of the body.
    out.append(header);
    out.append(body);
    out.append("}\r\n");
    return out;
}

// Writes a header or footer as one {\word ...} group, skipping an empty document unless evenEmpty
// is set; the last paragraph's \par comes right before the closing brace.
void Writer::band(QByteArray &out, const char *word, const QTextDocument *doc, bool evenEmpty)
{
    if (doc->isEmpty() && !evenEmpty)
        return;
    out.append("{\\");
    out.append(word);
    out.append(' ');
    frame(out, doc, doc->rootFrame(), 0, m_textWidth);
    if (m_pendingPar)
        out.append("\\par");
    m_pendingPar = false;
    out.append("}\r\n");
}

// Walks a frame's children in document order. Tables go one depth deeper; any other frame is
// flattened, its paragraphs written at the same depth as its parent's.
void Writer::frame(QByteArray &out, const QTextDocument *doc, QTextFrame *parent, int depth, double width)
{
    for (auto it = parent->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame()) {
            if (auto *t = qobject_cast<QTextTable *>(child)) {
                // A table starts a row of its own, so the open paragraph is closed first.
                if (m_pendingPar)
                    out.append("\\par\r\n");
                m_pendingPar = false;
                table(out, doc, t, depth + 1, width);
            } else {
                frame(out, doc, child, depth, width); // other frames: their paragraphs
            }
        } else {
            const QTextBlock b = it.currentBlock();
            if (b.isValid()) {
                if (m_pendingPar)
                    out.append("\\par\r\n");
                block(out, doc, b, depth);
                m_pendingPar = true;
            }
        }
    }
}

namespace {

// Border widths (top, left, bottom, right) of a cell in twips: its own, else the table's all round.
std::array<int, 4> CellBorders(const QTextTableCell &cell, const QTextTableFormat &tf)
{
    // A cell's format overrides the table as soon as it sets any one of the four widths; then a
    // side it leaves out reads as width 0. A width of 1 px at 96 dpi becomes 15 twips, and every
    // width is kept within 0 to 255. Without widths of its own, a cell gets 10 twips on all sides
    // when the table has a border, and none otherwise.
    const QTextTableCellFormat cf = cell.format().toTableCellFormat();
    const QTextFormat::Property width[4] = {QTextFormat::TableCellTopBorder, QTextFormat::TableCellLeftBorder,
                                            QTextFormat::TableCellBottomBorder, QTextFormat::TableCellRightBorder};
    const QTextFormat::Property style[4] = {QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellLeftBorderStyle,
                                            QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellRightBorderStyle};
    // Set when the cell's format has any one of the four width properties.
    bool own = false;
    for (int side = 0; side < 4; ++side)
        own = own || cf.hasProperty(width[side]);
    std::array<int, 4> b{};
    for (int side = 0; side < 4; ++side) {
        if (own) {
            const bool none = cf.hasProperty(style[side])
                && cf.intProperty(style[side]) == QTextFrameFormat::BorderStyle_None;
            b[size_t(side)] = none ? 0 : qBound(0, PxToTwips(cf.doubleProperty(width[side])), 255);
        } else if (tf.border() > 0) {
            b[size_t(side)] = 10;
        }
    }
    return b;
}

} // namespace

// Writes one RTF row for each row of the table, followed by the cells' content and their end
// marks. Nested tables carry \itap with their depth and end their cells with \nestcell.
void Writer::table(QByteArray &out, const QTextDocument *doc, QTextTable *t, int depth, double width)
{
    const QTextTableFormat tf = t->format();
    const int cols = t->columns();
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    QList<int> cellx;
    QList<double> cellWidth;
    double x = 0;
    // Each column takes its fixed width in pixels, its percentage of the available width, or by
    // default an equal share. Example: 600 px, three columns, constraints fixed 100, 50 percent
    // and variable: widths 100, 300 and 200, right edges 100, 400 and 600 px, which at 96 dpi are
    // \cellx1500, \cellx6000 and \cellx9000.
    for (int c = 0; c < cols; ++c) {
        double w = width / qMax(1, cols);
        if (c < widths.size()) {
            const QTextLength &l = widths.at(c);
            if (l.type() == QTextLength::FixedLength)
                w = l.rawValue();
            else if (l.type() == QTextLength::PercentageLength)
                w = width * l.rawValue() / 100.0;
        }
        x += w;
        cellx.append(PxToTwips(x));
        cellWidth.append(w);
    }
    // The part of the row definition that is the same for every row; the borders and right edges
    // of each cell are added row by row.
    QByteArray rowStart("\\trowd");
    if (depth > 1)
        Num(rowStart, "\\itap", depth);
    Num(rowStart, "\\trgaph", PxToTwips(tf.cellPadding()));
    rowStart.append("\\trleft0");
    static const char *const sides[4] = {"\\clbrdrt", "\\clbrdrl", "\\clbrdrb", "\\clbrdrr"};
    const char *cellEnd = depth > 1 ? "\\nestcell\r\n" : "\\cell\r\n";
    // The definition is built again for each row, because CellBorders reads the cells of that row.
    for (int r = 0; r < t->rows(); ++r) {
        QByteArray rowDef(rowStart);
        for (int c = 0; c < cols; ++c) {
            const std::array<int, 4> b = CellBorders(t->cellAt(r, c), tf);
            for (int side = 0; side < 4; ++side)
                if (b[size_t(side)] > 0) {
                    rowDef.append(sides[side]);
                    Num(rowDef, "\\brdrs\\brdrw", b[size_t(side)]);
                }
            Num(rowDef, "\\cellx", cellx.at(c));
        }
        rowDef.append("\r\n");
        // A top-level row states its definition before its cells; a nested row states it after
        // them.
        if (depth == 1)
            out.append(rowDef);
        for (int c = 0; c < cols; ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            // Cells covered by a span return the spanning cell, whose origin lies elsewhere. Only
            // the origin writes content; every other position writes an empty table paragraph, so
            // each \cellx still gets its own cell mark.
            if (cell.row() == r && cell.column() == c) {
                // The cell's first paragraph takes no \par; its last one ends with the cell mark
                // instead.
                m_pendingPar = false;
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    if (QTextFrame *child = it.currentFrame()) {
                        if (m_pendingPar)
                            out.append("\\par\r\n");
                        m_pendingPar = false;
                        // From depth 8 on, an inner table is handed to frame() like any other
                        // frame instead of being nested further.
                        if (auto *inner = qobject_cast<QTextTable *>(child); inner && depth < 8)
                            table(out, doc, inner, depth + 1, cellWidth.at(c));
                        else
                            frame(out, doc, child, depth, cellWidth.at(c));
                    } else if (it.currentBlock().isValid()) {
                        if (m_pendingPar)
                            out.append("\\par\r\n");
                        block(out, doc, it.currentBlock(), depth);
                        m_pendingPar = true;
                    }
                }
                // The cell mark has ended the last paragraph, so nothing is owed to what follows.
                m_pendingPar = false;
            } else {
                out.append("\\pard\\plain\\intbl");
                if (depth > 1)
                    Num(out, "\\itap", depth);
            }
            out.append(cellEnd);
        }
        if (depth == 1) {
            out.append("\\row\r\n");
        } else {
            // Nested rows say what they are after their cells; readers without nested tables get
            // a paragraph break instead.
            out.append("{\\*\\nesttableprops ");
            out.append(rowDef);
            out.append("\\nestrow}{\\nonesttables\\par}\r\n");
        }
    }
    // The row mark has ended the last paragraph, so the caller's next paragraph takes no \par in
    // front.
    m_pendingPar = false;
}

// Writes the paragraph properties, the list label and then one group per run. Pictures and fields
// are written once for each character of their fragment, since a fragment may hold several equal
// objects next to each other.
void Writer::block(QByteArray &out, const QTextDocument *doc, const QTextBlock &b, int depth)
{
    paragraphProperties(out, b, depth);
    // The default font of the document being written (body, header or footer) supplies whatever a
    // format leaves unset.
    const QFont defaultFont = doc->defaultFont();
    if (const QTextList *list = b.textList()) {
        // The label for readers without lists (the others make it from the list table).
        out.append("{\\listtext\\pard\\plain");
        characterProperties(out, b.charFormat(), defaultFont);
        out.append(' ');
        text(out, RtfLists::Label(list, b));
        out.append("\\tab}");
    }
    bool any = false;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (!frag.isValid())
            continue;
        const QTextCharFormat cf = frag.charFormat();
        if (cf.isImageFormat()) {
            const QTextImageFormat imf = cf.toImageFormat();
            const QString t = frag.text();
            // Each character of the fragment stands for one picture.
            for (qsizetype i = 0; i < t.size(); ++i)
                picture(out, doc, imf);
            any = true;
            continue;
        }
        if (cf.objectType() == ReportFields::kObjectType) {
            for (qsizetype i = 0, n = frag.length(); i < n; ++i)
                field(out, cf, defaultFont);
            any = true;
            continue;
        }
        out.append('{');
        characterProperties(out, cf, defaultFont);
        out.append(' ');
        text(out, frag.text());
        out.append('}');
        any = true;
    }
    if (!any) {
        // An empty paragraph keeps the size of its line through the format of its mark.
        characterProperties(out, b.charFormat(), defaultFont);
        out.append(' ');
    }
}

// \pard\plain resets every paragraph and character property, so nothing from the previous
// paragraph carries over.
void Writer::paragraphProperties(QByteArray &out, const QTextBlock &b, int depth)
{
    const QTextBlockFormat f = b.blockFormat();
    const bool inTable = depth > 0;
    out.append("\\pard\\plain");
    if (inTable)
        out.append("\\intbl");
    if (depth > 1)
        Num(out, "\\itap", depth);
    const QTextList *list = b.textList();
    // A list gets its \ls number the first time one of its paragraphs is written; listTables()
    // later writes one definition per number in this order.
    if (list) {
        int index = m_listIndex.value(list);
        if (index == 0) {
            m_lists.append(list);
            index = int(m_lists.size());
            m_listIndex.insert(list, index);
        }
        Num(out, "\\ls", index);
        // The list's indent, kept within 1 to the level count, gives the level: indent 2 gives
        // \ilvl1.
        Num(out, "\\ilvl", qBound(1, list->format().indent(), RtfLists::kMaxLevels) - 1);
    }
    // Centre is tested first, then justify. Right is written only when the left flag is not also
    // set; any other value writes \ql.
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        out.append("\\qc");
    else if (a & Qt::AlignJustify)
        out.append("\\qj");
    else if ((a & Qt::AlignRight) && !(a & Qt::AlignLeft))
        out.append("\\qr");
    else
        out.append("\\ql");
    if (list) {
        // The text starts after the list's indent; the label hangs before it.
        const int li = PxToTwips(f.leftMargin() + list->format().indent() * b.document()->indentWidth());
        Num(out, "\\li", li);
        Num(out, "\\fi", -qMin(360, li));
    } else if (f.hasProperty(QTextFormat::BlockLeftMargin) && PxToTwips(f.leftMargin()) != 0) {
        Num(out, "\\li", PxToTwips(f.leftMargin()));
    }
    if (f.hasProperty(QTextFormat::BlockRightMargin) && PxToTwips(f.rightMargin()) != 0)
        Num(out, "\\ri", PxToTwips(f.rightMargin()));
    // List paragraphs leave their text indent out, because their \fi already places the label.
    if (!list && f.hasProperty(QTextFormat::TextIndent) && PxToTwips(f.textIndent()) != 0)
        Num(out, "\\fi", PxToTwips(f.textIndent()));
    // Space before and after is written only when positive.
    if (f.hasProperty(QTextFormat::BlockTopMargin) && PxToTwips(f.topMargin()) > 0)
        Num(out, "\\sb", PxToTwips(f.topMargin()));
    if (f.hasProperty(QTextFormat::BlockBottomMargin) && PxToTwips(f.bottomMargin()) > 0)
        Num(out, "\\sa", PxToTwips(f.bottomMargin()));
    if (f.hasProperty(QTextFormat::LineHeightType)) {
        switch (f.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            // Qt gives a percentage, RTF 240ths of a single line: 150 percent gives
            // \sl360\slmult1. A value that rounds to 100 percent is left out.
            if (qRound(f.lineHeight() * 2.4) > 0 && qRound(f.lineHeight()) != 100) {
                Num(out, "\\sl", qRound(f.lineHeight() * 2.4));
                out.append("\\slmult1");
            }
            break;
        // A minimum height is a positive \sl; a fixed height in the next case is the same number
        // negated.
        case QTextBlockFormat::MinimumHeight:
            if (PxToTwips(f.lineHeight()) > 0) {
                Num(out, "\\sl", PxToTwips(f.lineHeight()));
                out.append("\\slmult0");
            }
            break;
        case QTextBlockFormat::FixedHeight:
            if (PxToTwips(f.lineHeight()) > 0) {
                Num(out, "\\sl", -PxToTwips(f.lineHeight()));
                out.append("\\slmult0");
            }
            break;
        default:
            break;
        }
    }
    // A page break before is written only outside tables.
    if (!inTable && (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
        out.append("\\pagebb");
    // Left tabs have no kind word of their own; a negative position is written as 0.
    for (const QTextOption::Tab &tab : f.tabPositions()) {
        switch (tab.type) {
        case QTextOption::RightTab: out.append("\\tqr"); break;
        case QTextOption::CenterTab: out.append("\\tqc"); break;
        case QTextOption::DelimiterTab: out.append("\\tqdec"); break;
        default: break;
        }
        Num(out, "\\tx", qMax(0, PxToTwips(tab.position)));
    }
}

// Every run states its font and size in full, and its other properties where they are on, because
// each run is a group that starts from \plain.
void Writer::characterProperties(QByteArray &out, const QTextCharFormat &f, const QFont &defaultFont)
{
    Num(out, "\\f", fontIndex(f));
    // A point size of 0 or below, as QFont reports for a font sized in pixels, becomes 12.
    double pt = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : defaultFont.pointSizeF();
    if (pt <= 0)
        pt = 12;
    if (!f.hasProperty(QTextFormat::FontPointSize) && f.hasProperty(QTextFormat::FontSizeAdjustment)) {
        // HTML headings and <font size>: the scale Qt draws them at
        static const double scale[7] = {0.7, 0.8, 1.0, 1.2, 1.5, 2.0, 2.4};
        // The adjustment plus 2, kept within 0 to 6, picks the factor: adjustment 1 on 12 pt gives
        // 12 * 1.2 = 14.4 pt, written as \fs29.
        pt *= scale[qBound(0, f.intProperty(QTextFormat::FontSizeAdjustment) + 2, 6)];
    }
    // \fs counts half points, kept within 2 to 3276.
    Num(out, "\\fs", qBound(2, qRound(pt * 2), 3276));
    // Demi-bold and anything heavier count as bold.
    const bool bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::DemiBold
                                                             : defaultFont.weight() >= QFont::DemiBold;
    if (bold)
        out.append("\\b");
    if (f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : defaultFont.italic())
        out.append("\\i");
    if (f.fontUnderline())
        out.append("\\ul");
    if (f.fontStrikeOut())
        out.append("\\strike");
    // A colour is written only when a brush is set that draws something.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        Num(out, "\\cf", colorIndex(f.foreground().color()));
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        Num(out, "\\highlight", colorIndex(f.background().color()));
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        out.append("\\super");
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        out.append("\\sub");
}

// One list definition and one override per list of the document, each list at the level of its
// indent: the other levels are plain decimal numbering that the document does not use.
void Writer::listTables(QByteArray &out)
{
    // No list paragraph was written, so no list tables are needed.
    if (m_lists.isEmpty())
        return;
    static const char hex[] = "0123456789abcdef";
    out.append("{\\*\\listtable\r\n");
    for (int i = 0; i < m_lists.size(); ++i) {
        const QTextListFormat f = m_lists.at(i)->format();
        // The level that this list's paragraphs use (see the \ilvl in paragraphProperties).
        const int own = qBound(1, f.indent(), RtfLists::kMaxLevels) - 1;
        Num(out, "{\\list\\listtemplateid", i + 1);
        for (int level = 0; level < RtfLists::kMaxLevels; ++level) {
            int nfc = 0;
            int start = 1;
            // A level the document does not use numbers with its own placeholder followed by a
            // dot.
            QString label = QString(QChar(char16_t(RtfLists::kLevelPlaceholder + level))) + QLatin1Char('.');
            if (level == own) {
                nfc = RtfLists::NfcOf(f.style());
                start = RtfLists::Start(f);
                // For format code 23 the label is the list's own level text or the style's label
                // for item 1, with no placeholder in it.
                if (nfc == 23)
                    label = f.hasProperty(RtfLists::kLevelTextProperty) ? f.stringProperty(RtfLists::kLevelTextProperty)
                                                                        : RtfLists::Number(f.style(), 1);
                else if (f.hasProperty(RtfLists::kLevelTextProperty))
                    label = f.stringProperty(RtfLists::kLevelTextProperty);
                else
                    label = f.numberPrefix() + QChar(char16_t(RtfLists::kLevelPlaceholder + level))
                        + (f.hasProperty(QTextFormat::ListNumberSuffix) ? f.numberSuffix() : QStringLiteral("."));
            }
            // Kept short enough for the length byte that \leveltext opens with.
            label.truncate(60);
            Num(out, "{\\listlevel\\levelnfc", nfc);
            Num(out, "\\levelnfcn", nfc);
            Num(out, "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat", start);
            // The first byte of \leveltext is the label's length in characters: a placeholder and
            // a dot give \'02.
            out.append("{\\leveltext\\'");
            out.append(hex[(label.size() >> 4) & 15]);
            out.append(hex[label.size() & 15]);
            QByteArray numbers;
            // Each placeholder becomes \'0n with its level number, and its 1-based position in the
            // label goes into \levelnumbers. Example: "(", the level 0 placeholder and ")" give
            // \'03(\'00) and \levelnumbers\'02.
            for (qsizetype k = 0; k < label.size(); ++k) {
                const int n = label.at(k).unicode() - RtfLists::kLevelPlaceholder;
                if (n >= 0 && n < RtfLists::kMaxLevels) {
                    out.append("\\'0");
                    out.append(hex[n]);
                    numbers.append("\\'");
                    numbers.append(hex[((k + 1) >> 4) & 15]);
                    numbers.append(hex[(k + 1) & 15]);
                } else {
                    text(out, QStringView(label).mid(k, 1));
                }
            }
            out.append(";}{\\levelnumbers");
            out.append(numbers);
            out.append(";}");
            // The bullet's font joins the font table through fontIndex(); this is why lists are
            // written before that table.
            if (level == own && nfc == 23 && f.hasProperty(RtfLists::kBulletFontProperty)) {
                QTextCharFormat bulletFont;
                bulletFont.setFontFamilies({f.stringProperty(RtfLists::kBulletFontProperty)});
                Num(out, "\\f", fontIndex(bulletFont));
            }
            // Each level is indented 720 twips further than the one above it, with a hanging label
            // of 360: level 0 gets \li720, level 2 \li2160.
            Num(out, "\\fi-360\\li", 720 * (level + 1));
            out.append("}\r\n");
        }
        Num(out, "\\listid", i + 1);
        out.append("}\r\n");
    }
    out.append("}\r\n{\\*\\listoverridetable");
    // One override per list, mapping \ls n to \listid n, the numbers that paragraphProperties
    // handed out.
    for (int i = 0; i < m_lists.size(); ++i) {
        Num(out, "{\\listoverride\\listid", i + 1);
        Num(out, "\\listoverridecount0\\ls", i + 1);
        out.append('}');
    }
    out.append("}\r\n");
}

// The first family of the format, or the default family when it names none, gets the next free
// index the first time it is seen and keeps that index afterwards.
int Writer::fontIndex(const QTextCharFormat &f)
{
    const QStringList families = f.fontFamilies().toStringList();
    const QString family = families.isEmpty() || families.constFirst().isEmpty() ? m_defaultFamily : families.constFirst();
    const auto it = m_fontIndex.constFind(family);
    if (it != m_fontIndex.constEnd())
        return *it;
    const int index = int(m_fonts.size());
    m_fonts.append(family);
    m_fontIndex.insert(family, index);
    return index;
}

// Linear search from slot 1, comparing QColor::rgb(), which ignores alpha: colours that differ
// only in alpha share one entry.
int Writer::colorIndex(const QColor &c)
{
    const QColor rgb = c.toRgb();
    for (int i = 1; i < m_colors.size(); ++i)
        if (m_colors.at(i).rgb() == rgb.rgb())
            return i;
    m_colors.append(rgb);
    return int(m_colors.size() - 1);
}

// Text as RTF: ASCII as it is, the rest as \'hh in Windows-1252 or \uN; braces, backslashes and
// control characters escaped, so that no text can change what the file means.
void Writer::text(QByteArray &out, QStringView s)
{
    static const char hex[] = "0123456789abcdef";
    for (const QChar ch : s) {
        const char16_t u = ch.unicode();
        // Printable ASCII is written as it is, with backslash and braces escaped.
        if (u >= 0x20 && u < 0x7F) {
            if (u == '\\' || u == '{' || u == '}')
                out.append('\\');
            out.append(char(u));
            continue;
        }
        switch (u) {
        case u'\t':
            out.append("\\tab ");
            continue;
        case QChar::LineSeparator:
            out.append("\\line ");
            continue;
        // Pictures and fields are written from their formats, so their placeholder characters are
        // dropped; paragraph separators, NUL and the two other listed code points are dropped as
        // well.
        case QChar::ObjectReplacementCharacter:
        case QChar::ParagraphSeparator:
        case 0xFDD0:
        case 0xFDD1:
        case 0:
            continue;
        default:
            break;
        }
        const int b = (u >= 0xA0) ? TextCodec::Windows1252Byte(u) : -1;
        if (b >= 0) {
            out.append("\\'");
            out.append(hex[b >> 4]);
            out.append(hex[b & 15]);
        } else {
            Num(out, "\\u", u > 32767 ? int(u) - 65536 : int(u));
            out.append('?');
        }
    }
}

// A field with its instruction, and its value on the first page for readers that show results only.
void Writer::field(QByteArray &out, const QTextCharFormat &f, const QFont &defaultFont)
{
    // The same character format is written into both the instruction and the result, so both look
    // like the text around them.
    const QString instruction = ReportFields::Instruction(f);
    out.append("{\\field{\\*\\fldinst {");
    characterProperties(out, f, defaultFont);
    out.append(' ');
    text(out, instruction);
    out.append("}}{\\fldrslt {");
    characterProperties(out, f, defaultFont);
    out.append(' ');
    text(out, ReportFields::Value(instruction, 1, 1));
    out.append("}}}");
}

// Pictures without bytes or without a pixel size are skipped. The \pict group names the PNG or
// JPEG data and gives the size in pixels and the display size in twips.
void Writer::picture(QByteArray &out, const QTextDocument *doc, const QTextImageFormat &f)
{
    QSize pixels;
    const QByteArray bytes = RtfPictures::Bytes(doc, f.name(), &pixels);
    if (bytes.isEmpty() || pixels.isEmpty())
        return;
    // A width or height in the format is used when positive; otherwise the pixel size is scaled
    // from 96 dpi to the layout resolution, so 200 pixels at 96 dpi give 200 px, written as
    // \picwgoal3000.
    const double wPx = f.hasProperty(QTextFormat::ImageWidth) && f.width() > 0 ? f.width() : pixels.width() * LayoutDpi() / 96.0;
    const double hPx = f.hasProperty(QTextFormat::ImageHeight) && f.height() > 0 ? f.height() : pixels.height() * LayoutDpi() / 96.0;
    out.append(RtfPictures::KindOf(bytes) == RtfPictures::Kind::Jpeg ? "{\\pict\\jpegblip" : "{\\pict\\pngblip");
    Num(out, "\\picw", pixels.width());
    Num(out, "\\pich", pixels.height());
    Num(out, "\\picwgoal", PxToTwips(wPx));
    Num(out, "\\pichgoal", PxToTwips(hPx));
    largestPicture = qMax(largestPicture, qint64(bytes.size()));
    if (m_binaryPictures) {
        // Half the size of hexadecimal: the bytes as they are, counted, so that no reader takes
        // them for RTF.
        Num(out, "\\bin", bytes.size());
        out.append(' ');
        out.append(bytes);
        out.append('}');
        return;
    }
    // Hexadecimal: 64 bytes per line, 128 digits followed by CRLF. The buffer is grown once by
    // exactly that amount: 100 bytes need 2 lines, so 200 + 4 = 204 bytes.
    out.append("\r\n");
    static const char hex[] = "0123456789abcdef";
    const qsizetype start = out.size();
    const qsizetype n = bytes.size();
    const qsizetype lines = (n + 63) / 64;
    out.resize(start + n * 2 + lines * 2);
    char *dst = out.data() + start;
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.constData());
    for (qsizetype i = 0; i < n; ++i) {
        *dst++ = hex[src[i] >> 4];
        *dst++ = hex[src[i] & 15];
        // When the last byte also ends a full line of 64, both tests hold but only one CRLF is
        // written, which matches the count reserved.
        if ((i & 63) == 63 || i == n - 1) {
            *dst++ = '\r';
            *dst++ = '\n';
        }
    }
    out.append('}');
}

} // namespace

namespace Rtf {

// Writes pictures in hexadecimal and does not report the largest picture.
QByteArray Write(const ReportDocument &doc)
{
    return Writer(doc, false).write();
}

// largestPicture may be null; otherwise it receives the byte count of the largest picture written,
// 0 when there is none.
QByteArray Write(const ReportDocument &doc, bool binaryPictures, qint64 *largestPicture)
{
    Writer writer(doc, binaryPictures);
    QByteArray out = writer.write();
    if (largestPicture)
        *largestPicture = writer.largestPicture;
    return out;
}

} // namespace Rtf
