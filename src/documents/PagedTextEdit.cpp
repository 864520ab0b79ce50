/*
 * A QTextEdit that shows a report body as a column of paper pages, with header and footer bands
 * drawn on each page and edited in place. setReport binds the body and band documents, installs
 * the report fields and connects the change signals. ApplyPageGeometry turns TextRect, whose
 * margins are pushed clear of the bands, into root-frame margins and the page size the layout
 * paginates by. Bands are painted from clones (view, and firstView for a title page) that
 * refreshBandViews rebuilds. A click in a band shows that band's overlay editor on the real
 * document of the clicked page; LeaveHeader hides it and fits the body again.
 */
#include "documents/PagedTextEdit.h"

#include "documents/core/ReportDocument.h"
#include "documents/core/ReportFields.h"
#include "documents/core/RtfUnits.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextFrame>

PagedTextEdit::PagedTextEdit(QWidget *parent)
    : QTextEdit(parent)
{
    // Fixed pixel width: ApplyPageGeometry sets it to the paper width.
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(true);
    setAutoFillBackground(true); // grey beside the paper
    QPalette pal = palette();
    // Base is the white paper; Window is the grey that paintEvent fills beside and between pages.
    pal.setColor(QPalette::Base, QColor(255, 255, 255));
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
    const char *names[2] = {"HeaderEdit", "FooterEdit"};
    // One overlay editor per band, in the order of names, as children of the viewport so
    // placeBandEditors can position them in viewport coordinates; each stays hidden until
    // editBand.
    for (int i = 0; i < 2; ++i) {
        auto *edit = new QTextEdit(viewport());
        edit->setObjectName(QLatin1String(names[i]));
        edit->setFrameShape(QFrame::NoFrame);
        edit->setStyleSheet(QStringLiteral("QTextEdit { background: rgb(255, 255, 235); }"));
        edit->setLineWrapMode(QTextEdit::FixedPixelWidth);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->hide();
        m_bands[i].edit = edit;
    }
}

PagedTextEdit::~PagedTextEdit() = default;

double PagedTextEdit::UnitsPerMm()
{
    // Pixels in one millimetre; every millimetre value of the page setup is multiplied by it.
    return RtfUnits::MmToPx(1.0);
}

namespace {
// Shows doc in edit, the document keeping its own font (a text edit gives its document the edit's
// font on every font change).
void Bind(QTextEdit *edit, QTextDocument *doc)
{
    // Binding the document already shown does nothing.
    if (edit->document() == doc)
        return;
    // The font is read before setDocument and given back to the document afterwards, so it keeps
    // its own font.
    const QFont font = doc->defaultFont();
    edit->setDocument(doc);
    edit->setFont(font);
    doc->setDefaultFont(font);
}
} // namespace

void PagedTextEdit::setReport(ReportDocument *report)
{
    // The previous report's signals are disconnected, so a replaced report no longer triggers this
    // widget.
    if (m_report) {
        for (QTextDocument *band : m_report->bands())
            disconnect(band, nullptr, this, nullptr);
        disconnect(m_report->body()->documentLayout(), nullptr, this, nullptr);
    }
    m_report = report;
    // The fields go into the body and every band before anything is shown or cloned.
    ReportFields::Install(report->body());
    for (QTextDocument *band : report->bands())
        ReportFields::Install(band);
    // The same font handling as Bind, done inline for the body.
    const QFont bodyFont = report->body()->defaultFont();
    setDocument(report->body());
    setFont(bodyFont);
    report->body()->setDefaultFont(bodyFont);
    Bind(m_bands[Header].edit, report->header());
    Bind(m_bands[Footer].edit, report->footer());
    for (QTextDocument *band : report->bands()) {
        connect(band, &QTextDocument::contentsChanged, this, [this] {
            refreshBandViews();
            placeBandEditors();
            if (!BandEditor())
                ApplyPageGeometry(); // while it is edited, the body makes room when the edition ends
        });
    }
    connect(report->body()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        // Only a change in page count is passed on: to the body, to every band clone and to each
        // band editor's document, and through pageCountChanged; every size change repaints.
        const int pages = PageCount();
        if (pages != m_lastPageCount) {
            m_lastPageCount = pages;
            if (m_report) {
                ReportFields::SetPageCount(m_report->body(), pages);
                for (BandState &band : m_bands) {
                    ReportFields::SetPageCount(band.view.get(), pages);
                    ReportFields::SetPageCount(band.firstView.get(), pages);
                    ReportFields::SetPageCount(band.edit->document(), pages);
                }
            }
            Q_EMIT pageCountChanged(pages);
        }
        viewport()->update();
    });
    refreshBandViews();
    ApplyPageGeometry();
}

