#include "documents/PagedTextEdit.h"

#include "documents/core/ReportDocument.h"
#include "documents/core/RtfUnits.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextFrame>

PagedTextEdit::PagedTextEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(true);
    setAutoFillBackground(true); // grey beside the paper
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(255, 255, 255));
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
    m_headerEdit = new QTextEdit(viewport());
    m_headerEdit->setObjectName(QStringLiteral("HeaderEdit"));
    m_headerEdit->setFrameShape(QFrame::NoFrame);
    m_headerEdit->setStyleSheet(QStringLiteral("QTextEdit { background: rgb(255, 255, 235); }"));
    m_headerEdit->setLineWrapMode(QTextEdit::FixedPixelWidth);
    m_headerEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_headerEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_headerEdit->hide();
}

PagedTextEdit::~PagedTextEdit() = default;

double PagedTextEdit::UnitsPerMm()
{
    return RtfUnits::MmToPx(1.0);
}

void PagedTextEdit::setReport(ReportDocument *report)
{
    if (m_report) {
        disconnect(m_report->header(), nullptr, this, nullptr);
        disconnect(m_report->body()->documentLayout(), nullptr, this, nullptr);
    }
    m_report = report;
    // A text edit gives its document its own font on every font change: let it be the report's.
    const QFont bodyFont = report->body()->defaultFont();
    const QFont headerFont = report->header()->defaultFont();
    setDocument(report->body());
    m_headerEdit->setDocument(report->header());
    setFont(bodyFont);
    m_headerEdit->setFont(headerFont);
    report->body()->setDefaultFont(bodyFont);
    report->header()->setDefaultFont(headerFont);
    connect(report->header(), &QTextDocument::contentsChanged, this, [this] {
        refreshHeaderView();
        placeHeaderEditor();
        if (!HeaderActive())
            ApplyPageGeometry(); // while it is edited, the body makes room when the edition ends
    });
    connect(report->body()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        const int pages = PageCount();
        if (pages != m_lastPageCount) {
            m_lastPageCount = pages;
            Q_EMIT pageCountChanged(pages);
        }
        viewport()->update();
    });
    refreshHeaderView();
    ApplyPageGeometry();
}

double PagedTextEdit::headerHeight() const
{
    if (!m_headerView || !m_report || m_report->header()->isEmpty())
        return 0;
    // As printed: at most half the paper.
    return qMin(m_headerView->size().height(), m_report->page.paperMm.height() * UnitsPerMm() / 2);
}

void PagedTextEdit::refreshHeaderView()
{
    if (!m_report)
        return;
    m_headerView.reset(m_report->header()->clone());
    const PageSetup &page = m_report->page;
    m_headerView->setDocumentMargin(0);
    m_headerView->setTextWidth((page.paperMm.width() - page.marginsMm.left() - page.marginsMm.right()) * UnitsPerMm());
    viewport()->update();
}

QRectF PagedTextEdit::TextRect() const
{
    if (!m_report)
        return {};
    const PageSetup &page = m_report->page;
    const double u = UnitsPerMm();
    // The body starts below the header when the header is taller than the top margin leaves room for.
    const double top = qMax(page.marginsMm.top() * u, page.headerTopMm * u + headerHeight());
    return QRectF(QPointF(page.marginsMm.left() * u, top),
                  QPointF((page.paperMm.width() - page.marginsMm.right()) * u, (page.paperMm.height() - page.marginsMm.bottom()) * u));
}

QRectF PagedTextEdit::HeaderRect(int page) const
{
    if (!m_report || headerHeight() <= 0)
        return {};
    const PageSetup &setup = m_report->page;
    const double u = UnitsPerMm();
    return QRectF(setup.marginsMm.left() * u, page * PageHeight() + setup.headerTopMm * u,
                  (setup.paperMm.width() - setup.marginsMm.left() - setup.marginsMm.right()) * u, headerHeight());
}

double PagedTextEdit::PageHeight() const
{
    // Exactly as the layout keeps it: page n then starts at n times the height, however long the report.
    return m_report ? RtfUnits::LayoutExact(m_report->page.paperMm.height() * UnitsPerMm()) : 0;
}

int PagedTextEdit::PageCount() const
{
    return qMax(1, document()->pageCount());
}

void PagedTextEdit::ApplyPageGeometry()
{
    if (!m_report || m_applying)
        return;
    m_applying = true;
    const PageSetup &page = m_report->page;
    const double u = UnitsPerMm();
    const QRectF text = TextRect();
    const QSizeF paper(page.paperMm.width() * u, PageHeight());
    setLineWrapColumnOrWidth(int(paper.width()));
    QTextDocument *doc = document();
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    const bool changed = !qFuzzyCompare(root.leftMargin() + 1, text.left() + 1) || !qFuzzyCompare(root.topMargin() + 1, text.top() + 1)
                         || !qFuzzyCompare(root.rightMargin() + 1, paper.width() - text.right() + 1)
                         || !qFuzzyCompare(root.bottomMargin() + 1, paper.height() - text.bottom() + 1);
    if (changed) {
        // Laying out is no change of the text: nobody is told of it.
        const bool modified = doc->isModified();
        doc->blockSignals(true);
        root.setLeftMargin(text.left());
        root.setRightMargin(paper.width() - text.right());
        root.setTopMargin(text.top());
        root.setBottomMargin(paper.height() - text.bottom());
        root.setPadding(0);
        root.setBorder(0);
        doc->rootFrame()->setFrameFormat(root);
        doc->blockSignals(false);
        doc->setModified(modified);
    }
    doc->setPageSize(paper);
    m_applying = false;
    viewport()->update();
}

