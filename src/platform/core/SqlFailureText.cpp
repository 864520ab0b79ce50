/*
 * Turns an engine's failure text into French. The text is searched, ignoring case, for each phrase
 * in a fixed table of SQLite and data-control reasons, then for the "no such column" reason with
 * its column name. Any other text comes back unchanged.
 */
#include "platform/core/SqlFailureText.h"

#include <array>
#include <utility>

namespace SqlFailureText {

QString InFrench(const QString &engineText)
{
    // SQLite's messages (sqlite3_errstr), as Qt passes them on, sometimes after its own words.
    static const std::array<std::pair<const char *, const char *>, 12> known = {{
        {"unable to open database file",
         "Le fichier de la base de données est introuvable ou ne peut pas être ouvert."},
        {"database is locked", "La base de données est verrouillée par un autre programme."},
        {"database table is locked", "La base de données est verrouillée par un autre programme."},
        {"file is not a database", "Ce fichier n'est pas une base de données."},
        {"file is encrypted or is not a database", "Ce fichier n'est pas une base de données."},
        {"database disk image is malformed", "La base de données est endommagée."},
        {"attempt to write a readonly database", "La base de données est en lecture seule."},
        {"disk I/O error", "Erreur de lecture ou d'écriture sur le disque."},
        {"database or disk is full", "Le disque est plein."},
        {kNoCurrentRow, "Aucun enregistrement de la base de données n'est sélectionné."},
        {kRowsNotUpdatable, "Ces enregistrements de la base de données ne peuvent pas être modifiés."},
        {kRowGone, "L'enregistrement n'existe plus dans la base de données : un autre programme l'a supprimé."},
    }};
    // The table is searched in order and the first phrase found anywhere in the text wins, so
    // words Qt puts before the engine's message do not stop the match.
    for (const auto &[english, french] : known) {
        if (engineText.contains(QLatin1String(english), Qt::CaseInsensitive))
            return QString::fromUtf8(french);
    }
    if (const qsizetype at = engineText.indexOf(QLatin1String(kNoSuchColumn), 0, Qt::CaseInsensitive); at >= 0) {
        // sizeof counts the terminating zero, hence the minus one: for "no such column: name"
        // found at 0, mid starts at 16 and yields "name".
        const QString column = engineText.mid(at + qsizetype(sizeof kNoSuchColumn) - 1).trimmed();
        return QStringLiteral("La colonne \"%1\" manque dans la base de données.").arg(column);
    }
    return engineText;
}

} // namespace SqlFailureText
