#include "documents/core/ReportDocument.h"

#include <QFont>

ReportDocument::ReportDocument()
    : m_body(std::make_unique<QTextDocument>())
    , m_header(std::make_unique<QTextDocument>())
{
    // Reports are written in Arial 12 unless their file says otherwise.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(12);
    m_body->setDefaultFont(font);
    m_header->setDefaultFont(font);
}
