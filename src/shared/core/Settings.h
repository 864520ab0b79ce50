#pragma once
// The settings store under "VeltDICOM Viewer" and the in-memory copy of every setting.
#include <QString>

inline const QString kSettingsApplication = QStringLiteral("VeltDICOM Viewer");

QString ReadSetting(const QString &section, const QString &key, const QString &defaultValue);
void WriteSetting(const QString &section, const QString &key, const QString &value);

// Conversions of stored text: the leading number after blanks (0 when none), as the settings read it.
double LeadingNumber(const QString &text);
bool ToYesNo(const QString &text);        // true when the number is not 0
qint16 ToSmallInt(const QString &text);   // rounded half to even into 16 bits (saturating)

// The copies. Before LoadSettings they hold empty text, false and 0.
inline QString ConquestDbPath;
inline QString ConquestImageDir;
inline QString WatchedImageDir;
inline QString PrintHeader;
inline bool PrintInverse = false;
inline qint16 WindowPosition = 0;
inline qint16 WindowLeft = 0;
inline qint16 WindowTop = 0;
inline bool AlwaysOnTop = false;
inline bool PrintLabels = false;
inline QString ImagePrinterName;
inline QString LabelPrinterName;
inline QString ReportPrinterName;
inline qint16 LabelFormat = 0;
inline qint16 LabelCount = 0;
inline bool LabelAutoPrint = false;
inline QString NetPixExportPath;
inline QString PractitionerInitials;

// Start-up load: every setting but PositionLeft and PositionTop, with the start-up defaults.
void LoadSettings();
// Reload after the settings dialog wrote every key: all settings, with the reload defaults.
void ReloadSettings();