double PagedTextEdit::viewHeight(const QTextDocument *view) const
{
    // A missing view or report gives 0, so the band takes no room and cannot be clicked.
    if (!view || !m_report)
        return 0;
    // As printed: at most half the paper.
    return qMin(view->size().height(), m_report->page.paperMm.height() * UnitsPerMm() / 2);
}

double PagedTextEdit::bandHeight(BandKind band) const
{
    // The taller of the two views, so the body leaves room for either one on every page.
    return qMax(viewHeight(m_bands[band].view.get()), viewHeight(m_bands[band].firstView.get()));
}

QTextDocument *PagedTextEdit::bandView(BandKind band, int page) const
{
    if (!m_report)
        return nullptr;
    const BandState &b = m_bands[band];
    // Page 0 uses firstView only when the setup has a title page; otherwise, and on later pages,
    // the ordinary view.
    return page == 0 && m_report->page.titlePage ? b.firstView.get() : b.view.get();
}

void PagedTextEdit::refreshBandViews()
{
    if (!m_report)
        return;
    const PageSetup &page = m_report->page;
    // The clones are laid out at the width between the side margins, with no document margin, so
    // their drawn height is their text height.
    const double width = (page.paperMm.width() - page.marginsMm.left() - page.marginsMm.right()) * UnitsPerMm();
    const auto copy = [&](const QTextDocument *source) -> std::unique_ptr<QTextDocument> {
        // An empty band gives no clone, so its height is 0 and it is neither drawn nor clickable.
        if (!source || source->isEmpty())
            return nullptr;
        // A clone, so that the page numbers set while painting leave the band's own document
        // untouched.
        std::unique_ptr<QTextDocument> view(source->clone());
        ReportFields::Install(view.get());
        ReportFields::SetPageCount(view.get(), PageCount());
        view->setDocumentMargin(0);
        view->setTextWidth(width);
        return view;
    };
    m_bands[Header].view = copy(m_report->header());
    m_bands[Footer].view = copy(m_report->footer());
    m_bands[Header].firstView = page.titlePage ? copy(m_report->firstHeader()) : nullptr;
    m_bands[Footer].firstView = page.titlePage ? copy(m_report->firstFooter()) : nullptr;
    viewport()->update();
}

QRectF PagedTextEdit::TextRect() const
{
    if (!m_report)
        return {};
    const PageSetup &page = m_report->page;
    const double u = UnitsPerMm();
    const double paperHeight = page.paperMm.height() * u;
    // The body starts below the header when the header is taller than the top margin leaves room
    // for, and ends above the footer likewise.
    const double header = bandHeight(Header);
    const double footer = bandHeight(Footer);
    // Example: top margin 20 mm, header top 10 mm, header 15 mm tall: top = max(20, 10 + 15) = 25
    // mm. The bottom is kept at least 20 mm below the top, so the body always keeps some height.
    double top = page.marginsMm.top() * u;
    if (header > 0)
        top = qMax(top, page.headerTopMm * u + header);
    double bottom = paperHeight - page.marginsMm.bottom() * u;
    if (footer > 0)
        bottom = qMin(bottom, paperHeight - page.footerBottomMm * u - footer);
    bottom = qMax(bottom, top + 20 * u);
    return QRectF(QPointF(page.marginsMm.left() * u, top), QPointF((page.paperMm.width() - page.marginsMm.right()) * u, bottom));
}

