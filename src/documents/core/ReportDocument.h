#pragma once
// A report as the editor holds it: the body, the page header and page footer drawn on every page
// (with their own variants for the first page when the file asks for them), and the page set-up.
// The RTF layer reads and writes it; the editor edits it; the printer lays it out page by page.
#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QTextDocument>
#include <array>
#include <memory>

class QPagedPaintDevice;
class QTextCursor;

// Paper and margins in millimetres (A4, 2 cm margins unless the file says otherwise).
struct PageSetup {
    QSizeF paperMm{210.0, 297.0};
    QMarginsF marginsMm{20.0, 20.0, 20.0, 20.0};
    double headerTopMm = 12.7; // distance of the header from the top edge (RTF \headery)
    double footerBottomMm = 12.7; // distance of the footer from the bottom edge (RTF \footery)
    bool titlePage = false; // the first page has a header and footer of its own (RTF \titlepg)
};

class ReportDocument
{
public:
    ReportDocument();
    QTextDocument *body() const { return m_body.get(); }
    QTextDocument *header() const { return m_header.get(); } // empty document: no page header
    QTextDocument *footer() const { return m_footer.get(); } // empty document: no page footer
    // The first page's header and footer, used while page.titlePage is set.
    QTextDocument *firstHeader() const { return m_firstHeader.get(); }
    QTextDocument *firstFooter() const { return m_firstFooter.get(); }
    // The header and the footer drawn on a page (0-based).
    QTextDocument *headerOf(int pageIndex) const { return pageIndex == 0 && page.titlePage ? firstHeader() : header(); }
    QTextDocument *footerOf(int pageIndex) const { return pageIndex == 0 && page.titlePage ? firstFooter() : footer(); }
    // Header, footer, first page's header and footer, in that order.
    std::array<QTextDocument *, 4> bands() const { return {header(), footer(), firstHeader(), firstFooter()}; }
    PageSetup page;

private:
    std::unique_ptr<QTextDocument> m_body;
    std::unique_ptr<QTextDocument> m_header;
    std::unique_ptr<QTextDocument> m_footer;
    std::unique_ptr<QTextDocument> m_firstHeader;
    std::unique_ptr<QTextDocument> m_firstFooter;
};

namespace Rtf {
// Bounds that hostile files meet before they cost more than a report could need.
struct Limits {
    qint64 maxInputBytes = 64 * 1024 * 1024;
    int maxGroupDepth = 256;
    qint64 maxPictureBytes = 32 * 1024 * 1024;
};

struct ReadResult {
    bool ok = false;
    QString error; // French text for the user when ok is false
    QString warning; // read, but part of the file was left out: French text for the user
};

// Replaces the content of doc with the RTF file's content (body, page header and footer, page set-up).
ReadResult Read(const QByteArray &rtf, ReportDocument &doc, const Limits &limits = {});
// Inserts the RTF file's body at the cursor (templates and "&Texte..." insertions); its header and
// footer are ignored.
ReadResult Insert(const QByteArray &rtf, QTextCursor &cursor, const Limits &limits = {});
// The whole document as RTF 1 (Windows-1252, \uN for text outside it); Read(Write(d)) gives d back.
QByteArray Write(const ReportDocument &doc);
// The same with the pictures' bytes written as they are (\binN) instead of in hexadecimal, when
// binaryPictures; largestPicture receives the size in bytes of the largest picture written.
QByteArray Write(const ReportDocument &doc, bool binaryPictures, qint64 *largestPicture);
} // namespace Rtf

namespace ReportLayout {
// Number of pages the body takes on the document's paper with its margins.
int PageCount(const ReportDocument &doc);
// Paints every page on the device (one sheet per page, one job), the page header on top of each and
// the page footer at the bottom, their fields showing that page's number.
// Returns false when the device could not start a page (printer error), or when a picture cannot be
// printed: nothing is then printed and error, when given, receives the reason for the user.
bool Print(const ReportDocument &doc, QPagedPaintDevice *device, QString *error = nullptr);
} // namespace ReportLayout
