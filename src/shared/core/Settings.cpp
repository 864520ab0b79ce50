#include "shared/core/Settings.h"
#include "shared/core/Globals.h"
#include "platform/core/SettingsStore.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

QString ReadSetting(const QString &section, const QString &key, const QString &defaultValue)
{
    return SettingsStore::Read(kSettingsApplication, section, key).value_or(defaultValue);
}

void WriteSetting(const QString &section, const QString &key, const QString &value)
{
    SettingsStore::Write(kSettingsApplication, section, key, value);
}

double LeadingNumber(const QString &text)
{
    // Leading blanks, an optional sign, digits with an optional decimal point and exponent.
    static const QRegularExpression number(
        QStringLiteral("^[ \\t]*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const auto m = number.match(text);
    if (!m.hasMatch())
        return 0.0;
    bool ok = false;
    const double v = m.captured(1).toDouble(&ok);
    return ok ? v : 0.0;
}

bool ToYesNo(const QString &text)
{
    return LeadingNumber(text) != 0.0;
}

qint16 ToSmallInt(const QString &text)
{
    const double v = std::nearbyint(LeadingNumber(text)); // default rounding mode: half to even
    if (v > std::numeric_limits<qint16>::max())
        return std::numeric_limits<qint16>::max();
    if (v < std::numeric_limits<qint16>::min())
        return std::numeric_limits<qint16>::min();
    return static_cast<qint16>(v);
}

namespace {
void loadCommon(bool reload)
{
    ConquestDbPath = ReadSetting(QStringLiteral("Conquest"), QStringLiteral("ConquestPath"), QString());
    ConquestImageDir = ReadSetting(QStringLiteral("Conquest"), QStringLiteral("ConquestImagePath"), QString());
    WatchedImageDir = ReadSetting(QStringLiteral("Image"), QStringLiteral("ImagePath"), QString());
    PrintHeader = ReadSetting(QStringLiteral("Print"), QStringLiteral("Entete"), QString());
    PrintInverse = ToYesNo(ReadSetting(QStringLiteral("Print"), QStringLiteral("Inverse"), QStringLiteral("0")));
    WindowPosition = ToSmallInt(ReadSetting(QStringLiteral("Windows"), QStringLiteral("Position"), QStringLiteral("0")));
    if (reload) {
        WindowLeft = ToSmallInt(ReadSetting(QStringLiteral("Windows"), QStringLiteral("PositionLeft"), QStringLiteral("0")));
        WindowTop = ToSmallInt(ReadSetting(QStringLiteral("Windows"), QStringLiteral("PositionTop"), QStringLiteral("0")));
    }
    AlwaysOnTop = ToYesNo(ReadSetting(QStringLiteral("Windows"), QStringLiteral("LetOnTop"), QStringLiteral("1")));
    PrintLabels = ToYesNo(ReadSetting(QStringLiteral("Print"), QStringLiteral("IsEtiquette"), QStringLiteral("0")));
    ImagePrinterName = ReadSetting(QStringLiteral("Print"), QStringLiteral("ImagePrinter"), DefaultPrinterName);
    LabelPrinterName = ReadSetting(QStringLiteral("Print"), QStringLiteral("EtiquettePrinter"), DefaultPrinterName);
    ReportPrinterName = ReadSetting(QStringLiteral("Print"), QStringLiteral("CR_Printer"), DefaultPrinterName);
    LabelFormat = ToSmallInt(ReadSetting(QStringLiteral("Print"), QStringLiteral("FormatEtiquette"),
                                         reload ? QStringLiteral("0") : QStringLiteral("1")));
    LabelCount = ToSmallInt(ReadSetting(QStringLiteral("Print"), QStringLiteral("NbEtiquette"), QStringLiteral("1")));
    LabelAutoPrint = ToYesNo(ReadSetting(QStringLiteral("Print"), QStringLiteral("EtiquetteAutoPrint"), QStringLiteral("1")));
    NetPixExportPath = ReadSetting(QStringLiteral("WorkList"), QStringLiteral("FujiCheminNetpix"), QString());
    PractitionerInitials = ReadSetting(QStringLiteral("WorkList"), QStringLiteral("FujiPraticien"), QStringLiteral("VD"));
}
} // namespace

void LoadSettings()
{
    loadCommon(false);
}

void ReloadSettings()
{
    loadCommon(true);
}