QRectF PagedTextEdit::bandRect(BandKind band, int page) const
{
    const QTextDocument *view = bandView(band, page);
    const double height = viewHeight(view);
    if (height <= 0)
        return {};
    const PageSetup &setup = m_report->page;
    const double u = UnitsPerMm();
    const double paperHeight = setup.paperMm.height() * u;
    // The header starts headerTopMm below the page's top and the footer ends footerBottomMm above
    // its bottom; page * PageHeight moves the band to page n of the one long document.
    const double top = band == Header ? page * PageHeight() + setup.headerTopMm * u
                                      : page * PageHeight() + paperHeight - setup.footerBottomMm * u - height;
    return QRectF(setup.marginsMm.left() * u, top, (setup.paperMm.width() - setup.marginsMm.left() - setup.marginsMm.right()) * u,
                  height);
}

QRectF PagedTextEdit::HeaderRect(int page) const
{
    return bandRect(Header, page);
}

QRectF PagedTextEdit::FooterRect(int page) const
{
    return bandRect(Footer, page);
}

double PagedTextEdit::PageHeight() const
{
    // Exactly as the layout keeps it: page n then starts at n times the height, however long the report.
    return m_report ? RtfUnits::LayoutExact(m_report->page.paperMm.height() * UnitsPerMm()) : 0;
}

int PagedTextEdit::PageCount() const
{
    // At least 1, so an empty body still counts as one page.
    return qMax(1, document()->pageCount());
}

void PagedTextEdit::ApplyPageGeometry()
{
    // m_applying is set while the geometry is applied, so resizeEvent and nested calls skip it
    // until it is done.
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
    // Each side has 1 added because qFuzzyCompare does not work near zero; when all four margins
    // already match, the frame format is left alone and no layout is triggered.
    const bool changed = !qFuzzyCompare(root.leftMargin() + 1, text.left() + 1) || !qFuzzyCompare(root.topMargin() + 1, text.top() + 1)
                         || !qFuzzyCompare(root.rightMargin() + 1, paper.width() - text.right() + 1)
                         || !qFuzzyCompare(root.bottomMargin() + 1, paper.height() - text.bottom() + 1);
    if (changed) {
        // Laying out is no change of the text: nobody is told of it.
        const bool modified = doc->isModified();
        // Signals are blocked, so contentsChanged does not fire for a margin change, and the
        // modified flag is put back afterwards.
        doc->blockSignals(true);
        root.setLeftMargin(text.left());
        root.setRightMargin(paper.width() - text.right());
        root.setTopMargin(text.top());
        root.setBottomMargin(paper.height() - text.bottom());
        // No padding and no border, so the margins alone place the text on the page.
        root.setPadding(0);
        root.setBorder(0);
        doc->rootFrame()->setFrameFormat(root);
        doc->blockSignals(false);
        doc->setModified(modified);
    }
    // The page size is set every time, even when the margins are unchanged, so the layout
    // paginates at the paper height.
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
    placeBandEditors();
}

void PagedTextEdit::centrePaper()
{
    // The paper stands in the middle of the window, grey on both sides.
    if (!m_report)
        return;
    const int paper = int(m_report->page.paperMm.width() * UnitsPerMm());
    // The scroll bar's width is taken off only when it is visible.
    const int scrollBar = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
    // Example: 1000-pixel widget, no frame, 16-pixel scroll bar, 794-pixel paper: side = (1000 -
    // 16 - 794) / 2 = 95. paperMoved is emitted only when the margin changes.
    const int side = qMax(0, (width() - 2 * frameWidth() - scrollBar - paper) / 2);
    if (viewportMargins().left() != side) {
        setViewportMargins(side, 0, 0, 0);
        Q_EMIT paperMoved();
    }
}

QPointF PagedTextEdit::toDocument(const QPoint &p) const
{
    // Viewport to document coordinates by adding the scroll offsets; toViewport below subtracts
    // them again, truncating to whole pixels.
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
        for (BandKind band : {Header, Footer}) {
            const QRectF area = bandRect(band, page).translated(-dx, -dy);
            // Bands that are empty or outside the repainted area are skipped, and so is the band
            // being edited on its own page, since the overlay editor shows it.
            if (area.isEmpty() || !area.intersects(QRectF(event->rect())))
                continue;
            if (m_bands[band].edit->isVisible() && page == m_bands[band].page)
                continue;
            QTextDocument *view = bandView(band, page);
            // Each page sets its own number on the shared clone just before drawing it.
            ReportFields::SetPage(view, page + 1);
            painter.save();
            painter.translate(area.topLeft());
            view->drawContents(&painter, QRectF(QPointF(0, 0), area.size()));
            painter.restore();
        }
    }
}

