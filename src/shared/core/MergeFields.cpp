/*
 * Fills numbered merge slots either with the codes of MergeCodes (template mode) or with values
 * from the patient query's current row, the exam date, the physician and today's date. Slot 0 of
 * MergeCodes is empty, and slot numbers match between the codes and the values.
 */
#include "shared/core/MergeFields.h"

#include "platform/core/DataControl.h"
#include "shared/core/Misc.h"

#include <QStringList>

namespace {
QString text(const DataControl &row, const QString &column)
{
    const QVariant value = row.Value(column);
    // A null column gives an empty string, so the slot stays blank.
    return value.isNull() ? QString() : value.toString();
}
} // namespace

const std::array<QString, 9> &MergeCodes()
{
    static const std::array<QString, 9> codes = {
        QString(),           QStringLiteral("#pn "), QStringLiteral("#pp"),  QStringLiteral("#pd "), QStringLiteral("#pg "),
        QStringLiteral("#ps "), QStringLiteral("#de "), QStringLiteral("#me "), QStringLiteral("#dj "),
    };
    return codes;
}

void FillMergeFields(MergeSlots &MergeValues, bool templateMode, const DataControl *patient, const QString &examDate,
                     const QString &physician, const QDate &today)
{
    // Slot 0 keeps its previous value here, and slots past 8 are cleared.
    if (templateMode) {
        for (int slot = 1; slot <= 8; ++slot)
            MergeValues[slot] = MergeCodes()[slot];
        for (int slot = 9; slot < int(MergeValues.size()); ++slot)
            MergeValues[slot].clear();
        return;
    }
    for (QString &value : MergeValues)
        value.clear();
    // Without a current row, slots 1 to 5 stay empty, but 6 to 8 are still filled.
    if (patient && patient->RecordCount() > 0 && patient->AbsolutePosition() >= 0) {
        const QStringList name = text(*patient, QStringLiteral("PatientNam")).split(QLatin1Char('^'));
        // For example, "DOE^JOHN" gives "DOE" in slot 1 and "JOHN" in slot 2. A missing part
        // yields an empty string.
        MergeValues[1] = name.value(0);
        MergeValues[2] = name.value(1);
        const QString sex = text(*patient, QStringLiteral("PatientSex")).toUpper();
        // Any other sex leaves slots 4 and 5 empty.
        if (sex == QLatin1String("F")) {
            MergeValues[5] = QStringLiteral("Féminin");
            MergeValues[4] = QStringLiteral("Md");
        } else if (sex == QLatin1String("M")) {
            MergeValues[5] = QStringLiteral("Masculin");
            MergeValues[4] = QStringLiteral("Mr");
        }
        // Eight digits, year first; another length is cut at the same positions.
        const QString birth = text(*patient, QStringLiteral("PatientBir"));
        if (!birth.isEmpty())
            MergeValues[3] = birth.right(2) + QLatin1Char('/') + birth.mid(4, 2) + QLatin1Char('/') + birth.left(4);
    }
    MergeValues[6] = examDate;
    MergeValues[7] = PersonNameText(physician);
    MergeValues[8] = today.toString(QStringLiteral("dd/MM/yyyy"));
}
