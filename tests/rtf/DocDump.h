/*
 * Turns a report document into lines of text so tests can compare documents as string lists. Lines
 * walks the root frame. Frame sends each child to Block, Table or, recursively, Frame; Table calls
 * back into them for each cell's content, adding two spaces of indent per level of nesting. Para
 * and Chars print the paragraph and character formats, and Twips turns pixel lengths into twips.
 * Text gives a flatter view, with each field shown as its instruction in braces. The
 * ReportDocument overload prints a page line and the bands that are in use, then a "body:" line
 * that tests use to cut out the body.
 */
#pragma once
// A report document written out as lines of text, with the effective value of every format the RTF
// layer keeps, so that two documents compare as strings and a failing comparison shows where.
#include "documents/core/ReportDocument.h"
#include "documents/core/ReportFields.h"
#include "documents/core/RtfLists.h"
#include "documents/core/RtfUnits.h"

#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace DocDump {

inline QString Twips(double px)
{
    // Lengths print in twips, so a length a test set through TwipsToPx prints back as the round
    // number it started from, such as 720.
    return QString::number(RtfUnits::PxToTwips(px));
}

// Properties the format leaves unset take the family and point size of the document's default
// font. Text with no explicit format therefore still prints a full "{family size" opening.
inline QString Chars(const QTextCharFormat &f, const QFont &def)
{
    const QStringList fam = f.fontFamilies().toStringList();
    QString s = QStringLiteral("{%1 %2").arg(fam.isEmpty() ? def.family() : fam.first())
                    .arg(f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : def.pointSizeF());
    // Weight counts as bold only when the format sets it and it is at least DemiBold. An unset
    // weight is never bold, whatever the default font.
    const bool bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::DemiBold : false;
    if (bold) s += QStringLiteral(" b");
    if (f.fontItalic()) s += QStringLiteral(" i");
    if (f.fontUnderline()) s += QStringLiteral(" u");
    if (f.fontStrikeOut()) s += QStringLiteral(" s");
    // A colour prints only when the brush property is present, so an explicit foreground of black
    // is told apart from no foreground at all.
    if (f.hasProperty(QTextFormat::ForegroundBrush)) s += QStringLiteral(" fg") + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush)) s += QStringLiteral(" bg") + f.background().color().name();
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) s += QStringLiteral(" sup");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) s += QStringLiteral(" sub");
    return s + QLatin1Char('}');
}

inline QString Para(const QTextBlockFormat &f)
{
    // Only the horizontal bits count. Centre and justify are tested first. Right is reported only
    // when the left bit isn't also set, and anything else, including no alignment at all, prints
    // as "l".
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    QString s = QStringLiteral("[");
    s += (a & Qt::AlignHCenter) ? QStringLiteral("c") : (a & Qt::AlignJustify) ? QStringLiteral("j")
        : ((a & Qt::AlignRight) && !(a & Qt::AlignLeft)) ? QStringLiteral("r") : QStringLiteral("l");
    // Zero margins and zero indents are left out, so a plain paragraph dumps as just "[l]".
    if (f.leftMargin()) s += QStringLiteral(" li") + Twips(f.leftMargin());
    if (f.rightMargin()) s += QStringLiteral(" ri") + Twips(f.rightMargin());
    if (f.textIndent()) s += QStringLiteral(" fi") + Twips(f.textIndent());
    if (f.topMargin()) s += QStringLiteral(" sb") + Twips(f.topMargin());
    if (f.bottomMargin()) s += QStringLiteral(" sa") + Twips(f.bottomMargin());
    // The type prints as Qt's enum number: 1 proportional, 2 fixed, 3 minimum. A proportional
    // height is a percentage and prints as it is (150); the others are lengths printed in twips,
    // e.g. "lh3:300".
    if (f.hasProperty(QTextFormat::LineHeightType) && f.lineHeightType() != QTextBlockFormat::SingleHeight)
        s += QStringLiteral(" lh%1:%2").arg(f.lineHeightType())
                 .arg(f.lineHeightType() == QTextBlockFormat::ProportionalHeight ? QString::number(qRound(f.lineHeight())) : Twips(f.lineHeight()));
    for (const QTextOption::Tab &t : f.tabPositions())
        s += QStringLiteral(" tab%1@%2").arg(int(t.type)).arg(Twips(t.position));
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) s += QStringLiteral(" pb");
    return s + QLatin1Char(']');
}

// Declared ahead because Table and Frame call each other for frames nested inside cells.
inline void Frame(QStringList &out, const QTextDocument *doc, QTextFrame *frame, const QString &indent);

inline void Block(QStringList &out, const QTextDocument *doc, const QTextBlock &b, const QString &indent)
{
    QString line = indent + Para(b.blockFormat());
    // A list item shows its list's indent level and the label worked out for this block, e.g. "<2
    // a)>".
    if (const QTextList *list = b.textList())
        line += QStringLiteral("<%1 %2>").arg(list->format().indent()).arg(RtfLists::Label(list, b));
    bool any = false;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        // Adjacent field characters with the same format share one fragment, so each character is
        // printed as a field of its own. Two PAGE fields in a row therefore dump as two "<field
        // PAGE>" entries, not one.
        if (ReportFields::IsField(frag.charFormat())) {
            for (int i = 0; i < frag.length(); ++i)
                line += Chars(frag.charFormat(), doc->defaultFont()) + QStringLiteral("<field %1>").arg(ReportFields::Instruction(frag.charFormat()));
        } else if (frag.charFormat().isImageFormat()) {
            // Images print their resource name and their size in twips, not their bytes.
            const QTextImageFormat im = frag.charFormat().toImageFormat();
            line += QStringLiteral("<img %1 %2x%3>").arg(im.name()).arg(Twips(im.width())).arg(Twips(im.height()));
        } else {
            line += Chars(frag.charFormat(), doc->defaultFont()) + frag.text();
        }
        any = true;
    }
    // A block without fragments prints "empty" followed by the block's own character format, so
    // the size of an empty paragraph's mark is still compared.
    if (!any)
        line += QStringLiteral("empty") + Chars(b.charFormat(), doc->defaultFont());
    out.append(line);
}