void PagedTextEdit::mousePressEvent(QMouseEvent *event)
{
    const QPointF at = toDocument(event->position().toPoint());
    // Any press ends band editing first; a press in a band of the page under the cursor then
    // starts editing it and is consumed.
    LeaveHeader();
    if (m_report && !isReadOnly()) {
        const double pageHeight = PageHeight();
        // The page under the cursor, found by dividing the document y by the page height.
        const int page = int(at.y() / pageHeight);
        if (HeaderRect(page).contains(at)) {
            EditHeader(page);
            return;
        }
        if (FooterRect(page).contains(at)) {
            EditFooter(page);
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

void PagedTextEdit::scrollContentsBy(int dx, int dy)
{
    QTextEdit::scrollContentsBy(dx, dy);
    // The overlay editors follow the scrolling.
    placeBandEditors();
}

void PagedTextEdit::placeBandEditors()
{
    if (!m_report)
        return;
    for (BandKind band : {Header, Footer}) {
        QTextEdit *edit = m_bands[band].edit;
        if (!edit->isVisible())
            continue;
        const QRectF area = bandRect(band, m_bands[band].page);
        if (area.isEmpty())
            continue;
        // The band's document keeps its own margin inside the edit: the edit stands that much outside.
        const int margin = int(edit->document()->documentMargin());
        const QPoint topLeft = toViewport(area.topLeft());
        edit->setLineWrapColumnOrWidth(int(area.width()) + 2 * margin);
        edit->setGeometry(topLeft.x() - margin, topLeft.y() - margin, int(area.width()) + 2 * margin,
                          int(area.height()) + 2 * margin);
    }
}

void PagedTextEdit::editBand(BandKind band, int page)
{
    // No editing of an empty band or of a read-only view.
    if (!m_report || bandRect(band, page).isEmpty() || isReadOnly())
        return;
    // The other band's editor is closed first, so at most one overlay is shown at a time.
    if (BandEditor() && BandEditor() != m_bands[band].edit)
        LeaveHeader();
    // The real document for that page, not its clone, with that page's number and the page count
    // set in its fields.
    QTextDocument *doc = band == Header ? m_report->headerOf(page) : m_report->footerOf(page);
    BandState &state = m_bands[band];
    Bind(state.edit, doc);
    ReportFields::SetPage(doc, page + 1);
    ReportFields::SetPageCount(doc, PageCount());
    state.page = page;
    state.edit->show();
    placeBandEditors();
    state.edit->setFocus();
    viewport()->update();
    Q_EMIT headerEditingChanged(true);
}

void PagedTextEdit::EditHeader(int page)
{
    editBand(Header, page);
}

void PagedTextEdit::EditFooter(int page)
{
    editBand(Footer, page);
}

void PagedTextEdit::LeaveHeader()
{
    QTextEdit *edit = BandEditor();
    if (!edit)
        return;
    edit->hide();
    // The clones are rebuilt and the body margins fitted to the new band height, the geometry the
    // band handler in setReport holds back while a band is edited.
    refreshBandViews();
    ApplyPageGeometry();
    // Focus goes back to the body.
    setFocus();
    viewport()->update();
    Q_EMIT headerEditingChanged(false);
}

bool PagedTextEdit::HeaderActive() const
{
    return m_bands[Header].edit->isVisible();
}

bool PagedTextEdit::FooterActive() const
{
    return m_bands[Footer].edit->isVisible();
}

QTextEdit *PagedTextEdit::BandEditor() const
{
    // The first visible editor; editBand keeps no more than one shown.
    for (const BandState &band : m_bands)
        if (band.edit->isVisible())
            return band.edit;
    return nullptr;
}
