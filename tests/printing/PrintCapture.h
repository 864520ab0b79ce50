#pragma once
// Sends every print document into its own PDF file in a temporary folder and keeps, in order, the
// printer each would have gone to; the installed printers are the test's own list.
#include "platform/PrintTarget.h"
#include "platform/Printers.h"

#include <QStringList>
#include <QTemporaryDir>

class PrintCapture
{
public:
    struct Document {
        QString printer;
        QString pdf;
    };

    explicit PrintCapture(const QStringList &installedPrinters)
    {
        Printers::TestSeams().InstalledNames = [installedPrinters] { return installedPrinters; };
        Printers::TestSeams().PdfFile = [this](const QString &printer) {
            const QString pdf = m_dir.filePath(QStringLiteral("doc-%1.pdf").arg(documents.size() + 1, 3, 10, QLatin1Char('0')));
            documents.append({printer, pdf});
            return pdf;
        };
    }
    ~PrintCapture()
    {
        Printers::TestSeams() = {};
    }
    PrintCapture(const PrintCapture &) = delete;
    PrintCapture &operator=(const PrintCapture &) = delete;

    QStringList printers() const
    {
        QStringList out;
        for (const Document &d : documents)
            out.append(d.printer);
        return out;
    }

    QList<Document> documents;

private:
    QTemporaryDir m_dir;
};
