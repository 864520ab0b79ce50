// Page layout of a report: the body cut into pages of the paper less its margins, the page header
// drawn at its distance from the top of every page and the page footer at its distance from the
// bottom; the body starts below the header when the header is taller than the top margin leaves
// room for, and ends above the footer likewise. The first page's own header and footer, when the
// report has them, count in the room left to the body of every page, so that all pages hold the same.
#include "documents/core/PrintPictures.h"
#include "documents/core/ReportDocument.h"
#include "documents/core/ReportFields.h"
#include "documents/core/RtfLists.h"
#include "documents/core/RtfUnits.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextList>
#include <memory>

namespace {

using namespace RtfUnits;

struct Geometry {
    double left = 0, headerTop = 0, bodyTop = 0, textWidth = 0, bodyHeight = 0, paperHeight = 0, footerBottom = 0;
    double paperWidth = 0;
};

// Qt numbers every list from 1 and labels an item with its own level's number only: items of a
// list that starts elsewhere ("IV.") or names the outer levels' numbers ("1.2.") get their label
// as text, hanging before their text as the list would draw it.
void WriteOutLabels(QTextDocument *doc)
{
    QList<QTextBlock> blocks;
    QStringList labels;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QTextList *list = b.textList();
        if (!list)
            continue;
        const QTextListFormat f = list->format();
        const bool bullet = f.style() == QTextListFormat::ListDisc || f.style() == QTextListFormat::ListCircle
            || f.style() == QTextListFormat::ListSquare;
        if (bullet || (RtfLists::Start(f) == 1 && !f.hasProperty(RtfLists::kLevelTextProperty)))
            continue;
        blocks.append(b);
        labels.append(RtfLists::Label(list, b));
    }
    const double indent = doc->indentWidth();
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        QTextCursor c(blocks.at(i));
        QTextBlockFormat f = c.blockFormat();
        const int level = blocks.at(i).textList()->format().indent();
        f.clearProperty(QTextFormat::ObjectIndex);
        f.setLeftMargin(f.leftMargin() + level * indent);
        f.setTextIndent(-indent);
        QList<QTextOption::Tab> tabs = f.tabPositions();
        tabs.prepend(QTextOption::Tab(indent, QTextOption::LeftTab)); // from where the label starts
        f.setTabPositions(tabs);
        c.setBlockFormat(f);
        c.insertText(labels.at(i) + QLatin1Char('\t'), c.charFormat());
    }
}

std::unique_ptr<QTextDocument> LaidOut(const QTextDocument *source)
{
    std::unique_ptr<QTextDocument> copy(source->clone());
    ReportFields::Install(copy.get());
    copy->setDocumentMargin(0);
    copy->setUndoRedoEnabled(false);
    WriteOutLabels(copy.get());
    return copy;
}

// Copies of the page header and footer documents, laid out as printed (null where empty).
struct Bands {
    std::unique_ptr<QTextDocument> header, footer, firstHeader, firstFooter;
    QTextDocument *headerOf(int page, bool titlePage) const { return page == 0 && titlePage ? firstHeader.get() : header.get(); }
    QTextDocument *footerOf(int page, bool titlePage) const { return page == 0 && titlePage ? firstFooter.get() : footer.get(); }
};

Bands CopyBands(const ReportDocument &doc)
{
    const auto copy = [](const QTextDocument *d) { return d->isEmpty() ? nullptr : LaidOut(d); };
    Bands b;
    b.header = copy(doc.header());
    b.footer = copy(doc.footer());
    if (doc.page.titlePage) {
        b.firstHeader = copy(doc.firstHeader());
        b.firstFooter = copy(doc.firstFooter());
    }
    return b;
}

// Height of a band laid out at the text width: at most half the paper.
double BandHeight(QTextDocument *band, double textWidth, double paperHeight)
{
    if (!band)
        return 0;
    band->setTextWidth(textWidth);
    return qMin(band->size().height(), paperHeight / 2);
}

// Lays out the header and footer at the text width and derives where the body goes on each page.
Geometry Measure(const ReportDocument &doc, const Bands &bands)
{
    const PageSetup &p = doc.page;
    Geometry g;
    const double paperW = MmToPx(qBound(20.0, p.paperMm.width(), 600.0));
    const double paperH = MmToPx(qBound(20.0, p.paperMm.height(), 600.0));
    g.paperHeight = paperH;
    g.paperWidth = paperW;
    g.left = MmToPx(qMax(0.0, p.marginsMm.left()));
    g.textWidth = qMax(MmToPx(10), paperW - g.left - MmToPx(qMax(0.0, p.marginsMm.right())));
    g.headerTop = MmToPx(qMax(0.0, p.headerTopMm));
    g.footerBottom = MmToPx(qMax(0.0, p.footerBottomMm));
    const double marginTop = MmToPx(qMax(0.0, p.marginsMm.top()));
    const double marginBottom = MmToPx(qMax(0.0, p.marginsMm.bottom()));
    const double headerHeight = qMax(BandHeight(bands.header.get(), g.textWidth, paperH),
                                     BandHeight(bands.firstHeader.get(), g.textWidth, paperH));
    const double footerHeight = qMax(BandHeight(bands.footer.get(), g.textWidth, paperH),
                                     BandHeight(bands.firstFooter.get(), g.textWidth, paperH));
    g.bodyTop = headerHeight > 0 ? qMax(marginTop, g.headerTop + headerHeight) : marginTop;
    const double bodyBottom = footerHeight > 0 ? qMin(paperH - marginBottom, paperH - g.footerBottom - footerHeight)
                                               : paperH - marginBottom;
    g.bodyHeight = LayoutExact(qMax(MmToPx(20), bodyBottom - g.bodyTop));
    return g;
}

