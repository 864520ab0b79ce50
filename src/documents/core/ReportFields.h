#pragma once
// Fields of a report (page number, page count, date, time): one object character in the text whose
// format keeps the field's instruction as the file gave it ("PAGE", "DATE \@ \"dd/MM/yyyy\"").
// Each document of a report draws its fields with their value where they are drawn: the page a
// band (page header or footer) is drawn on, or the page of the body the field lies on.
#include <QDateTime>
#include <QString>
#include <QTextFormat>

class QTextDocument;

namespace ReportFields {

constexpr int kObjectType = QTextFormat::UserObject + 1;
constexpr int kInstruction = QTextFormat::UserProperty + 1;

enum class Kind { None, Page, NumPages, Date, Time };

// The kind of field an instruction asks for (its first word, letter case ignored); None for every
// field the report keeps as its text only.
Kind KindOf(const QString &instruction);

bool IsField(const QTextFormat &format);
QString Instruction(const QTextFormat &format);
// The character format of a field: look (font, colour ...) with the field's object and instruction.
QTextCharFormat Format(const QString &instruction, const QTextCharFormat &look);

// The text a field shows on page (1-based) of a document of pages pages, at the time now.
QString Value(const QString &instruction, int page, int pages, const QDateTime &now = QDateTime::currentDateTime());

// Lets the document draw its fields (once per document; copies made by clone() need it too). The
// document gets its layout here: install only on documents about to be shown or printed.
void Install(QTextDocument *doc);
// True when the document holds at least one field.
bool HasFields(const QTextDocument *doc);
// The page a band document is drawn on next (1-based); 0: the page follows from where a field lies.
void SetPage(QTextDocument *doc, int page);
// The number of pages its fields count; the document is laid out again when that changes the
// width a field takes.
void SetPageCount(QTextDocument *doc, int pages);

} // namespace ReportFields
