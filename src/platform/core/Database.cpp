#include "platform/core/Database.h"

#include "platform/core/Paths.h"
#include "platform/core/TextCodec.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QVector>
#include <QThread>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <sqlite3.h>
#include <sys/stat.h>

namespace Database {
namespace {

const QString kConnectionPrefix = QStringLiteral("velt-db:");
const QString kCannotOpen = QStringLiteral("unable to open database file");

QString ConnectionName(const QString &path)
{
    const QString native = Paths::ToNative(path);
    return kConnectionPrefix + (native.isEmpty() ? QString() : QFileInfo(native).absoluteFilePath());
}

// Which file a connection was opened on: a file deleted and made again under the same name (a server
// rebuilding its database may do so) is another file, which the old handle would never see.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &other) const { return device == other.device && inode == other.inode; }
};

bool IdentityOf(const QString &nativePath, FileIdentity *identity)
{
    struct stat info {};
    if (::stat(QFile::encodeName(nativePath).constData(), &info) != 0)
        return false;
    *identity = {info.st_dev, info.st_ino};
    return true;
}

// The file each shared connection was opened on, by connection name (user-interface thread only).
QHash<QString, FileIdentity> &OpenedFiles()
{
    static QHash<QString, FileIdentity> files;
    return files;
}

// casefold(text): the text decoded as the server stored it and case-folded, as UTF-8.
// Lets a LIKE compare accented letters without regard to case ("É" matches "é").
void CaseFold(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const QByteArray folded = TextCodec::FromDatabase(QByteArray(text, bytes)).toCaseFolded().toUtf8();
    sqlite3_result_text(context, folded.constData(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// The text of a SQL function's argument as the server stored it; hostile rows are cut to their first
// maxBytes bytes (at a character boundary), which is plenty for any name a search or a sort compares.
QString ArgumentText(sqlite3_value *value, int maxBytes)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    int bytes = sqlite3_value_bytes(value);
    if (bytes > maxBytes) {
        bytes = maxBytes;
        // Back up over UTF-8 continuation bytes so that a valid name stays valid UTF-8.
        for (int i = 0; i < 3 && bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80; ++i)
            --bytes;
    }
    return TextCodec::FromDatabase(QByteArray(text, bytes));
}

constexpr int kCompareBytes = 4096;

// namekey(text): NameKey() of the text, as UTF-8.
void NameKeyFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray key = NameKey(ArgumentText(argv[0], kCompareBytes)).toUtf8();
    sqlite3_result_text(context, key.constData(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// The FRENCH collation: CompareNames() of the two texts as the server stored them.
int FrenchCollation(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    const auto cut = [](const void *data, int length) {
        return TextCodec::FromDatabase(QByteArray(static_cast<const char *>(data), qMin(length, kCompareBytes)));
    };
    return CompareNames(cut(a, lengthA), cut(b, lengthB));
}

// Waits for a lock held by another connection, up to the timeout given as the handler's argument,
// polling often so that the lock is taken soon after it is released.
int BusyHandler(void *argument, int attempt)
{
    const auto timeoutMs = static_cast<int>(reinterpret_cast<std::intptr_t>(argument));
    // One wait at a time per thread: SQLite calls the handler from the waiting statement only.
    thread_local QElapsedTimer waiting;
    thread_local bool told = false;
    if (attempt == 0) {
        waiting.start();
        told = false;
    }
    const qint64 waited = waiting.elapsed();
    if (waited >= timeoutMs)
        return 0;
    if (!told && waited >= kLongWaitMs && timeoutMs > kLongWaitMs && OnLongWait && QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        told = true;
        OnLongWait();
    }
    QThread::msleep(static_cast<unsigned long>(qMin<qint64>(attempt < 4 ? 1 : 5, timeoutMs - waited)));
    return 1;
}

} // namespace

void SetBusyTimeout(sqlite3 *handle, int milliseconds)
{
    sqlite3_busy_handler(handle, &BusyHandler, reinterpret_cast<void *>(static_cast<std::intptr_t>(milliseconds)));
}

namespace {

// Reads the schema: fails on a file that is not an SQLite database (or cannot be read).
bool CheckReadable(sqlite3 *handle, QString *error)
{
    return Execute(handle, QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, error);
}

} // namespace

sqlite3 *Handle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(v.constData());
    return nullptr;
}

QSqlDatabase OpenConnection(const QString &connectionName, const QString &path, QString *error)
{
    const QString native = Paths::ToNative(path);
    // An empty name or ":memory:" would give a fresh private database instead of the server's.
    if (native.isEmpty() || native.startsWith(QLatin1Char(':'))) {
        if (error)
            *error = kCannotOpen;
        return {};
    }
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);

    bool ok = false;
    QString text;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        // A URI with mode=rw opens read and write and never creates a missing file.
        const QString uri = QUrl::fromLocalFile(QFileInfo(native).absoluteFilePath()).toString(QUrl::FullyEncoded)
                            + QStringLiteral("?mode=rw");
        db.setDatabaseName(uri);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (!db.open()) {
            text = db.lastError().databaseText();
            if (text.isEmpty())
                text = db.lastError().text();
        } else if (sqlite3 *handle = Handle(db)) {
            SetBusyTimeout(handle, kBusyTimeoutMs);
            sqlite3_create_function_v2(handle, "casefold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                       &CaseFold, nullptr, nullptr, nullptr);
            sqlite3_create_function_v2(handle, "namekey", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                       &NameKeyFunction, nullptr, nullptr, nullptr);
            sqlite3_create_collation_v2(handle, "FRENCH", SQLITE_UTF8, nullptr, &FrenchCollation, nullptr);
            ok = CheckReadable(handle, &text);
        } else {
            text = kCannotOpen;
        }
        if (ok)
            return db;
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    if (error)
        *error = text.isEmpty() ? kCannotOpen : text;
    return {};
}

QSqlDatabase Connection(const QString &path, QString *error)
{
    const QString name = ConnectionName(path);
    const QString native = Paths::ToNative(path);
    FileIdentity now;
    const bool exists = !native.isEmpty() && IdentityOf(native, &now);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // A file removed since, or replaced by another under the same name, is not served from a
        // stale handle.
        if (db.isOpen() && exists && OpenedFiles().value(name) == now)
            return db;
    }
    QSqlDatabase db = OpenConnection(name, path, error);
    // The identity taken before the open: a file replaced meanwhile is opened again at the next call.
    if (db.isOpen() && exists)
        OpenedFiles().insert(name, now);
    else
        OpenedFiles().remove(name);
    return db;
}

void Close(const QString &path)
{
    const QString name = ConnectionName(path);
    OpenedFiles().remove(name);
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool Execute(const QString &path, const QString &sql, const QVariantList &values, QString *error, int *rowsChanged)
{
    QString openError;
    const QSqlDatabase db = Connection(path, &openError);
    sqlite3 *handle = Handle(db);
    if (!handle) {
        if (error)
            *error = openError;
        return false;
    }
    return Execute(handle, sql, values, error, rowsChanged);
}

bool Execute(sqlite3 *handle, const QString &sql, const QVariantList &values, QString *error, int *rowsChanged)
{
    if (!handle) {
        if (error)
            *error = kCannotOpen;
        return false;
    }
    Statement statement(handle, sql);
    statement.bind(values);
    int rc = SQLITE_ROW;
    while ((rc = statement.step()) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        if (error)
            *error = statement.error();
        return false;
    }
    if (rowsChanged)
        *rowsChanged = sqlite3_changes(handle);
    return true;
}

Statement::Statement(sqlite3 *handle, const QString &sql)
    : m_handle(handle)
{
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    m_rc = sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &m_statement, &tail);
    if (m_rc == SQLITE_OK && !m_statement) {
        m_rc = SQLITE_ERROR;
        m_error = QStringLiteral("empty query");
    } else if (m_rc == SQLITE_OK && tail && !QByteArray(tail).trimmed().replace(';', QByteArray()).trimmed().isEmpty()) {
        m_rc = SQLITE_ERROR;
        m_error = QStringLiteral("one statement at a time");
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

bool Statement::bind(const QVariantList &values)
{
    for (int i = 0; ok() && i < values.size(); ++i)
        m_rc = Bind(m_statement, i + 1, values.at(i));
    return ok();
}

int Statement::step()
{
    if (!ok())
        return m_rc;
    const int rc = sqlite3_step(m_statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        m_rc = rc;
    return rc;
}

void Statement::reset()
{
    if (!m_statement)
        return;
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    if (m_error.isEmpty())
        m_rc = SQLITE_OK;
}

QString Statement::error() const
{
    return m_error.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : m_error;
}

QVariant Statement::value(int column) const
{
    return ColumnValue(m_statement, column);
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

ShortBusyTimeout::ShortBusyTimeout(const QString &path, int milliseconds)
    : m_path(path)
{
    if (sqlite3 *handle = Handle(Connection(path)))
        SetBusyTimeout(handle, milliseconds);
}

ShortBusyTimeout::~ShortBusyTimeout()
{
    // The connection may have been closed or opened again meanwhile: only an open one is set back.
    const QString name = ConnectionName(m_path);
    if (!QSqlDatabase::contains(name))
        return;
    if (sqlite3 *handle = Handle(QSqlDatabase::database(name, false)))
        SetBusyTimeout(handle, kBusyTimeoutMs);
}

ServerPaceCommits::ServerPaceCommits(sqlite3 *handle)
    : m_handle(handle)
{
    if (!m_handle)
        return;
    {
        Statement read(m_handle, QStringLiteral("PRAGMA synchronous"));
        if (read.step() == SQLITE_ROW)
            m_previous = int(read.integer(0));
    }
    if (m_previous >= 0)
        Execute(m_handle, QStringLiteral("PRAGMA synchronous=OFF"));
}

ServerPaceCommits::~ServerPaceCommits()
{
    if (m_handle && m_previous >= 0)
        Execute(m_handle, QStringLiteral("PRAGMA synchronous=%1").arg(m_previous));
}

void GiveWay(qint64 heldMs)
{
    QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(heldMs, 3, 100)));
}

bool IsBusyError(const QString &engineText)
{
    return engineText.startsWith(QLatin1String("database is locked"))
           || engineText.startsWith(QLatin1String("database table is locked"));
}

QString NameKey(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar ch : decomposed) {
        switch (ch.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            continue;
        default:
            break;
        }
        switch (ch.unicode()) {
        case 0x0141: case 0x0142: out.append(QLatin1Char('l')); break;  // Ł ł
        case 0x00D8: case 0x00F8: out.append(QLatin1Char('o')); break;  // Ø ø
        case 0x0110: case 0x0111: out.append(QLatin1Char('d')); break;  // Đ đ
        case 0x00C6: case 0x00E6: out.append(QLatin1String("ae")); break; // Æ æ
        case 0x0152: case 0x0153: out.append(QLatin1String("oe")); break; // Œ œ
        case 0x00DF: out.append(QLatin1String("ss")); break;              // ß
        default: out.append(ch); break;
        }
    }
    return out.toCaseFolded();
}

namespace {

// The NameKey() of every character of the Basic Multilingual Plane, grouped by the key's first
// character; the characters whose key is empty (combining marks) apart. Built once, at the first search.
struct FirstCharacterKeys {
    QHash<QChar, QVector<QPair<char32_t, QString>>> byFirst;
    QVector<char32_t> vanishing;
};

const FirstCharacterKeys &KeysOfCharacters()
{
    static const FirstCharacterKeys keys = [] {
        FirstCharacterKeys k;
        for (char32_t c = 1; c <= 0xFFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const QString key = NameKey(QString(QChar(char16_t(c))));
            if (key.isEmpty())
                k.vanishing.append(c);
            else
                k.byFirst[key.at(0)].append({c, key});
        }
        return k;
    }();
    return keys;
}

// A text may begin with a character of key characterKey and still have a key beginning with key.
bool MayBegin(const QString &characterKey, const QString &key)
{
    return key.startsWith(characterKey) || characterKey.startsWith(key);
}

QByteArray Utf8Of(char32_t c)
{
    return QString::fromUcs4(&c, 1).toUtf8();
}

} // namespace

QList<TextRange> NameKeyPrefixRanges(const QString &key)
{
    QList<TextRange> ranges;
    if (key.isEmpty())
        return ranges;
    const FirstCharacterKeys &keys = KeysOfCharacters();
    QVector<char32_t> characters = keys.vanishing;
    for (const auto &[c, characterKey] : keys.byFirst.value(key.at(0))) {
        if (MayBegin(characterKey, key))
            characters.append(c);
    }
    std::sort(characters.begin(), characters.end());
    // Runs of consecutive characters become one range; the surrogates' place is empty in UTF-8 text.
    for (qsizetype i = 0; i < characters.size();) {
        qsizetype j = i;
        while (j + 1 < characters.size() && (characters.at(j + 1) == characters.at(j) + 1
                                              || (characters.at(j) == 0xD7FF && characters.at(j + 1) == 0xE000)))
            ++j;
        char32_t after = characters.at(j) + 1;
        if (after >= 0xD800 && after <= 0xDFFF)
            after = 0xE000;
        ranges.append({Utf8Of(characters.at(i)), Utf8Of(after)});
        i = j + 1;
    }
    // Characters beyond the Basic Multilingual Plane: taken whole.
    ranges.append({Utf8Of(0x10000), QByteArray("\xF5")});
    // A text that is no UTF-8 is read as Windows-1252: the bytes whose character may begin the key.
    for (int b = 0x80; b <= 0xFF; ++b) {
        const QString character = TextCodec::FromDatabase(QByteArray(1, char(b)));
        if (MayBegin(NameKey(character), key))
            ranges.append({QByteArray(1, char(b)), b < 0xFF ? QByteArray(1, char(b + 1)) : QByteArray(16, '\xFF')});
    }
    return ranges;
}

int CompareNames(const QString &a, const QString &b)
{
    // Connections belong to one thread, but a collator is cheap enough to keep one per thread.
    thread_local const QCollator collator = [] {
        QCollator c{QLocale(QLocale::French, QLocale::France)};
        c.setCaseSensitivity(Qt::CaseSensitive); // case decides only between otherwise equal names
        return c;
    }();
    const int order = collator.compare(a, b);
    if (order != 0)
        return order < 0 ? -1 : 1;
    // Names the collator finds equal still get one fixed order.
    const int raw = a.compare(b);
    return raw < 0 ? -1 : (raw > 0 ? 1 : 0);
}

QString EscapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (ch == kLikeEscape || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            out.append(QChar(kLikeEscape));
        out.append(ch);
    }
    return out;
}

NumberKind NumberKindOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return NumberKind::YesNo;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return NumberKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberKind::Real;
    default:
        return NumberKind::None;
    }
}

int Bind(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(statement, index);
    switch (NumberKindOf(value)) {
    case NumberKind::YesNo:
        return sqlite3_bind_int64(statement, index, value.toBool() ? -1 : 0);
    case NumberKind::Integer:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case NumberKind::Real:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case NumberKind::None:
        break;
    }
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_text(statement, index, bytes.constData(), static_cast<int>(bytes.size()),
                                 SQLITE_TRANSIENT);
    }
    case QMetaType::QDate: {
        const QByteArray iso = value.toDate().toString(Qt::ISODate).toUtf8();
        return sqlite3_bind_text(statement, index, iso.constData(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime: {
        const QByteArray iso = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        return sqlite3_bind_text(statement, index, iso.constData(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        return sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    }
}

QVariant ColumnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        const int bytes = sqlite3_column_bytes(statement, column);
        return QVariant(TextCodec::FromDatabase(QByteArray(text, bytes)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        const int bytes = sqlite3_column_bytes(statement, column);
        return QVariant(QByteArray(data, bytes));
    }
    default:
        return QVariant();
    }
}

} // namespace Database
