/*
 * Creates empty body and page header documents owned by the report.
 */
#include "documents/ReportDocument.h"

ReportDocument::ReportDocument()
    : m_body(std::make_unique<QTextDocument>())
    , m_header(std::make_unique<QTextDocument>())
{
}
