#pragma once
// The settings store under "VeltDICOM Viewer" and the in-memory copy of every setting.
#include <QString>
#include <array>
#include <limits>
#include <variant>

inline const QString kSettingsApplication = QStringLiteral("VeltDICOM Viewer");

QString ReadSetting(const QString &section, const QString &key, const QString &defaultValue);
void WriteSetting(const QString &section, const QString &key, const QString &value);

// Conversions of stored text: the leading number after blanks (0 when none), as the settings read it.
double LeadingNumber(const QString &text);
bool ToYesNo(const QString &text);        // true when the number is not 0
qint16 ToSmallInt(const QString &text);   // rounded half to even into 16 bits (saturating)

// The in-memory copy of every setting, the one the program acts on. A new object holds empty text,
// false and 0, as before LoadSettings.
struct AppSettings {
    QString ConquestDbPath;
    QString ConquestImageDir;
    QString WatchedImageDir;
    QString PrintHeader;
    bool PrintInverse = false;
    qint16 WindowPosition = 0;
    qint16 WindowLeft = 0;
    qint16 WindowTop = 0;
    bool AlwaysOnTop = false;
    bool PrintLabels = false;
    QString ImagePrinterName;
    QString LabelPrinterName;
    QString ReportPrinterName;
    qint16 LabelFormat = 0;
    qint16 LabelCount = 0;
    bool LabelAutoPrint = false;
    QString NetPixExportPath;
    QString PractitionerInitials;
};

// The settings in effect: the object of the innermost SettingsOwner alive. Reaching them while no
// owner lives is a fault of the program and ends it.
AppSettings &Settings();

// Owns a settings object and keeps it in effect while it lives; the one before comes back after it.
// The program's main holds one for the whole run, a test one for each test function.
class SettingsOwner
{
public:
    SettingsOwner();
    ~SettingsOwner();
    SettingsOwner(const SettingsOwner &) = delete;
    SettingsOwner &operator=(const SettingsOwner &) = delete;

private:
    AppSettings m_settings;
    AppSettings *m_previous;
};

// One stored setting: where it lives in the store, what an absent key reads as, and the copy it feeds.
// The copy's type gives the conversion: text as stored, Yes/No (ToYesNo) or a number (ToSmallInt).
// Every reader (the loads, the settings dialog) takes the same default and the same conversion, so that
// what the dialog shows is what is in effect.
struct StoredSetting {
    const char *section;
    const char *key;
    std::variant<QString AppSettings::*, bool AppSettings::*, qint16 AppSettings::*> copy;
    const char *defaultValue = "";        // absent key, for every reader
    bool defaultIsStartupPrinter = false; // the default is DefaultPrinterName instead, for every reader
    bool readAtStartup = true;            // false: only the reload reads it
    qint16 least = std::numeric_limits<qint16>::min(); // a number outside least..most means the default
    qint16 most = std::numeric_limits<qint16>::max();

    QString Section() const { return QString::fromLatin1(section); }
    QString Key() const { return QString::fromLatin1(key); }
};

