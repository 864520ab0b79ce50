#pragma once
// A report as the editor holds it: the body, the page header drawn on every page, and the page set-up.
// The RTF layer reads and writes it; the editor edits it; the printer lays it out page by page.
#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QTextDocument>
#include <memory>

class QPagedPaintDevice;
class QTextCursor;

// Paper and margins in millimetres (A4, 2 cm margins unless the file says otherwise).
struct PageSetup {
    QSizeF paperMm{210.0, 297.0};
    QMarginsF marginsMm{20.0, 20.0, 20.0, 20.0};
    double headerTopMm = 12.7; // distance of the header from the top edge (RTF \headery)
};

class ReportDocument
{
public:
    ReportDocument();
    QTextDocument *body() const { return m_body.get(); }
    QTextDocument *header() const { return m_header.get(); } // empty document: no page header
    PageSetup page;

private:
    std::unique_ptr<QTextDocument> m_body;
    std::unique_ptr<QTextDocument> m_header;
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

// Replaces the content of doc with the RTF file's content (body, page header, page set-up).
ReadResult Read(const QByteArray &rtf, ReportDocument &doc, const Limits &limits = {});
// Inserts the RTF file's body at the cursor (templates and "&Texte..." insertions); its header is ignored.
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
// Paints every page on the device (one sheet per page, one job), the page header on top of each.
// Returns false when the device could not start a page (printer error), or when a picture cannot be
// printed: nothing is then printed and error, when given, receives the reason for the user.
bool Print(const ReportDocument &doc, QPagedPaintDevice *device, QString *error = nullptr);
} // namespace ReportLayout