void PagedTextEdit::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // The text edit lays the document out as one endless sheet on each resize: paginate it again.
    if (m_report && !m_applying && m_report->body() == document()) {
        const double u = UnitsPerMm();
        document()->setPageSize(QSizeF(m_report->page.paperMm.width() * u, PageHeight()));
    }
    centrePaper();
    placeHeaderEditor();
}

void PagedTextEdit::centrePaper()
{
    // The paper stands in the middle of the window, grey on both sides.
    if (!m_report)
        return;
    const int paper = int(m_report->page.paperMm.width() * UnitsPerMm());
    const int scrollBar = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
    const int side = qMax(0, (width() - 2 * frameWidth() - scrollBar - paper) / 2);
    if (viewportMargins().left() != side) {
        setViewportMargins(side, 0, 0, 0);
        Q_EMIT paperMoved();
    }
}

QPointF PagedTextEdit::toDocument(const QPoint &p) const
{
    return QPointF(p.x() + horizontalScrollBar()->value(), p.y() + verticalScrollBar()->value());
}

QPoint PagedTextEdit::toViewport(const QPointF &p) const
{
    return QPoint(int(p.x()) - horizontalScrollBar()->value(), int(p.y()) - verticalScrollBar()->value());
}

void PagedTextEdit::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    if (!m_report)
        return;
    QPainter painter(viewport());
    const double u = UnitsPerMm();
    const double pageHeight = PageHeight();
    const double pageWidth = m_report->page.paperMm.width() * u;
    const int dx = horizontalScrollBar()->value();
    const int dy = verticalScrollBar()->value();
    // Grey beyond the paper's right edge, a band between pages.
    painter.fillRect(QRectF(pageWidth - dx, 0, viewport()->width(), viewport()->height()), palette().color(QPalette::Window));
    const int pages = PageCount();
    for (int page = 0; page < pages; ++page) {
        const double top = page * pageHeight - dy;
        if (page > 0)
            painter.fillRect(QRectF(-dx, top - 2, pageWidth, 4), palette().color(QPalette::Window));
        const QRectF header = HeaderRect(page).translated(-dx, -dy);
        if (header.isEmpty() || !header.intersects(QRectF(event->rect())))
            continue;
        if (m_headerEdit->isVisible() && page == m_headerPage)
            continue;
        painter.save();
        painter.translate(header.topLeft());
        m_headerView->drawContents(&painter, QRectF(QPointF(0, 0), header.size()));
        painter.restore();
    }
}

void PagedTextEdit::mousePressEvent(QMouseEvent *event)
{
    const QPointF at = toDocument(event->position().toPoint());
    LeaveHeader();
    if (m_report && !isReadOnly()) {
        const double pageHeight = PageHeight();
        const int page = int(at.y() / pageHeight);
        if (HeaderRect(page).contains(at)) {
            EditHeader(page);
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

void PagedTextEdit::scrollContentsBy(int dx, int dy)
{
    QTextEdit::scrollContentsBy(dx, dy);
    placeHeaderEditor();
}

void PagedTextEdit::placeHeaderEditor()
{
    if (!m_headerEdit->isVisible() || !m_report)
        return;
    const QRectF header = HeaderRect(m_headerPage);
    if (header.isEmpty())
        return;
    // The header document keeps its own margin inside the edit: the edit stands that much outside.
    const int margin = int(m_headerEdit->document()->documentMargin());
    const QPoint topLeft = toViewport(header.topLeft());
    m_headerEdit->setLineWrapColumnOrWidth(int(header.width()) + 2 * margin);
    m_headerEdit->setGeometry(topLeft.x() - margin, topLeft.y() - margin, int(header.width()) + 2 * margin,
                              int(header.height()) + 2 * margin);
}

void PagedTextEdit::EditHeader(int page)
{
    if (!m_report || HeaderRect(page).isEmpty() || isReadOnly())
        return;
    m_headerPage = page;
    m_headerEdit->show();
    placeHeaderEditor();
    m_headerEdit->setFocus();
    viewport()->update();
    Q_EMIT headerEditingChanged(true);
}

void PagedTextEdit::LeaveHeader()
{
    if (!m_headerEdit->isVisible())
        return;
    m_headerEdit->hide();
    refreshHeaderView();
    ApplyPageGeometry();
    setFocus();
    viewport()->update();
    Q_EMIT headerEditingChanged(false);
}

bool PagedTextEdit::HeaderActive() const
{
    return m_headerEdit->isVisible();
}
