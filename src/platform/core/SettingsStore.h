#pragma once
// The per-user settings store: text values addressed by application, section and key.
#include <QString>
#include <optional>

namespace SettingsStore {

// The stored text, or nothing when the key (or its section or application) is absent.
// A key stored with an empty value yields an empty text, not nothing.
std::optional<QString> Read(const QString &application, const QString &section, const QString &key);
void Write(const QString &application, const QString &section, const QString &key, const QString &value);

// The file that holds an application's settings (for tools and tests).
QString FilePath(const QString &application);

} // namespace SettingsStore
