#include "platform/core/SettingsStore.h"

#include <QSettings>
#include <QStringList>

namespace SettingsStore {
namespace {
QSettings open(const QString &application)
{
    // One INI file per application under the user's configuration folder ($XDG_CONFIG_HOME).
    return QSettings(QSettings::IniFormat, QSettings::UserScope, application, application);
}
} // namespace

std::optional<QString> Read(const QString &application, const QString &section, const QString &key)
{
    QSettings s = open(application);
    s.beginGroup(section);
    if (!s.contains(key))
        return std::nullopt;
    const QVariant v = s.value(key);
    // A hand-edited value with unquoted commas comes back as a list: keep it as the text it was.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

void Write(const QString &application, const QString &section, const QString &key, const QString &value)
{
    QSettings s = open(application);
    s.beginGroup(section);
    s.setValue(key, value);
    s.endGroup();
    s.sync();
}

QString FilePath(const QString &application)
{
    return open(application).fileName();
}

} // namespace SettingsStore
