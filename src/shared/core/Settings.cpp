/*
 * Reads and writes settings through SettingsStore under kSettingsApplication, turns stored text
 * into Yes/No and 16-bit numbers, and keeps the pointer to the settings in effect, which
 * SettingsOwner objects install and restore. The StoredSetting overloads pass to the section/key
 * ones with the default from SettingDefault, so every reader gets the same default. loadCommon
 * walks kStoredSettings and chooses the conversion from the type of the member pointer. Loading
 * needs a live SettingsOwner, or Settings() ends the program.
 */
#include "shared/core/Settings.h"
#include "shared/core/StartupConstants.h"
#include "platform/core/SettingsStore.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <utility>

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
    // "2.5" gives 2 and "3.5" gives 4; the checks are made on the double before the cast, so
    // "40000" gives 32767 and never goes through an out-of-range conversion.
    const double v = std::nearbyint(LeadingNumber(text)); // default rounding mode: half to even
    if (v > std::numeric_limits<qint16>::max())
        return std::numeric_limits<qint16>::max();
    if (v < std::numeric_limits<qint16>::min())
        return std::numeric_limits<qint16>::min();
    return static_cast<qint16>(v);
}

QString SettingDefault(const StoredSetting &setting)
{
    // Printer defaults come from Startup(), so they are empty until SetStartup has set
    // DefaultPrinterName.
    if (setting.defaultIsStartupPrinter)
        return Startup().DefaultPrinterName;
    return QString::fromLatin1(setting.defaultValue);
}

QString ReadSetting(const StoredSetting &setting)
{
    return ReadSetting(setting, SettingDefault(setting));
}

bool SettingYesNo(const QString &stored)
{
    return ToYesNo(stored);
}

qint16 SettingNumber(const StoredSetting &setting, const QString &stored)
{
    const qint16 n = ToSmallInt(stored);
    // A number outside least..most falls back to the default: for NbEtiquette, "0" or "9" gives
    // ToSmallInt("1") = 1.
    if (n < setting.least || n > setting.most)
        return ToSmallInt(SettingDefault(setting));
    return n;
}

QString ReadSetting(const StoredSetting &setting, const QString &defaultValue)
{
    return ReadSetting(setting.Section(), setting.Key(), defaultValue);
}

void WriteSetting(const StoredSetting &setting, const QString &value)
{
    WriteSetting(setting.Section(), setting.Key(), value);
}

namespace {
AppSettings *g_inEffect = nullptr;
} // namespace

AppSettings &Settings()
{
    if (!g_inEffect)
        qFatal("The settings are reached while no settings object is in effect.");
    return *g_inEffect;
}

// std::exchange saves the previous pointer and installs this object's settings in one step; the
// destructor puts it back, so owners must end in the reverse order of their creation.
SettingsOwner::SettingsOwner() : m_previous(std::exchange(g_inEffect, &m_settings)) {}

SettingsOwner::~SettingsOwner()
{
    g_inEffect = m_previous;
}

namespace {
// Joins several lambdas into one callable so that std::visit finds the lambda matching each
// alternative of the variant.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Clang before 17 does not deduce an aggregate's arguments by itself.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

void loadCommon(AppSettings &settings, bool startup)
{
    for (const StoredSetting *setting : kStoredSettings) {
        // At start-up, settings marked readAtStartup = false (PositionLeft and PositionTop) keep
        // their current values.
        if (startup && !setting->readAtStartup)
            continue;
        const QString text = ReadSetting(*setting);
        // The member pointer writes into the object that was passed in, which is the one returned
        // by Settings().
        std::visit(Overloaded{[&](QString AppSettings::*copy) { settings.*copy = text; },
                              [&](bool AppSettings::*copy) { settings.*copy = SettingYesNo(text); },
                              [&](qint16 AppSettings::*copy) { settings.*copy = SettingNumber(*setting, text); }},
                   setting->copy);
    }
}
} // namespace

void LoadSettings()
{
    loadCommon(Settings(), true);
}

void ReloadSettings()
{
    loadCommon(Settings(), false);
}