inline void Table(QStringList &out, const QTextDocument *doc, QTextTable *t, const QString &indent)
{
    QStringList widths;
    // Each column's raw width value is turned into twips, so a column of 2000 twips prints as
    // 2000.
    for (const QTextLength &l : t->format().columnWidthConstraints())
        widths.append(Twips(l.rawValue()));
    out.append(indent + QStringLiteral("table %1x%2 border%3 widths %4").arg(t->rows()).arg(t->columns())
                            .arg(t->format().border() > 0).arg(widths.join(QLatin1Char(','))));
    for (int r = 0; r < t->rows(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            QString head = indent + QStringLiteral(" cell %1,%2").arg(r).arg(c);
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            // Cell borders print only when the cell sets a top border property, and then in the
            // order top, left, bottom, right.
            if (cf.hasProperty(QTextFormat::TableCellTopBorder))
                head += QStringLiteral(" borders %1,%2,%3,%4").arg(Twips(cf.topBorder()), Twips(cf.leftBorder()),
                                                                 Twips(cf.bottomBorder()), Twips(cf.rightBorder()));
            out.append(head);
            for (auto ci = cell.begin(); !ci.atEnd(); ++ci) {
                // QTextTable derives from QTextFrame, so the table test must come before the plain
                // frame test, or nested tables would be dumped as plain frames.
                if (auto *inner = qobject_cast<QTextTable *>(ci.currentFrame()))
                    Table(out, doc, inner, indent + QStringLiteral("  "));
                else if (ci.currentFrame())
                    Frame(out, doc, ci.currentFrame(), indent + QStringLiteral("  "));
                else if (ci.currentBlock().isValid())
                    Block(out, doc, ci.currentBlock(), indent + QStringLiteral("  "));
            }
        }
}

inline void Frame(QStringList &out, const QTextDocument *doc, QTextFrame *frame, const QString &indent)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        // The same order as in Table: tables first, then other frames. Anything that isn't a frame
        // is a block.
        if (auto *t = qobject_cast<QTextTable *>(it.currentFrame()))
            Table(out, doc, t, indent);
        else if (it.currentFrame())
            Frame(out, doc, it.currentFrame(), indent);
        else
            Block(out, doc, it.currentBlock(), indent);
    }
}

inline QStringList Lines(const QTextDocument *doc)
{
    QStringList out;
    // The root frame starts with no indent, so top-level blocks and tables start at column zero.
    Frame(out, doc, doc->rootFrame(), QString());
    return out;
}

// The document's text with each field as {its instruction}.
inline QString Text(const QTextDocument *doc)
{
    QString out;
    // Walks every block in document order, including the blocks inside table cells. A table
    // therefore adds its cells' paragraphs as lines of their own, e.g. a cell holding "Page" and a
    // PAGE field gives the line "Page {PAGE}".
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin())
            out += QLatin1Char('\n');
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (ReportFields::IsField(frag.charFormat())) {
                // As in Block, each field character gives its own {instruction}.
                for (int i = 0; i < frag.length(); ++i)
                    out += QLatin1Char('{') + ReportFields::Instruction(frag.charFormat()) + QLatin1Char('}');
            } else {
                out += frag.text();
            }
        }
    }
    return out;
}

inline QStringList Lines(const ReportDocument &doc)
{
    QStringList out;
    // Page measures are turned from millimetres into twips so they compare the way RTF stores
    // them. " titlepg" is added only when the first page has bands of its own.
    out.append(QStringLiteral("page %1x%2 margins %3,%4,%5,%6 header@%7 footer@%8%9")
                   .arg(RtfUnits::MmToTwips(doc.page.paperMm.width())).arg(RtfUnits::MmToTwips(doc.page.paperMm.height()))
                   .arg(RtfUnits::MmToTwips(doc.page.marginsMm.left())).arg(RtfUnits::MmToTwips(doc.page.marginsMm.top()))
                   .arg(RtfUnits::MmToTwips(doc.page.marginsMm.right())).arg(RtfUnits::MmToTwips(doc.page.marginsMm.bottom()))
                   .arg(RtfUnits::MmToTwips(doc.page.headerTopMm)).arg(RtfUnits::MmToTwips(doc.page.footerBottomMm))
                   .arg(doc.page.titlePage ? QStringLiteral(" titlepg") : QString()));
    // Labels in the order of bands(): header, footer, first-page header, first-page footer.
    const char *names[4] = {"header:", "footer:", "first header:", "first footer:"};
    for (int i = 0; i < 4; ++i) {
        const QTextDocument *band = doc.bands()[i];
        // Empty bands are left out, except the first-page ones when titlePage is set. A first page
        // with deliberately empty bands thus still differs from one that has none.
        if (!band->isEmpty() || (i >= 2 && doc.page.titlePage)) {
            out.append(QLatin1String(names[i]));
            out += Lines(band);
        }
    }
    // Tests find the body by this label. When no band is printed it is the second line, which is
    // why some tests simply drop the first two lines.
    out.append(QStringLiteral("body:"));
    out += Lines(doc.body());
    return out;
}

} // namespace DocDump
