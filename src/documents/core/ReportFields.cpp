/*
 * Lets a QTextDocument draw report fields. Each field is one object character whose format carries
 * kObjectType and the instruction, and FieldHandler, registered on the document's layout by
 * Install, sizes and paints it with the text Value computes. Value picks the kind from the
 * instruction's first word. It writes page numbers as digits and the current date or time in a
 * French locale, after turning a Word date picture into a Qt one. The page and page count come
 * from two dynamic properties of the document, which SetPage and SetPageCount set before drawing.
 */
#include "documents/core/ReportFields.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextObjectInterface>

namespace {

// Dynamic property names shared by SetPage, SetPageCount and FieldHandler; Install finds an
// already registered handler by kHandlerName.
constexpr const char *kPageProperty = "veltFieldPage";
constexpr const char *kPagesProperty = "veltFieldPages";
constexpr const char *kHandlerName = "veltFieldHandler";

// A date picture as Word writes it (\@ "dddd d MMMM yyyy") in Qt's words: the letters are the same
// but for the morning/afternoon mark.
QString DatePicture(const QString &instruction, const QString &fallback)
{
    // Captures the picture after \@, quoted in group 1 or a single unquoted word in group 2: 'DATE
    // \@ "dd/MM/yyyy"' gives dd/MM/yyyy in group 1.
    static const QRegularExpression picture(QStringLiteral("\\\\@\\s*(?:\"([^\"]*)\"|(\\S+))"));
    const QRegularExpressionMatch m = picture.match(instruction);
    if (!m.hasMatch())
        return fallback;
    // Empty quotes fall back to group 2, also empty, so the result ends as the fallback.
    const QString written = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    // A backslash takes the next character literally ("dd\/MM"): quoted for Qt when it is a letter.
    QString p;
    for (qsizetype i = 0; i < written.size(); ++i) {
        // A backslash with nothing after it is kept as written.
        if (written.at(i) == QLatin1Char('\\') && i + 1 < written.size()) {
            const QChar c = written.at(++i);
            // "dd\/MM" becomes "dd/MM", and "\h" becomes "'h'", so Qt prints the letter instead of
            // reading it as the hour.
            p += c.isLetter() ? QLatin1Char('\'') + c + QLatin1Char('\'') : QString(c);
        } else {
            p += written.at(i);
        }
    }
    p.replace(QStringLiteral("AM/PM"), QStringLiteral("AP"), Qt::CaseInsensitive);
    p.replace(QStringLiteral("am/pm"), QStringLiteral("ap"));
    return p.isEmpty() ? fallback : p;
}

// Draws fields with their value where they are drawn.
class FieldHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit FieldHandler(QObject *parent)
        : QObject(parent)
    {
        setObjectName(QLatin1String(kHandlerName));
    }

    // An unknown instruction gives an empty value, so the width is held at one pixel at least and
    // the object keeps a size.
    QSizeF intrinsicSize(QTextDocument *doc, int, const QTextFormat &format) override
    {
        // Room for the widest value the document shows: its last page number.
        const int pages = qMax(1, doc->property(kPagesProperty).toInt());
        const QString text = ReportFields::Value(ReportFields::Instruction(format), pages, pages);
        const QFontMetricsF fm(format.toCharFormat().font(), doc->documentLayout()->paintDevice());
        return QSizeF(qMax(1.0, fm.horizontalAdvance(text)), fm.height());
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int, const QTextFormat &format) override
    {
        int page = doc->property(kPageProperty).toInt();
        // With no page set, the page follows from where the field lies in the paged body: page
        // height 1000 and centre y 2500 give page 3.
        if (page <= 0) {
            const double pageHeight = doc->pageSize().height();
            page = pageHeight > 0 ? int(rect.center().y() / pageHeight) + 1 : 1;
        }
        int pages = doc->property(kPagesProperty).toInt();
        // With no count set, the count is at least the page being drawn, so NUMPAGES never shows
        // less than PAGE.
        if (pages <= 0)
            pages = page;
        const QString text = ReportFields::Value(ReportFields::Instruction(format), page, qMax(page, pages));
        const QTextCharFormat cf = format.toCharFormat();
        QTextLayout layout(text, cf.font(), doc->documentLayout()->paintDevice());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            layout.endLayout();
            return;
        }
        // A line width far beyond any value, so the field never wraps.
        line.setLineWidth(1e6);
        layout.endLayout();
        painter->save();
        painter->setPen(cf.hasProperty(QTextFormat::ForegroundBrush) && cf.foreground().style() != Qt::NoBrush
                            ? cf.foreground().color()
                            : QColor(Qt::black));
        const QFontMetricsF fm(cf.font(), doc->documentLayout()->paintDevice());
        // The object is one font height tall and aligned on the baseline by Format, so the text's
        // baseline sits a descent above the rect's bottom.
        const double baseline = rect.bottom() - fm.descent();
        layout.draw(painter, QPointF(rect.left(), baseline - line.ascent()));
        painter->restore();
    }
};

} // namespace