std::unique_ptr<QTextDocument> PagedBody(const ReportDocument &doc, const Geometry &g)
{
    std::unique_ptr<QTextDocument> body = LaidOut(doc.body());
    body->setPageSize(QSizeF(g.textWidth, g.bodyHeight));
    return body;
}

// True when every block lies where the layout's coordinates reach (beyond, they wrap around).
bool WithinLayoutRange(QTextDocument *doc)
{
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    if (layout->documentSize().height() < 0)
        return false;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b);
        if (r.top() < 0 || r.bottom() >= kLayoutRange - 1)
            return false;
    }
    return true;
}

void Draw(QPainter &painter, QTextDocument *doc, const QRectF &clip)
{
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = clip;
    ctx.palette.setColor(QPalette::Text, Qt::black);
    painter.setClipRect(clip);
    doc->documentLayout()->draw(&painter, ctx);
}

} // namespace

namespace ReportLayout {

int PageCount(const ReportDocument &doc)
{
    const Bands bands = CopyBands(doc);
    const Geometry g = Measure(doc, bands);
    return qMax(1, PagedBody(doc, g)->pageCount());
}

bool Print(const ReportDocument &doc, QPagedPaintDevice *device, QString *error)
{
    if (!device)
        return false;
    const QSizeF paper = doc.page.paperMm;
    const bool landscape = paper.width() > paper.height();
    device->setPageLayout(QPageLayout(QPageSize(landscape ? paper.transposed() : paper, QPageSize::Millimeter),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));

    const Bands bands = CopyBands(doc);
    const Geometry g = Measure(doc, bands);
    std::unique_ptr<QTextDocument> body = PagedBody(doc, g);
    int pages = qMax(1, body->pageCount());
    // The fields count the pages: the body and the bands are laid out again when the count takes
    // more room than one digit.
    ReportFields::SetPageCount(body.get(), pages);
    pages = qMax(1, body->pageCount());
    for (QTextDocument *band : {bands.header.get(), bands.footer.get(), bands.firstHeader.get(), bands.firstFooter.get()})
        ReportFields::SetPageCount(band, pages);
    // Past the layout's coordinates the pages would fall on each other: refused, not misprinted.
    if (!WithinLayoutRange(body.get())) {
        if (error)
            *error = QStringLiteral("Le compte-rendu est trop long pour être imprimé (%1 pages au plus).")
                         .arg(qint64(kLayoutRange / g.bodyHeight) - 1);
        return false;
    }
    // Every picture prints, or nothing does and the user is told why.
    for (QTextDocument *part : {bands.header.get(), bands.footer.get(), bands.firstHeader.get(), bands.firstFooter.get(), body.get()}) {
        if (!part)
            continue;
        const QString refused = PrintPictures::Prepare(part);
        if (!refused.isEmpty()) {
            if (error)
                *error = refused;
            return false;
        }
    }

    QPainter painter;
    if (!painter.begin(device))
        return false;
    // Paint in paper coordinates, whatever margins the device keeps for itself.
    const QPageLayout layout = device->pageLayout();
    const int dpi = device->logicalDpiY();
    const QPoint offset = layout.paintRectPixels(dpi).topLeft() - layout.fullRectPixels(dpi).topLeft();
    const double scaleX = device->logicalDpiX() / LayoutDpi();
    const double scaleY = device->logicalDpiY() / LayoutDpi();
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !device->newPage()) {
            painter.end();
            return false;
        }
        painter.save();
        painter.translate(-offset);
        painter.scale(scaleX, scaleY);
        if (QTextDocument *header = bands.headerOf(page, doc.page.titlePage)) {
            const double height = qMin(header->size().height(), g.paperHeight / 2);
            ReportFields::SetPage(header, page + 1);
            painter.save();
            painter.translate(g.left, g.headerTop);
            Draw(painter, header, QRectF(-g.left, 0, g.paperWidth, height));
            painter.restore();
        }
        if (QTextDocument *footer = bands.footerOf(page, doc.page.titlePage)) {
            const double height = qMin(footer->size().height(), g.paperHeight / 2);
            ReportFields::SetPage(footer, page + 1);
            painter.save();
            painter.translate(g.left, g.paperHeight - g.footerBottom - height);
            Draw(painter, footer, QRectF(-g.left, 0, g.paperWidth, height));
            painter.restore();
        }
        painter.translate(g.left, g.bodyTop - page * g.bodyHeight);
        // The layout draws every block that touches the clip, and PDF keeps clipped text: the
        // block that starts the next page must not touch this one. Across, the whole paper: a table
        // as wide as the text is wider by its borders, and must not lose its right edge.
        Draw(painter, body.get(), QRectF(-g.left, page * g.bodyHeight, g.paperWidth, g.bodyHeight - 1));
        painter.restore();
    }
    return painter.end();
}

} // namespace ReportLayout