// The stored settings, named after their keys: the only spelling of each section and key.
namespace SettingKeys {
inline constexpr StoredSetting ConquestPath{.section = "Conquest", .key = "ConquestPath", .copy = &AppSettings::ConquestDbPath};
inline constexpr StoredSetting ConquestImagePath{.section = "Conquest", .key = "ConquestImagePath", .copy = &AppSettings::ConquestImageDir};
inline constexpr StoredSetting ImagePath{.section = "Image", .key = "ImagePath", .copy = &AppSettings::WatchedImageDir};
inline constexpr StoredSetting Entete{.section = "Print", .key = "Entete", .copy = &AppSettings::PrintHeader};
inline constexpr StoredSetting Inverse{.section = "Print", .key = "Inverse", .copy = &AppSettings::PrintInverse, .defaultValue = "0"};
inline constexpr StoredSetting Position{.section = "Windows", .key = "Position", .copy = &AppSettings::WindowPosition, .defaultValue = "0"};
inline constexpr StoredSetting PositionLeft{
    .section = "Windows", .key = "PositionLeft", .copy = &AppSettings::WindowLeft, .defaultValue = "0", .readAtStartup = false};
inline constexpr StoredSetting PositionTop{
    .section = "Windows", .key = "PositionTop", .copy = &AppSettings::WindowTop, .defaultValue = "0", .readAtStartup = false};
inline constexpr StoredSetting LetOnTop{.section = "Windows", .key = "LetOnTop", .copy = &AppSettings::AlwaysOnTop, .defaultValue = "1"};
inline constexpr StoredSetting IsEtiquette{.section = "Print", .key = "IsEtiquette", .copy = &AppSettings::PrintLabels, .defaultValue = "0"};
inline constexpr StoredSetting ImagePrinter{
    .section = "Print", .key = "ImagePrinter", .copy = &AppSettings::ImagePrinterName, .defaultIsStartupPrinter = true};
inline constexpr StoredSetting EtiquettePrinter{
    .section = "Print", .key = "EtiquettePrinter", .copy = &AppSettings::LabelPrinterName, .defaultIsStartupPrinter = true};
inline constexpr StoredSetting CR_Printer{
    .section = "Print", .key = "CR_Printer", .copy = &AppSettings::ReportPrinterName, .defaultIsStartupPrinter = true};
// The label type: 0 header, date, name; any other number date, name (the dialog's second option).
inline constexpr StoredSetting FormatEtiquette{.section = "Print", .key = "FormatEtiquette", .copy = &AppSettings::LabelFormat, .defaultValue = "1"};
// The label count is one of the dialog's entries "1" to "5".
inline constexpr StoredSetting NbEtiquette{
    .section = "Print", .key = "NbEtiquette", .copy = &AppSettings::LabelCount, .defaultValue = "1", .least = 1, .most = 5};
// Labels after a burn only when asked for: a station without a label printer is not told after every burn.
inline constexpr StoredSetting EtiquetteAutoPrint{
    .section = "Print", .key = "EtiquetteAutoPrint", .copy = &AppSettings::LabelAutoPrint, .defaultValue = "0"};
inline constexpr StoredSetting FujiCheminNetpix{.section = "WorkList", .key = "FujiCheminNetpix", .copy = &AppSettings::NetPixExportPath};
inline constexpr StoredSetting FujiPraticien{
    .section = "WorkList", .key = "FujiPraticien", .copy = &AppSettings::PractitionerInitials, .defaultValue = "VD"};
} // namespace SettingKeys

// Every stored setting, in the order the loads read them.
inline constexpr std::array<const StoredSetting *, 18> kStoredSettings = {
    &SettingKeys::ConquestPath,     &SettingKeys::ConquestImagePath, &SettingKeys::ImagePath,
    &SettingKeys::Entete,           &SettingKeys::Inverse,           &SettingKeys::Position,
    &SettingKeys::PositionLeft,     &SettingKeys::PositionTop,       &SettingKeys::LetOnTop,
    &SettingKeys::IsEtiquette,      &SettingKeys::ImagePrinter,      &SettingKeys::EtiquettePrinter,
    &SettingKeys::CR_Printer,       &SettingKeys::FormatEtiquette,   &SettingKeys::NbEtiquette,
    &SettingKeys::EtiquetteAutoPrint, &SettingKeys::FujiCheminNetpix, &SettingKeys::FujiPraticien,
};

// The default an absent key gives, the same for every reader.
QString SettingDefault(const StoredSetting &setting);
// The stored text of a setting, or its default when the key is absent.
QString ReadSetting(const StoredSetting &setting);
QString ReadSetting(const StoredSetting &setting, const QString &defaultValue);
// What a stored text means for a Yes/No or number setting: the copy's value, and what the dialog shows.
bool SettingYesNo(const QString &stored);
qint16 SettingNumber(const StoredSetting &setting, const QString &stored);
void WriteSetting(const StoredSetting &setting, const QString &value);

// Start-up load into the settings in effect: every setting but PositionLeft and PositionTop.
void LoadSettings();
// Reload into the settings in effect after the settings dialog wrote every key: all settings.
void ReloadSettings();