namespace ReportFields {

Kind KindOf(const QString &instruction)
{
    // The instruction is split on spaces only, with empty sections skipped: " page \* MERGEFORMAT"
    // gives PAGE.
    const QString word = instruction.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toUpper();
    if (word == QLatin1String("PAGE"))
        return Kind::Page;
    if (word == QLatin1String("NUMPAGES"))
        return Kind::NumPages;
    if (word == QLatin1String("DATE"))
        return Kind::Date;
    if (word == QLatin1String("TIME"))
        return Kind::Time;
    return Kind::None;
}

bool IsField(const QTextFormat &format)
{
    return format.objectType() == kObjectType;
}

QString Instruction(const QTextFormat &format)
{
    return format.stringProperty(kInstruction);
}

QTextCharFormat Format(const QString &instruction, const QTextCharFormat &look)
{
    QTextCharFormat f = look;
    f.setObjectType(kObjectType);
    f.setProperty(kInstruction, instruction);
    // Baseline alignment only replaces the normal one; superscript or subscript from the look is
    // kept.
    if (f.verticalAlignment() == QTextCharFormat::AlignNormal)
        f.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    return f;
}

QString Value(const QString &instruction, int page, int pages, const QDateTime &now)
{
    // Day and month names are written in French whatever the system locale.
    const QLocale french(QLocale::French, QLocale::France);
    switch (KindOf(instruction)) {
    case Kind::Page:
        return QString::number(page);
    case Kind::NumPages:
        return QString::number(pages);
    case Kind::Date:
        return french.toString(now, DatePicture(instruction, QStringLiteral("dd/MM/yyyy")));
    case Kind::Time:
        return french.toString(now, DatePicture(instruction, QStringLiteral("HH:mm")));
    case Kind::None:
        break;
    }
    return {};
}

void Install(QTextDocument *doc)
{
    // A second call on the same document finds the handler among its children and does nothing;
    // the document owns the handler.
    if (!doc || doc->findChild<FieldHandler *>(QLatin1String(kHandlerName), Qt::FindDirectChildrenOnly))
        return;
    doc->documentLayout()->registerHandler(kObjectType, new FieldHandler(doc));
    if (HasFields(doc))
        doc->markContentsDirty(0, doc->characterCount()); // laid out before: the fields take their room now
}

bool HasFields(const QTextDocument *doc)
{
    if (!doc)
        return false;
    const QList<QTextFormat> formats = doc->allFormats();
    return std::any_of(formats.cbegin(), formats.cend(), [](const QTextFormat &f) { return IsField(f); });
}

void SetPage(QTextDocument *doc, int page)
{
    if (doc)
        doc->setProperty(kPageProperty, page);
}

void SetPageCount(QTextDocument *doc, int pages)
{
    if (!doc)
        return;
    // A count never set reads as 0 and is then treated as 1 for its width.
    const int before = doc->property(kPagesProperty).toInt();
    if (before == pages)
        return;
    doc->setProperty(kPagesProperty, pages);
    // A new layout is forced only when the count gains or loses digits, because intrinsicSize
    // reserves the width of the last page number: 9 to 10 relays out, 10 to 12 does not.
    if (QString::number(qMax(1, before)).size() != QString::number(qMax(1, pages)).size() && HasFields(doc))
        doc->markContentsDirty(0, doc->characterCount());
}

} // namespace ReportFields

#include "ReportFields.moc"
