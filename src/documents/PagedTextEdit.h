#pragma once
// The report's text shown as A4 pages: the body laid out page by page between the margins, the
// page header drawn at the top of every page and edited in place, page limits drawn between pages.
#include <QTextEdit>
#include <memory>

class ReportDocument;

class PagedTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit PagedTextEdit(QWidget *parent = nullptr);
    ~PagedTextEdit() override;

    // Shows the report (its body becomes this editor's document; the report outlives the editor).
    void setReport(ReportDocument *report);
    ReportDocument *report() const { return m_report; }

    // Document units per millimetre (as the RTF layer and the printed layout count them).
    static double UnitsPerMm();

    int PageCount() const;
    // The height of a page in document coordinates (the paper's); page n starts at n times it.
    double PageHeight() const;
    // The page header's place on a page (0-based), in document coordinates; empty without a header.
    QRectF HeaderRect(int page) const;
    // The text area (between the margins) of the first page, in document coordinates.
    QRectF TextRect() const;

    // In-place edition of the page header, over the given page's header.
    void EditHeader(int page);
    void LeaveHeader();
    bool HeaderActive() const;
    QTextEdit *HeaderEditor() const { return m_headerEdit; }

    // Lays the body out on the report's paper again (after the header's height or the page changed).
    void ApplyPageGeometry();

Q_SIGNALS:
    void pageCountChanged(int pages);
    void headerEditingChanged(bool active);
    void paperMoved(); // the paper's place in the window changed

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void refreshHeaderView();
    void centrePaper();
    void placeHeaderEditor();
    QPointF toDocument(const QPoint &viewportPoint) const;
    QPoint toViewport(const QPointF &documentPoint) const;
    double headerHeight() const;

    ReportDocument *m_report = nullptr;
    std::unique_ptr<QTextDocument> m_headerView; // copy of the header laid out for drawing
    QTextEdit *m_headerEdit = nullptr;
    int m_headerPage = 0;
    int m_lastPageCount = -1;
    bool m_applying = false;
};
