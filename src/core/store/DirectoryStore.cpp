/*
 * Keeps a directory of communities, blocks and indoor phones (table Tusers, where type 0, 1 and 2
 * mark the three kinds), the cards owned by its nodes (Tcard) and each block's door station with
 * its last check (Tstation), in an SQLite file reached through a named Qt SQL connection of its
 * own. The tree is held in the Ids alone: every row whose Id begins with a node's Id lies below
 * it, so subtree reads, moves and deletes are LIKE queries built by startsWith and always followed
 * by LikeEscape. open() must succeed before anything else; it checks or creates the schema and
 * then migrates it. Every statement goes through run(), which prepares, binds positional values
 * and executes forward-only. Work that must be whole goes through inTransaction(), whose
 * savepoints are numbered by nesting depth.
 */
#include "core/store/DirectoryStore.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace {

// Text columns ignore case in comparisons and ordering; STRICT makes an integer column refuse
// a text that is not a number instead of storing it.
const QStringList SchemaStatements = {
    QStringLiteral("CREATE TABLE Tusers ("
                   "Id TEXT COLLATE NOCASE PRIMARY KEY, "
                   "EquipNum TEXT COLLATE NOCASE, "
                   "type INTEGER, "
                   "cn_name TEXT COLLATE NOCASE, "
                   "Username TEXT COLLATE NOCASE, "
                   "MacNO INTEGER, "
                   "MacPort INTEGER, "
                   "pwd TEXT COLLATE NOCASE, "
                   "ring INTEGER, "
                   "upfloor INTEGER, "
                   "downfloor INTEGER DEFAULT 0"
                   ") STRICT"),
    QStringLiteral("CREATE TABLE Tcard ("
                   "cardnumber TEXT COLLATE NOCASE UNIQUE, "
                   "owner TEXT COLLATE NOCASE, "
                   "lift TEXT COLLATE NOCASE"
                   ") STRICT"),
    // The card manager lists the cards of one phone or of a subtree.
    QStringLiteral("CREATE INDEX TcardOwner ON Tcard(owner)"),
};

// Schema 2: the door station of each block. A file of schema 1 is given it when opened.
const QString StationTable = QStringLiteral("CREATE TABLE IF NOT EXISTS Tstation ("
                                            "blockId TEXT COLLATE NOCASE PRIMARY KEY, "
                                            "station TEXT NOT NULL, "
                                            "gate TEXT NOT NULL, "
                                            "checkedAt TEXT, "
                                            "outcome TEXT, "
                                            "differences TEXT"
                                            ") STRICT");

// The columns each table must have; checkSchema wants at least these in Tusers and Tcard, and
// checkOwnSchema wants no others, so they have to match the CREATE statements above.
const QStringList TusersColumns = {
    QStringLiteral("Id"),      QStringLiteral("EquipNum"), QStringLiteral("type"),
    QStringLiteral("cn_name"), QStringLiteral("Username"), QStringLiteral("MacNO"),
    QStringLiteral("MacPort"), QStringLiteral("pwd"),      QStringLiteral("ring"),
    QStringLiteral("upfloor"), QStringLiteral("downfloor")};
const QStringList TcardColumns = {QStringLiteral("cardnumber"), QStringLiteral("owner"),
                                  QStringLiteral("lift")};
// Tstation is not checked when a file is opened, since migrate() creates it when it is missing;
// only checkOwnSchema compares its columns.
const QStringList TstationColumns = {QStringLiteral("blockId"), QStringLiteral("station"),
                                     QStringLiteral("gate"),    QStringLiteral("checkedAt"),
                                     QStringLiteral("outcome"), QStringLiteral("differences")};
// The column order matches the indexes that stationFrom reads.
const QString SelectStation =
    QStringLiteral("SELECT blockId, station, gate, checkedAt, outcome, differences FROM Tstation ");

// What the schema statements make, as the file's schema table lists it. A file made by an
// older version may lack some of them; it may hold nothing else.
struct SchemaObject
{
    // As sqlite_master spells it, in lower case: "table" or "index"; isOwnObject compares it
    // exactly.
    QLatin1StringView type;
    QLatin1StringView name;
    // The table the object belongs to, the tbl_name column; for a table it is the table's own
    // name.
    QLatin1StringView table;
    // Null for an index, and checkOwnSchema then skips the object's column check.
    const QStringList *columns = nullptr;
};
// Tstation belongs here because migrate() adds it to every file it opens, so a migrated file holds
// all four objects.
const SchemaObject OwnObjects[] = {
    {QLatin1StringView("table"), QLatin1StringView("Tusers"), QLatin1StringView("Tusers"),
     &TusersColumns},
    {QLatin1StringView("table"), QLatin1StringView("Tcard"), QLatin1StringView("Tcard"),
     &TcardColumns},
    {QLatin1StringView("index"), QLatin1StringView("TcardOwner"), QLatin1StringView("Tcard")},
    {QLatin1StringView("table"), QLatin1StringView("Tstation"), QLatin1StringView("Tstation"),
     &TstationColumns},
};

