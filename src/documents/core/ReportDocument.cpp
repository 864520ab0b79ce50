#include "documents/core/ReportDocument.h"

#include <QFont>

ReportDocument::ReportDocument()
    : m_body(std::make_unique<QTextDocument>())
    , m_header(std::make_unique<QTextDocument>())
    , m_footer(std::make_unique<QTextDocument>())
    , m_firstHeader(std::make_unique<QTextDocument>())
    , m_firstFooter(std::make_unique<QTextDocument>())
{
    // Reports are written in Arial 12 unless their file says otherwise.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(12);
    m_body->setDefaultFont(font);
    // No layout yet: reading a file into documents laid out as they fill would cost a layout per edit.
    for (QTextDocument *band : bands())
        band->setDefaultFont(font);
}
