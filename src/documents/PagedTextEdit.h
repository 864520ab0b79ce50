#pragma once
// The report's text shown as A4 pages: the body laid out page by page between the margins, the
// page header drawn at the top of every page and the page footer at the bottom, each edited in place
// (a click on it), page limits drawn between pages. Fields show the number of the page they are on.
#include <QTextEdit>
#include <array>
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
    // The page footer's place on a page (0-based), in document coordinates; empty without a footer.
    QRectF FooterRect(int page) const;
    // The text area (between the margins) of the first page, in document coordinates.
    QRectF TextRect() const;

    // In-place edition of the page header or footer, over the given page's one (the first page's own
    // when the report has them). LeaveHeader ends either edition.
    void EditHeader(int page);
    void EditFooter(int page);
    void LeaveHeader();
    bool HeaderActive() const;
    bool FooterActive() const;
    QTextEdit *HeaderEditor() const { return m_bands[Header].edit; }
    QTextEdit *FooterEditor() const { return m_bands[Footer].edit; }
    // The header's or footer's editor while one is edited, else nullptr.
    QTextEdit *BandEditor() const;

    // Lays the body out on the report's paper again (after the header's height or the page changed).
    void ApplyPageGeometry();

Q_SIGNALS:
    void pageCountChanged(int pages);
    void headerEditingChanged(bool active); // the page header or footer is edited, or no longer

    void paperMoved(); // the paper's place in the window changed

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum BandKind { Header, Footer };
    struct BandState {
        QTextEdit *edit = nullptr;
        int page = 0; // the page whose band is edited
        std::unique_ptr<QTextDocument> view, firstView; // copies laid out for drawing (null: empty)
    };
    void refreshBandViews();
    void centrePaper();
    void placeBandEditors();
    void editBand(BandKind band, int page);
    QTextDocument *bandView(BandKind band, int page) const;
    QRectF bandRect(BandKind band, int page) const;
    double bandHeight(BandKind band) const; // the tallest of the band's documents
    double viewHeight(const QTextDocument *view) const;
    QPointF toDocument(const QPoint &viewportPoint) const;
    QPoint toViewport(const QPointF &documentPoint) const;

    ReportDocument *m_report = nullptr;
    std::array<BandState, 2> m_bands;
    int m_lastPageCount = -1;
    bool m_applying = false;
};