// What SQLite makes by itself: the sequence of AUTOINCREMENT, the statistics of ANALYZE and
// the indexes behind UNIQUE and PRIMARY KEY (which have no statement of their own).
bool madeBySqlite(const QString &type, const QString &name, const QString &table,
                  const QVariant &sql)
{
    // Tables named sqlite_sequence or sqlite_stat1 to sqlite_stat4, in any case, are the engine's;
    // any other table is not.
    if (type == QLatin1StringView("table"))
        return name.compare(QLatin1StringView("sqlite_sequence"), Qt::CaseInsensitive) == 0 ||
               QRegularExpression(QStringLiteral("^sqlite_stat[1-4]$"),
                                  QRegularExpression::CaseInsensitiveOption)
                   .match(name)
                   .hasMatch();
    // Only an index with no SQL text and an sqlite_autoindex_ name can be one the engine made for
    // a UNIQUE or PRIMARY KEY constraint.
    if (type != QLatin1StringView("index") || !sql.isNull() ||
        !name.startsWith(QLatin1StringView("sqlite_autoindex_"), Qt::CaseInsensitive))
        return false;
    // Such an index is accepted only on one of the directory's own tables; the same kind of index
    // on a foreign table is still refused.
    for (const SchemaObject &own : OwnObjects) {
        if (own.type == QLatin1StringView("table") &&
            table.compare(own.name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Name and table are compared without case, as SQLite compares identifiers, so "TUSERS" still
// counts as Tusers.
bool isOwnObject(const QString &type, const QString &name, const QString &table)
{
    for (const SchemaObject &own : OwnObjects) {
        if (type == own.type && name.compare(own.name, Qt::CaseInsensitive) == 0 &&
            table.compare(own.table, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The one wording of what a directory does not hold: "trigger t1", "column Tusers.note".
Error foreignObject(const QString &what, const QString &name)
{
    return Error{QStringLiteral("it holds %1 %2, which a directory does not hold").arg(what, name)};
}

// Named columns rather than *, so that a file whose table lists them in another order reads
// the same.
const QString SelectNode = QStringLiteral("SELECT Id, EquipNum, type, cn_name, Username, MacNO, "
                                          "MacPort, pwd, ring, upfloor, downfloor FROM Tusers ");
// The column order matches what cardFrom reads: number, owner, lift.
const QString SelectCard = QStringLiteral("SELECT cardnumber, owner, lift FROM Tcard ");

// QSqlDatabase keeps connections by name, so two stores sharing a name would take over each
// other's connection; the atomic counter gives each store its own name even when stores are made
// on different threads.
QAtomicInteger<quint64> connectionCounter;

// The driver's text names the engine's own complaint; when the driver gives none, the whole Qt
// text is used so the message is never blank.
QString engineMessage(const QSqlError &error)
{
    const QString text = error.databaseText();
    return text.isEmpty() ? error.text() : text;
}

Error notOpen()
{
    return Error{QStringLiteral("The directory database is not open.")};
}

// A LIKE pattern for every text that begins with prefix; wildcards in prefix match only
// themselves.
QString startsWith(const QString &prefix)
{
    // Example: the prefix "A_1" gives "A\_1%", which matches "A_12" but not "AB12"; the backslash
    // is the one LikeEscape declares.
    QString pattern;
    pattern.reserve(prefix.size() + 1);
    for (QChar c : prefix) {
        if (c == u'\\' || c == u'%' || c == u'_')
            pattern += u'\\';
        pattern += c;
    }
    return pattern + u'%';
}
// Appended right after every LIKE whose pattern comes from startsWith; without it the backslashes
// would match literally and an unescaped "_" would match any character.
const QString LikeEscape = QStringLiteral(" ESCAPE '\\'");

// Whether text begins with prefix as LIKE and the NOCASE collation see it: ASCII letters
// without regard to case, every other character exactly.
bool beginsWith(const QString &text, const QString &prefix)
{
    // Mirrors in C++ the test the LIKE queries make, so readTree places rows exactly as the prefix
    // queries would; a text shorter than the prefix can never begin with it.
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        char16_t a = text[i].unicode();
        char16_t b = prefix[i].unicode();
        // Only a to z are raised by 32 to A to Z; "é" and "É" stay different, as they do under
        // NOCASE.
        if (a >= u'a' && a <= u'z')
            a -= 32;
        if (b >= u'a' && b <= u'z')
            b -= 32;
        if (a != b)
            return false;
    }
    return true;
}

// A column value as the text the store returns for it: numbers in decimal, null as empty.
QString text(const QSqlQuery &query, int column)
{
    return query.value(column).toString();
}

// Column indexes follow the order of SelectNode.
NodeRow nodeFrom(const QSqlQuery &query)
{
    NodeRow row;
    row.Id = text(query, 0);
    row.EquipNum = text(query, 1);
    const QVariant type = query.value(2);
    // A missing type becomes -1, so it cannot be taken for the stored value 0 and, in readTree,
    // matches none of the three kinds.
    row.type = type.isNull() ? -1 : type.toInt();
    row.cn_name = text(query, 3);
    row.Username = text(query, 4);
    row.MacNO = text(query, 5);
    row.MacPort = text(query, 6);
    row.pwd = text(query, 7);
    row.ring = text(query, 8);
    row.upfloor = text(query, 9);
    row.downfloor = text(query, 10);
    return row;
}

CardRow cardFrom(const QSqlQuery &query)
{
    return {text(query, 0), text(query, 1), text(query, 2)};
}

DoorStationRow stationFrom(const QSqlQuery &query)
{
    return {text(query, 0), text(query, 1), text(query, 2),
            text(query, 3), text(query, 4), text(query, 5)};
}

// Numeric columns are bound as the text given; a null text binds SQL NULL.
QVariant bindText(const QString &text)
{
    // A null text binds NULL, while a non-null text is bound as it is and must be a number,
    // because the STRICT integer columns refuse any other text.
    return text.isNull() ? QVariant() : QVariant(text);
}

} // namespace

// Pre-increment: the first store is named "DirectoryStore-1", and no two stores in the process
// share a name.
DirectoryStore::DirectoryStore()
    : m_connectionName(QStringLiteral("DirectoryStore-%1").arg(++connectionCounter))
{}

DirectoryStore::~DirectoryStore()
{
    // Closing here also takes the connection name out of Qt's registry.
    close();
}

bool DirectoryStore::isOpen() const
{
    // After close() the handle is reset to an invalid one, so isValid alone tells whether a
    // connection exists.
    return m_db.isValid() && m_db.isOpen();
}

void DirectoryStore::close()
{
    // Closing twice, or before any open(), does nothing.
    if (!m_db.isValid())
        return;
    m_db.close();
    // The handle is dropped before removeDatabase, because Qt warns when a connection is removed
    // while something still refers to it.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    // A later open() then starts its savepoints at unit1 again.
    m_transactionDepth = 0;
}

Status DirectoryStore::open(const QString &file)
{
    // Reopening always drops the previous connection first; m_file is kept for the wording of
    // later messages.
    close();
    m_file = file;
    const QFileInfo info(file);
    const bool exists = info.exists();
    // Only a file that is still to be made needs its folder; an existing file's folder is already
    // there.
    if (!exists && !QDir().mkpath(info.absolutePath()))
        return Error{QStringLiteral("Cannot create the folder %1 for the directory database.")
                         .arg(QDir::toNativeSeparators(info.absolutePath()))};

    // With the QSQLITE driver, opening a name that does not exist yet creates the file.
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(file);
    if (!m_db.open()) {
        // The message is taken before close(), which throws away the handle and its error with it.
        const QString message = engineMessage(m_db.lastError());
        close();
        return Error{QStringLiteral("Cannot open the directory database %1: %2")
                         .arg(QDir::toNativeSeparators(file), message)};
    }

    // An existing file is checked for the tables and columns it must have, while a new one gets
    // the first schema; both are then brought up to SchemaVersion, and migrate() runs only if that
    // first step succeeded.
    Status ready = exists ? checkSchema() : createSchema();
    if (ready)
        ready = migrate();
    if (!ready) {
        close();
        // A file we just made and could not finish would be refused at the next start.
        if (!exists)
            QFile::remove(file);
    }
    return ready;
}

// All the statements run in one savepoint and stop at the first that fails; inTransaction then
// rolls back any that had already run, so the schema is made whole or not at all.
Status DirectoryStore::runAll(const QStringList &statements)
{
    return inTransaction([&]() -> Status {
        for (const QString &statement : statements) {
            if (auto done = run(statement); !done)
                return done.failure();
        }
        return Status::success();
    });
}

Status DirectoryStore::createSchema()
{
    // The first schema; migrate() brings it to the current one as it does an older file.
    if (Status made = runAll(SchemaStatements); !made)
        return Error{QStringLiteral("Cannot create the directory database %1: %2")
                         .arg(QDir::toNativeSeparators(m_file), made.error())};
    return Status::success();
}

// A file whose user_version is below SchemaVersion gets the station table and its new version
// number in a single savepoint, so a failure leaves it with neither. A new file reads 0 here,
// which is SQLite's default. StationTable says IF NOT EXISTS, so a file that already has Tstation
// but an older number is still brought up to date.
Status DirectoryStore::migrate()
{
    auto version = run(QStringLiteral("PRAGMA user_version"));
    if (!version)
        return version.failure();
    const int found = version.value().next() ? version->value(0).toInt() : 0;
    if (found >= SchemaVersion)
        return Status::success();
    const Status migrated =
        runAll({StationTable,
                QStringLiteral("PRAGMA user_version = %1").arg(DirectoryStore::SchemaVersion)});
    if (!migrated)
        return Error{QStringLiteral("Cannot bring the directory database %1 up to date: %2")
                         .arg(QDir::toNativeSeparators(m_file), migrated.error())};
    return migrated;
}

// A file is refused when a newer schema made it or when Tusers or Tcard lacks a column; extra
// columns and extra objects pass here, since only checkOwnSchema looks for those.
Status DirectoryStore::checkSchema()
{
    const QString file = QDir::toNativeSeparators(m_file);
    auto refuse = [&file](const QString &why) {
        return Error{QStringLiteral("%1 is not a directory database: %2").arg(file, why)};
    };

    // An engine failure here (not a database at all, locked, unreadable) is reported as such.
    auto cannotRead = [&file](const QString &message) {
        return Error{
            QStringLiteral("Cannot read the directory database %1: %2").arg(file, message)};
    };
    auto version = run(QStringLiteral("PRAGMA user_version"));
    if (!version)
        return cannotRead(version.error());
    // next() has already moved onto the one row, so the value is read again for the message.
    if (version.value().next() && version->value(0).toInt() > SchemaVersion)
        return Error{QStringLiteral("%1 was made by a newer version of the program (schema %2).")
                         .arg(file)
                         .arg(version->value(0).toInt())};

    const std::pair<QString, const QStringList *> tables[] = {
        {QStringLiteral("Tusers"), &TusersColumns}, {QStringLiteral("Tcard"), &TcardColumns}};
    for (const auto &[table, columns] : tables) {
        auto info = run(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
        if (!info)
            return cannotRead(info.error());
        QStringList present;
        while (info.value().next())
            present << info->value(0).toString();
        if (present.isEmpty())
            return refuse(QStringLiteral("it has no table %1.").arg(table));
        for (const QString &column : *columns) {
            // Column names are compared without case, as SQLite resolves them.
            if (!present.contains(column, Qt::CaseInsensitive))
                return refuse(QStringLiteral("table %1 has no column %2.").arg(table, column));
        }
    }
    return Status::success();
}

// integrity_check(10) returns the single row "ok" when the file is sound, and otherwise up to ten
// findings. An error met while stepping through the rows is looked for after the loop, because
// next() returns false both at the end and on failure. Example: two findings are reported as "it
// has damaged pages (first; second)".
Status DirectoryStore::checkIntegrity() const
{
    auto damaged = [](const QString &findings) {
        return Error{QStringLiteral("it has damaged pages (%1)").arg(findings)};
    };
    auto query = run(QStringLiteral("PRAGMA integrity_check(10)"));
    if (!query)
        return damaged(query.error());
    QStringList findings;
    while (query.value().next())
        findings << query->value(0).toString();
    if (query->lastError().isValid())
        return damaged(engineMessage(query->lastError()));
    if (findings == QStringList{QStringLiteral("ok")})
        return Status::success();
    return damaged(findings.join(QStringLiteral("; ")));
}

// Walks the schema table in creation order and reports the first object that is neither the
// directory's own nor made by the engine. It then lists every column of each own table, including
// hidden and generated ones, and reports the first column that is not in the expected list. Both
// checks go through foreignObject, so they share one wording.
Status DirectoryStore::checkOwnSchema() const
{
    auto objects = run(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                      "ORDER BY rowid"));
    if (!objects)
        return objects.failure();
    while (objects.value().next()) {
        const QString type = objects->value(0).toString();
        const QString name = objects->value(1).toString();
        const QString table = objects->value(2).toString();
        const QVariant sql = objects->value(3);
        if (isOwnObject(type, name, table) || madeBySqlite(type, name, table, sql))
            continue;
        // A virtual table appears in the schema table with type "table", so only its SQL text
        // tells it apart; simplified() collapses runs of spaces, so "CREATE   VIRTUAL" matches as
        // well.
        const bool isVirtual = type == QLatin1StringView("table") &&
                               sql.toString().simplified().startsWith(
                                   QLatin1StringView("CREATE VIRTUAL"), Qt::CaseInsensitive);
        return foreignObject(isVirtual ? QStringLiteral("virtual table") : type, name);
    }
    if (objects->lastError().isValid())
        return Error{engineMessage(objects->lastError())};

    // Hidden and generated columns are listed too.
    for (const SchemaObject &own : OwnObjects) {
        // Indexes carry no column list and are skipped here.
        if (!own.columns)
            continue;
        auto columns =
            run(QStringLiteral("SELECT name FROM pragma_table_xinfo(?)"), {QString(own.name)});
        if (!columns)
            return columns.failure();
        while (columns.value().next()) {
            const QString column = columns->value(0).toString();
            if (!own.columns->contains(column, Qt::CaseInsensitive))
                return foreignObject(QStringLiteral("column"),
                                     QStringLiteral("%1.%2").arg(QString(own.name), column));
        }
    }
    return Status::success();
}

Status DirectoryStore::useOwnJournalMode()
{
    auto mode = run(QStringLiteral("PRAGMA journal_mode = DELETE"));
    if (!mode)
        return mode.failure();
    if (!mode.value().next() ||
        mode->value(0).toString().compare(QLatin1StringView("delete"), Qt::CaseInsensitive) != 0)
        return Error{QStringLiteral("its journal mode cannot be changed")};
    return Status::success();
}

// Runs work inside a savepoint named by depth, so a unit nested in another gets its own name: the
// outer unit is unit1 and the inner one unit2. A savepoint opened outside a transaction starts
// one, and releasing it commits. Success keeps the work by releasing the savepoint; a failed
// result, a failed release or an exception rolls back to it and then releases it, so no savepoint
// is left open. The depth is raised only once SAVEPOINT has succeeded and lowered before release
// or undo.
Status DirectoryStore::inTransaction(const std::function<Status()> &work)
{
    if (!isOpen())
        return notOpen();
    const QString savepoint = QStringLiteral("unit%1").arg(m_transactionDepth + 1);
    if (auto begun = run(QStringLiteral("SAVEPOINT ") + savepoint); !begun)
        return begun.failure();

    // Undoing cannot fail in a way the caller could mend: its own failure is what it reports.
    auto undo = [&] {
        (void)run(QStringLiteral("ROLLBACK TO ") + savepoint);
        (void)run(QStringLiteral("RELEASE ") + savepoint);
    };
    ++m_transactionDepth;
    Status outcome;
    try {
        outcome = work();
    } catch (...) {
        --m_transactionDepth;
        undo();
        // The exception reaches the caller only after the unit has been undone, so a throwing work
        // leaves neither its changes nor an open savepoint behind.
        throw;
    }
    --m_transactionDepth;

    if (outcome) {
        auto kept = run(QStringLiteral("RELEASE ") + savepoint);
        if (kept)
            return outcome;
        // If RELEASE fails, the unit's success turns into that failure and its work is rolled
        // back.
        outcome = kept.failure();
    }
    undo();
    return outcome;
}

// Values are bound in order to the "?" placeholders. Forward-only means the rows can be read once,
// front to back, with next(); a caller must step the returned query before reading any value. A
// failure to prepare or to execute comes back as the engine's message. The method is const but
// runs writes as well.
Result<QSqlQuery> DirectoryStore::run(const QString &statement, const QVariantList &values) const
{
    if (!isOpen())
        return notOpen();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        return Error{engineMessage(query.lastError())};
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec())
        return Error{engineMessage(query.lastError())};
    return query;
}

// After the loop lastError is checked, because next() also returns false when reading fails
// partway, and partial rows must not pass as a full list.
Result<QList<NodeRow>> DirectoryStore::nodeRows(const QString &statement,
                                                const QVariantList &values) const
{
    auto query = run(statement, values);
    if (!query)
        return query.failure();
    QList<NodeRow> rows;
    while (query.value().next())
        rows.append(nodeFrom(*query));
    if (query->lastError().isValid())
        return Error{engineMessage(query->lastError())};
    return rows;
}

Result<QList<CardRow>> DirectoryStore::cardRows(const QString &statement,
                                                const QVariantList &values) const
{
    auto query = run(statement, values);
    if (!query)
        return query.failure();
    QList<CardRow> rows;
    while (query.value().next())
        rows.append(cardFrom(*query));
    if (query->lastError().isValid())
        return Error{engineMessage(query->lastError())};
    return rows;
}

// EXISTS always yields exactly one row holding 0 or 1, so a missing row can only mean failure. The
// statement must be a bare SELECT without a trailing semicolon, since it is pasted inside
// parentheses.
Result<bool> DirectoryStore::anyRow(const QString &statement, const QVariantList &values) const
{
    auto query = run(QStringLiteral("SELECT EXISTS (%1)").arg(statement), values);
    if (!query)
        return query.failure();
    if (!query.value().next())
        return Error{engineMessage(query->lastError())};
    return query->value(0).toBool();
}

// Counts the rows the given statement yields; callers pass "SELECT 1 ..." statements, so only the
// number of rows matters.
Result<int> DirectoryStore::count(const QString &statement, const QVariantList &values) const
{
    auto query = run(QStringLiteral("SELECT count(*) FROM (%1)").arg(statement), values);
    if (!query)
        return query.failure();
    if (!query.value().next())
        return Error{engineMessage(query->lastError())};
    return query->value(0).toInt();
}

// --- Nodes ---

Result<QList<NodeRow>> DirectoryStore::communities() const
{
    // Community rows in Id order, with no prefix filter.
    return nodeRows(SelectNode + QStringLiteral("WHERE type = 0 ORDER BY Id"), {});
}

// Matches nodes of the kind at any depth below parentId, not only direct children, ordered by Id.
Result<QList<NodeRow>> DirectoryStore::children(const QString &parentId, int kind) const
{
    return nodeRows(SelectNode + QStringLiteral("WHERE type = ? AND Id LIKE ?") + LikeEscape +
                        QStringLiteral(" ORDER BY Id"),
                    {kind, startsWith(parentId)});
}

// Id is the primary key and compared without case, so at most one row comes back; "ab" also finds
// "AB".
Result<std::optional<NodeRow>> DirectoryStore::nodeById(const QString &id) const
{
    auto rows = nodeRows(SelectNode + QStringLiteral("WHERE Id = ?"), {id});
    if (!rows)
        return rows.failure();
    if (rows->isEmpty())
        return std::optional<NodeRow>();
    return std::optional<NodeRow>(rows->first());
}

// Builds the same tree as readTreeByLevels from one query instead of one query per community and
// per block. Example with Ids "A" (community), "A1" (block), "A1x" (phone) and "B" (community):
// "A1x" goes under "A1", which is under "A"; reading "B" pops both "A1" and "A", because neither
// begins "B".
Result<DirectoryTree> DirectoryStore::readTree() const
{
    auto query = run(SelectNode + QStringLiteral("ORDER BY Id"));
    if (!query)
        return query.failure();

    // In Id order every node whose Id begins another's comes before it, and the nodes whose
    // Ids begin the current row's form a chain: keep that chain of open communities and
    // blocks, dropping those that do not begin the current row. A well-formed directory has
    // one community and one block open at a time; a stray Id may have more, and then the row
    // goes under each, as the per-level queries would put it.
    struct Open
    {
        QString id;
        int kind;
        // A community has the single entry (its index, -1); a block has one (community, block)
        // pair for each open community it was placed under.
        QList<std::pair<qsizetype, qsizetype>> places; // (community, block) indexes in tree
    };
    std::vector<Open> chain;
    DirectoryTree tree;

    while (query.value().next()) {
        NodeRow row = nodeFrom(*query);
        // Each entry in the chain begins the one after it, so once the last entry begins the row,
        // every earlier one does too, and popping can stop there.
        while (!chain.empty() && !beginsWith(row.Id, chain.back().id))
            chain.pop_back();

        if (row.type == NodeKind::Community) {
            const qsizetype c = tree.communities.size();
            // A community is opened even inside another open community; blocks that follow then go
            // under both.
            chain.push_back({row.Id, NodeKind::Community, {{c, -1}}});
            tree.communities.append(CommunityNode{std::move(row), {}});
        } else if (row.type == NodeKind::Block) {
            // Each open community gets its own copy of the block row, and each place is recorded
            // so that phones reach every copy.
            Open block{row.Id, NodeKind::Block, {}};
            for (const Open &open : chain) {
                if (open.kind != NodeKind::Community)
                    continue;
                const qsizetype c = open.places.first().first;
                auto &blocks = tree.communities[c].blocks;
                block.places.append({c, blocks.size()});
                blocks.append(BlockNode{row, {}});
            }
            // A block under no open community is left out, as the level queries leave it out, and
            // so are the phones that follow it.
            if (!block.places.isEmpty())
                chain.push_back(std::move(block));
        } else if (row.type == NodeKind::IndoorPhone) {
            // A phone goes under every place of every open block; a phone outside any open block
            // is dropped, and rows of other types are ignored once the chain has been trimmed.
            for (const Open &open : chain) {
                if (open.kind != NodeKind::Block)
                    continue;
                for (const auto &[c, b] : open.places)
                    tree.communities[c].blocks[b].indoorPhones.append(row);
            }
        }
    }
    if (query->lastError().isValid())
        return Error{engineMessage(query->lastError())};
    return tree;
}

// Reads communities, then the blocks below each one, then the phones below each block, and stops
// at the first failed query. children() matches at any depth, so the placement is the same as
// readTree's.
Result<DirectoryTree> DirectoryStore::readTreeByLevels() const
{
    auto communityRows = communities();
    if (!communityRows)
        return communityRows.failure();
    DirectoryTree tree;
    for (NodeRow &communityRow : communityRows.value()) {
        CommunityNode community{std::move(communityRow), {}};
        auto blockRows = children(community.row.Id, NodeKind::Block);
        if (!blockRows)
            return blockRows.failure();
        for (NodeRow &blockRow : blockRows.value()) {
            auto phones = children(blockRow.Id, NodeKind::IndoorPhone);
            if (!phones)
                return phones.failure();
            community.blocks.append(BlockNode{std::move(blockRow), std::move(phones.value())});
        }
        tree.communities.append(std::move(community));
    }
    return tree;
}

// Returns one more than the highest EquipNum among nodes of the kind below parentId, or among all
// communities, zero-padded to four digits: a highest of "0009" gives "0010", and none at all gives
// "0001". EquipNum is text and is ordered as text. A highest value that is not a number counts as
// 0, and past 9999 the result has five digits.
Result<QString> DirectoryStore::nextNumber(int kind, const QString &parentId) const
{
    QString statement = QStringLiteral("SELECT EquipNum FROM Tusers WHERE type = ? ");
    QVariantList values{kind};
    if (kind != NodeKind::Community) {
        statement += QStringLiteral("AND Id LIKE ?") + LikeEscape;
        values << startsWith(parentId);
    }
    statement += QStringLiteral(" ORDER BY EquipNum DESC LIMIT 1");
    auto query = run(statement, values);
    if (!query)
        return query.failure();
    if (!query.value().next()) {
        if (query->lastError().isValid())
            return Error{engineMessage(query->lastError())};
        return QStringLiteral("0001");
    }
    bool isNumber = false;
    const int highest = query->value(0).toString().toInt(&isNumber);
    return QString::asprintf("%4.4d", (isNumber ? highest : 0) + 1);
}

// Continues after the highest distributor and port used by the block's phones: (3, 5) gives (3,
// 6), while (3, MaxPort) gives (4, 1). Gaps below that highest pair are not offered until moving
// on would pass MaxDistributor; only then is firstFreePort used to search for a gap.
Result<DistributorPort> DirectoryStore::nextFreePort(const QString &blockId) const
{
    auto query =
        run(QStringLiteral("SELECT MacNO, MacPort FROM Tusers WHERE type = 2 AND Id LIKE ?") +
                LikeEscape + QStringLiteral(" ORDER BY MacNO DESC, MacPort DESC LIMIT 1"),
            {startsWith(blockId)});
    if (!query)
        return query.failure();
    if (!query.value().next()) {
        if (query->lastError().isValid())
            return Error{engineMessage(query->lastError())};
        return DistributorPort{1, 1};
    }
    const int distributor = query->value(0).toInt();
    const int port = query->value(1).toInt();
    const DistributorPort next = port >= NodeLimits::MaxPort
                                     ? DistributorPort{distributor + 1, 1}
                                     : DistributorPort{distributor, port + 1};
    if (next.distributor <= NodeLimits::MaxDistributor)
        return next;
    return firstFreePort(blockId);
}

// Each pair is folded into one number, distributor * (MaxPort + 1) + port, which keeps pairs apart
// because ports stay below MaxPort + 1: (2, 3) becomes 2 * (MaxPort + 1) + 3. The search runs by
// distributor and then by port, so the lowest free pair is returned.
Result<DistributorPort> DirectoryStore::firstFreePort(const QString &blockId) const
{
    auto query = run(QStringLiteral("SELECT DISTINCT MacNO, MacPort FROM Tusers WHERE type = 2 "
                                    "AND Id LIKE ?") +
                         LikeEscape,
                     {startsWith(blockId)});
    if (!query)
        return query.failure();
    QSet<int> used;
    while (query.value().next())
        used.insert(query->value(0).toInt() * (NodeLimits::MaxPort + 1) + query->value(1).toInt());
    if (query->lastError().isValid())
        return Error{engineMessage(query->lastError())};
    for (int distributor = 1; distributor <= NodeLimits::MaxDistributor; ++distributor) {
        for (int port = 1; port <= NodeLimits::MaxPort; ++port) {
            if (!used.contains(distributor * (NodeLimits::MaxPort + 1) + port))
                return DistributorPort{distributor, port};
        }
    }
    return Error{QStringLiteral("Every port of distributors 1 to %1 is used in the block %2.")
                     .arg(NodeLimits::MaxDistributor)
                     .arg(blockId)};
}

// Every column is given, so a null downfloor text stores NULL rather than the column's default 0.
// An Id already present, even in another case, makes the insert fail on the primary key.
Status DirectoryStore::insertNode(const NodeRow &node)
{
    auto done =
        run(QStringLiteral("INSERT INTO Tusers (Id, EquipNum, type, cn_name, Username, MacNO, "
                           "MacPort, pwd, ring, upfloor, downfloor) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {node.Id, node.EquipNum, node.type, node.cn_name, node.Username, bindText(node.MacNO),
             bindText(node.MacPort), node.pwd, bindText(node.ring), bindText(node.upfloor),
             bindText(node.downfloor)});
    return done ? Status::success() : Status(done.failure());
}

// downfloor is left out of the column list, so the table's DEFAULT 0 fills it.
Status DirectoryStore::insertNodeWithDefaultDownfloor(const NodeRow &node)
{
    auto done =
        run(QStringLiteral("INSERT INTO Tusers (Id, EquipNum, type, cn_name, Username, MacNO, "
                           "MacPort, pwd, ring, upfloor) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {node.Id, node.EquipNum, node.type, node.cn_name, node.Username, bindText(node.MacNO),
             bindText(node.MacPort), node.pwd, bindText(node.ring), bindText(node.upfloor)});
    return done ? Status::success() : Status(done.failure());
}

// The columns written depend on the node's kind: a community changes only Id, name, EquipNum and
// Username, and any other kind is refused before anything is written. The node is found by oldId.
// When the Id changes, the same savepoint also moves the Ids of the rows below, the owners of
// cards and the blocks of door stations, so either every move happens or none does.
Status DirectoryStore::changeNode(const QString &oldId, const NodeRow &node)
{
    QString statement =
        QStringLiteral("UPDATE Tusers SET Id = ?, cn_name = ?, EquipNum = ?, Username = ?");
    QVariantList values{node.Id, node.cn_name, node.EquipNum, node.Username};
    switch (node.type) {
    case NodeKind::Community:
        break;
    case NodeKind::Block:
        statement += QStringLiteral(", upfloor = ?, downfloor = ?");
        values << bindText(node.upfloor) << bindText(node.downfloor);
        break;
    case NodeKind::IndoorPhone:
        statement += QStringLiteral(", MacNO = ?, MacPort = ?, pwd = ?, ring = ?, upfloor = ?");
        values << bindText(node.MacNO) << bindText(node.MacPort) << node.pwd << bindText(node.ring)
               << bindText(node.upfloor);
        break;
    default:
        return Error{QStringLiteral("A node of kind %1 cannot be changed.").arg(node.type)};
    }
    statement += QStringLiteral(" WHERE Id = ?");
    values << oldId;

    return inTransaction([&]() -> Status {
        auto changed = run(statement, values);
        if (!changed)
            return changed.failure();
        // No row with oldId means nothing was changed; returning the error still lets
        // inTransaction release the unit cleanly.
        if (changed->numRowsAffected() == 0)
            return Error{QStringLiteral("There is no node with the Id %1.").arg(oldId)};
        if (node.Id == oldId)
            return Status::success();

        // The rows below keep their own groups after the node's Id; the node's own row already
        // carries the new Id. An indoor phone has nothing below it.
        const int keepFrom = int(oldId.size()) + 1;
        if (node.type != NodeKind::IndoorPhone) {
            auto moved =
                run(QStringLiteral("UPDATE Tusers SET Id = ? || substr(Id, ?) WHERE Id LIKE ?") +
                        LikeEscape,
                    {node.Id, keepFrom, startsWith(oldId)});
            if (!moved)
                return moved.failure();
        }
        // Cards belong to indoor phones by Id; without this they would lose their phone, and a
        // phone made later under the old Id would take them over.
        auto cards =
            node.type == NodeKind::IndoorPhone
                ? run(QStringLiteral("UPDATE Tcard SET owner = ? WHERE owner = ?"),
                      {node.Id, oldId})
                : run(QStringLiteral(
                          "UPDATE Tcard SET owner = ? || substr(owner, ?) WHERE owner LIKE ?") +
                          LikeEscape,
                      {node.Id, keepFrom, startsWith(oldId)});
        if (!cards)
            return cards.failure();
        // A block's door station goes with it, so that it is never offered to another block.
        if (node.type != NodeKind::IndoorPhone) {
            auto stations = run(QStringLiteral("UPDATE Tstation SET blockId = ? || "
                                               "substr(blockId, ?) WHERE blockId LIKE ?") +
                                    LikeEscape,
                                {node.Id, keepFrom, startsWith(oldId)});
            if (!stations)
                return stations.failure();
        }
        return Status::success();
    });
}

// The node itself is included, since its own Id begins with the prefix.
Result<QList<NodeRow>> DirectoryStore::nodesBelow(const QString &prefix) const
{
    return nodeRows(SelectNode + QStringLiteral("WHERE Id LIKE ?") + LikeEscape +
                        QStringLiteral(" ORDER BY Id"),
                    {startsWith(prefix)});
}

// Hands the same rows as nodesBelow to visit one at a time, without building a list; visit runs
// while the query is still being read.
Status DirectoryStore::forEachNodeBelow(const QString &prefix,
                                        const std::function<void(const NodeRow &)> &visit) const
{
    auto query = run(SelectNode + QStringLiteral("WHERE Id LIKE ?") + LikeEscape +
                         QStringLiteral(" ORDER BY Id"),
                     {startsWith(prefix)});
    if (!query)
        return query.failure();
    while (query.value().next())
        visit(nodeFrom(*query));
    if (query->lastError().isValid())
        return Error{engineMessage(query->lastError())};
    return Status::success();
}

// Counts the blocks and phones strictly below id, leaving out the node itself; the cards, however,
// include those owned by the node itself. Example: "A" (community), "A1" (block) and "A1x" (phone)
// give 1 block and 1 phone.
Result<SubtreeCount> DirectoryStore::countBelow(const QString &id) const
{
    auto nodes = run(QStringLiteral("SELECT count(CASE WHEN type = 1 THEN 1 END), "
                                    "count(CASE WHEN type = 2 THEN 1 END) FROM Tusers "
                                    "WHERE Id LIKE ?") +
                         LikeEscape + QStringLiteral(" AND Id <> ?"),
                     // A null text would bind NULL, and "Id <> NULL" holds for no row.
                     {startsWith(id), id.isNull() ? QStringLiteral("") : id});
    if (!nodes)
        return nodes.failure();
    if (!nodes.value().next())
        return Error{engineMessage(nodes->lastError())};
    SubtreeCount below;
    below.blocks = nodes->value(0).toInt();
    below.indoorPhones = nodes->value(1).toInt();
    auto cards = count(QStringLiteral("SELECT 1 FROM Tcard WHERE owner LIKE ?") + LikeEscape,
                       {startsWith(id)});
    if (!cards)
        return cards.failure();
    below.cards = *cards;
    return below;
}

// The counts are taken inside the same unit as the deletes, so they describe exactly the rows
// removed; gone is returned only when the unit was kept. The node itself is deleted as well, along
// with every card and door station whose Id begins with id.
Result<SubtreeCount> DirectoryStore::deleteNode(const QString &id)
{
    SubtreeCount gone;
    const Status done = inTransaction([&]() -> Status {
        auto below = countBelow(id);
        if (!below)
            return below.failure();
        gone = *below;
        auto cards = run(QStringLiteral("DELETE FROM Tcard WHERE owner LIKE ?") + LikeEscape,
                         {startsWith(id)});
        if (!cards)
            return cards.failure();
        auto stations =
            run(QStringLiteral("DELETE FROM Tstation WHERE blockId LIKE ?") + LikeEscape,
                {startsWith(id)});
        if (!stations)
            return stations.failure();
        auto nodes = run(QStringLiteral("DELETE FROM Tusers WHERE Id LIKE ?") + LikeEscape,
                         {startsWith(id)});
        return nodes ? Status::success() : Status(nodes.failure());
    });
    if (!done)
        return done.failure();
    return gone;
}

// The delete and the insert share one unit, so if the insert fails the old row comes back. Cards
// point at the Id, which does not change, so they stay with the phone. downfloor takes its
// default.
Status DirectoryStore::replaceIndoorPhone(const NodeRow &phone)
{
    return inTransaction([&]() -> Status {
        auto removed = run(QStringLiteral("DELETE FROM Tusers WHERE Id = ?"), {phone.Id});
        if (!removed)
            return removed.failure();
        return insertNodeWithDefaultDownfloor(phone);
    });
}

// Removes nodes of the kind at any depth below parentId and returns how many were removed; their
// cards and door stations stay.
Result<int> DirectoryStore::deleteChildren(const QString &parentId, int kind)
{
    auto done = run(QStringLiteral("DELETE FROM Tusers WHERE type = ? AND Id LIKE ?") + LikeEscape,
                    {kind, startsWith(parentId)});
    if (!done)
        return done.failure();
    return done->numRowsAffected();
}

// --- Indoor phones of a block ---

Result<int> DirectoryStore::countIndoorPhones(const QString &blockId) const
{
    return count(QStringLiteral("SELECT 1 FROM Tusers WHERE type = 2 AND Id LIKE ?") + LikeEscape,
                 {startsWith(blockId)});
}

// Username and then Id, both ordered without case.
Result<QList<NodeRow>> DirectoryStore::indoorPhonesByHostName(const QString &nodeId) const
{
    return nodeRows(SelectNode + QStringLiteral("WHERE type = 2 AND Id LIKE ?") + LikeEscape +
                        QStringLiteral(" ORDER BY Username, Id"),
                    {startsWith(nodeId)});
}

Result<int> DirectoryStore::deleteIndoorPhones(const QString &blockId)
{
    return deleteChildren(blockId, NodeKind::IndoorPhone);
}

// Username is compared without case, so "Ab" counts as a use of "aB".
Result<bool> DirectoryStore::hostNameUsed(const QString &blockId, const QString &hostName) const
{
    return anyRow(QStringLiteral("SELECT 1 FROM Tusers WHERE type = 2 AND Id LIKE ?") + LikeEscape +
                      QStringLiteral(" AND Username = ?"),
                  {startsWith(blockId), hostName});
}

// Counts the block's phones whose Username begins with the initial in either case; an initial of
// "%" or "_" is escaped and matches only itself.
Result<int> DirectoryStore::countHostNamesWithInitial(const QString &blockId, QChar initial) const
{
    // LIKE folds only ASCII letters; asking for both cases counts any other letter as well.
    const QString lower = startsWith(QString(initial).toLower());
    const QString upper = startsWith(QString(initial).toUpper());
    return count(QStringLiteral("SELECT 1 FROM Tusers WHERE type = 2 AND Id LIKE ?") + LikeEscape +
                     QStringLiteral(" AND (Username LIKE ?") + LikeEscape +
                     QStringLiteral(" OR Username LIKE ?") + LikeEscape + QStringLiteral(")"),
                 {startsWith(blockId), lower, upper});
}

// The room number is padded on the left with '0' to four digits and appended to the block Id:
// block "B" with room "12" asks for "B0012". A longer room number is not cut. A node of any kind
// with that Id counts.
Result<bool> DirectoryStore::roomUsed(const QString &blockId, const QString &roomNumber) const
{
    return anyRow(QStringLiteral("SELECT 1 FROM Tusers WHERE Id = ?"),
                  {blockId + roomNumber.rightJustified(4, u'0')});
}

Result<bool> DirectoryStore::portUsed(const QString &blockId, int distributor, int port) const
{
    return anyRow(QStringLiteral("SELECT 1 FROM Tusers WHERE type = 2 AND Id LIKE ?") + LikeEscape +
                      QStringLiteral(" AND MacNO = ? AND MacPort = ?"),
                  {startsWith(blockId), distributor, port});
}

// The titles follow the order of the SELECT columns, and the cells are read by position, so both
// lists must stay in step. Values are kept as QVariant, so numbers stay numbers. Rows are ordered
// by EquipNum as text.
Result<ExportTable> DirectoryStore::exportRows(const QString &blockId) const
{
    auto query =
        run(QStringLiteral("SELECT EquipNum AS indoorphone, Username AS Username, upfloor AS "
                           "Floor, MacNO, MacPort, pwd AS Password, ring FROM Tusers "
                           "WHERE type = 2 AND Id LIKE ?") +
                LikeEscape + QStringLiteral(" ORDER BY EquipNum"),
            {startsWith(blockId)});
    if (!query)
        return query.failure();
    ExportTable table;
    table.titles = {QStringLiteral("indoorphone"), QStringLiteral("Username"),
                    QStringLiteral("Floor"),       QStringLiteral("MacNO"),
                    QStringLiteral("MacPort"),     QStringLiteral("Password"),
                    QStringLiteral("ring")};
    while (query.value().next()) {
        QVariantList cells;
        for (int column = 0; column < table.titles.size(); ++column)
            cells << query->value(column);
        table.rows << cells;
    }
    if (query->lastError().isValid())
        return Error{engineMessage(query->lastError())};
    return table;
}

// --- Cards ---

Result<std::optional<CardRow>> DirectoryStore::cardByNumber(const QString &cardNumber) const
{
    auto rows = cardRows(SelectCard + QStringLiteral("WHERE cardnumber = ?"), {cardNumber});
    if (!rows)
        return rows.failure();
    if (rows->isEmpty())
        return std::optional<CardRow>();
    return std::optional<CardRow>(rows->first());
}

Result<QList<CardRow>> DirectoryStore::cardsOfOwner(const QString &ownerId) const
{
    // In rowid order, which is not alphabetical order.
    return cardRows(SelectCard + QStringLiteral("WHERE owner = ? ORDER BY rowid"), {ownerId});
}

// Includes the cards owned by the node itself.
Result<QList<CardRow>> DirectoryStore::cardsBelow(const QString &nodeId) const
{
    return cardRows(SelectCard + QStringLiteral("WHERE owner LIKE ?") + LikeEscape +
                        QStringLiteral(" ORDER BY rowid"),
                    {startsWith(nodeId)});
}

Status DirectoryStore::forEachCardBelow(
    const QString &nodeId, const std::function<void(const CardRow &, int ownerKind)> &visit) const
{
    // The subquery looks up the type of the owner node; a card whose owner no node has gets NULL
    // there, which is passed on as -1.
    auto query = run(QStringLiteral("SELECT cardnumber, owner, lift, "
                                    "(SELECT type FROM Tusers WHERE Id = Tcard.owner) "
                                    "FROM Tcard WHERE owner LIKE ?") +
                         LikeEscape + QStringLiteral(" ORDER BY rowid"),
                     {startsWith(nodeId)});
    if (!query)
        return query.failure();
    while (query.value().next()) {
        const QVariant kind = query->value(3);
        visit(cardFrom(*query), kind.isNull() ? -1 : kind.toInt());
    }
    if (query->lastError().isValid())
        return Error{engineMessage(query->lastError())};
    return Status::success();
}

Result<QSet<QString>> DirectoryStore::ownersOfCardsContaining(const QString &digits) const
{
    // The pattern: the digits anywhere in the number, with LIKE's own characters escaped.
    const QString pattern = QStringLiteral("%") + startsWith(digits);
    auto found =
        run(QStringLiteral("SELECT DISTINCT owner FROM Tcard WHERE cardnumber LIKE ?") + LikeEscape,
            {pattern});
    if (!found)
        return found.failure();
    QSet<QString> owners;
    while (found.value().next())
        owners.insert(found->value(0).toString());
    if (found->lastError().isValid())
        return Error{engineMessage(found->lastError())};
    return owners;
}

// Maps each owner below nodeId to its number of cards; owners with no cards do not appear.
Result<QHash<QString, int>> DirectoryStore::cardCountsBelow(const QString &nodeId) const
{
    auto counted = run(QStringLiteral("SELECT owner, COUNT(*) FROM Tcard WHERE owner LIKE ?") +
                           LikeEscape + QStringLiteral(" GROUP BY owner"),
                       {startsWith(nodeId)});
    if (!counted)
        return counted.failure();
    QHash<QString, int> counts;
    while (counted.value().next())
        counts.insert(counted->value(0).toString(), counted->value(1).toInt());
    if (counted->lastError().isValid())
        return Error{engineMessage(counted->lastError())};
    return counts;
}

// A card number already present, even in another case, fails on the UNIQUE constraint and returns
// the engine's message.
Status DirectoryStore::insertCard(const CardRow &card)
{
    auto done = run(QStringLiteral("INSERT INTO Tcard (cardnumber, owner, lift) VALUES (?, ?, ?)"),
                    {card.cardnumber, card.owner, card.lift});
    return done ? Status::success() : Status(done.failure());
}

// The card is found by its number; the number itself is never changed here.
Status DirectoryStore::updateCard(const CardRow &card)
{
    auto done = run(QStringLiteral("UPDATE Tcard SET owner = ?, lift = ? WHERE cardnumber = ?"),
                    {card.owner, card.lift, card.cardnumber});
    if (!done)
        return done.failure();
    if (done->numRowsAffected() == 0)
        return Error{QStringLiteral("There is no card %1.").arg(card.cardnumber)};
    return Status::success();
}

// Deleting a number that is not there is not an error.
Status DirectoryStore::deleteCard(const QString &cardNumber)
{
    auto done = run(QStringLiteral("DELETE FROM Tcard WHERE cardnumber = ?"), {cardNumber});
    return done ? Status::success() : Status(done.failure());
}

// --- Door stations (Tstation) ---

Result<std::optional<DoorStationRow>> DirectoryStore::doorStationOf(const QString &blockId) const
{
    // blockId is the primary key, so at most one station comes back.
    auto query = run(SelectStation + QStringLiteral("WHERE blockId = ?"), {blockId});
    if (!query)
        return query.failure();
    if (!query.value().next()) {
        if (query->lastError().isValid())
            return Error{engineMessage(query->lastError())};
        return std::optional<DoorStationRow>();
    }
    return std::optional<DoorStationRow>(stationFrom(*query));
}

Result<QList<DoorStationRow>> DirectoryStore::doorStationsBelow(const QString &nodeId) const
{
    auto query = run(SelectStation + QStringLiteral("WHERE blockId LIKE ?") + LikeEscape +
                         QStringLiteral(" ORDER BY blockId"),
                     {startsWith(nodeId)});
    if (!query)
        return query.failure();
    QList<DoorStationRow> rows;
    while (query.value().next())
        rows << stationFrom(*query);
    if (query->lastError().isValid())
        return Error{engineMessage(query->lastError())};
    return rows;
}

// Inside DO UPDATE a bare column name is the stored row and excluded is the new one. When the
// station and gate are both unchanged, the recorded check is kept; otherwise the CASE, having no
// ELSE, sets checkedAt, outcome and differences to NULL.
Status DirectoryStore::setDoorStation(const QString &blockId, const QString &station,
                                      const QString &gate)
{
    // Another door station has not been checked yet: what was found of the old one goes.
    auto done = run(
        QStringLiteral("INSERT INTO Tstation (blockId, station, gate) VALUES (?, ?, ?) "
                       "ON CONFLICT(blockId) DO UPDATE SET station = excluded.station, "
                       "gate = excluded.gate, "
                       "checkedAt = CASE WHEN station = excluded.station AND gate = "
                       "excluded.gate THEN checkedAt END, "
                       "outcome = CASE WHEN station = excluded.station AND gate = excluded.gate "
                       "THEN outcome END, "
                       "differences = CASE WHEN station = excluded.station AND gate = "
                       "excluded.gate THEN differences END"),
        {blockId, station, gate});
    return done ? Status::success() : Status(done.failure());
}

Status DirectoryStore::forgetDoorStation(const QString &blockId)
{
    // Forgetting a block that has no station is not an error.
    auto done = run(QStringLiteral("DELETE FROM Tstation WHERE blockId = ?"), {blockId});
    return done ? Status::success() : Status(done.failure());
}

// Only updates an existing station row, so a check can never be recorded for a block without a
// door station; that case returns an error instead.
Status DirectoryStore::recordCheck(const QString &blockId, const QString &checkedAt,
                                   const QString &outcome, const QString &differences)
{
    auto done = run(QStringLiteral("UPDATE Tstation SET checkedAt = ?, outcome = ?, "
                                   "differences = ? WHERE blockId = ?"),
                    {checkedAt, outcome, differences, blockId});
    if (!done)
        return done.failure();
    if (done->numRowsAffected() == 0)
        return Error{QStringLiteral("Block %1 has no door station.").arg(blockId)};
    return Status::success();
}
