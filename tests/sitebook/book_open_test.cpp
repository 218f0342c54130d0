// Opening a site book: where it is, creating it owner-only, and the books
// it refuses (newer, damaged, another program's, a server that is not
// there) without writing to them; migrating a book of the first version.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <sys/stat.h>

#include "book_fixture.h"
#include "bookdb.h"
#include "bookschema.h"
#include "savefile.h"

namespace porv::test {
namespace {

using book::BookDb;

unsigned modeOf(const QString &path)
{
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

TEST(BookLocationTest, FilesAndServerUrls)
{
    BookResult<BookLocation> l = ParseBookLocation(QString());
    ASSERT_TRUE(l.ok());
    EXPECT_EQ(l.value.backend, BookBackend::SQLite);
    EXPECT_EQ(l.value.file, TestFolder() + QStringLiteral("/data/porv-pro/sitebook.sqlite"));
    EXPECT_EQ(ParseBookLocation(QStringLiteral("/srv/books/north.sqlite")).value.file, QStringLiteral("/srv/books/north.sqlite"));

    l = ParseBookLocation(QStringLiteral("postgresql://anna@db.example:5433/book?sslmode=require"));
    ASSERT_TRUE(l.ok()) << qPrintable(l.error.message);
    EXPECT_EQ(l.value.backend, BookBackend::PostgreSQL);
    EXPECT_EQ(l.value.user, QStringLiteral("anna"));
    EXPECT_EQ(l.value.host, QStringLiteral("db.example"));
    EXPECT_EQ(l.value.port, 5433);
    EXPECT_EQ(l.value.database, QStringLiteral("book"));
    EXPECT_EQ(l.value.sslmode, QStringLiteral("require"));
    EXPECT_EQ(l.value.Name(), QStringLiteral("postgresql://anna@db.example:5433/book"));

    // A socket folder in place of the host, or as the host parameter.
    EXPECT_EQ(ParseBookLocation(QStringLiteral("postgresql://anna@%2Frun%2Fpostgresql/book")).value.host,
              QStringLiteral("/run/postgresql"));
    l = ParseBookLocation(QStringLiteral("postgres:///book?host=/tmp/sock&port=6000"));
    ASSERT_TRUE(l.ok()) << qPrintable(l.error.message);
    EXPECT_EQ(l.value.host, QStringLiteral("/tmp/sock"));
    EXPECT_EQ(l.value.port, 6000);
    EXPECT_TRUE(l.value.user.isEmpty());

    // Refused, and never repeating a password.
    for (const char *url : {"postgresql://anna:Tr0ub4dor@db.example/book", "postgresql://anna@db.example/book?password=Tr0ub4dor",
                            "mysql://anna:Tr0ub4dor@db.example/book"}) {
        l = ParseBookLocation(QString::fromLatin1(url));
        EXPECT_EQ(l.error.kind, BookFailure::Location) << url;
        EXPECT_FALSE(l.error.message.contains(QStringLiteral("Tr0ub4dor"))) << qPrintable(l.error.message);
    }
    EXPECT_TRUE(ParseBookLocation(QStringLiteral("postgresql://anna:x@db.example/book"))
                    .error.message.contains(QStringLiteral("holds a password")));
    EXPECT_TRUE(ParseBookLocation(QStringLiteral("postgresql://anna@db.example/"))
                    .error.message.contains(QStringLiteral("names no database")));
    EXPECT_TRUE(ParseBookLocation(QStringLiteral("postgresql://anna@db.example/book?options=-cwork_mem=1"))
                    .error.message.contains(QStringLiteral("options")));
    EXPECT_EQ(ParseBookLocation(QStringLiteral("postgresql://anna@db.example:99999/book")).error.kind, BookFailure::Location);
}

TEST(BookOpenTest, DefaultBookIsCreatedOwnerOnly)
{
    // Even under a umask that gives everything to everyone, nothing of the
    // book is ever readable by others.
    const mode_t old = umask(0);
    {
        BookResult<BookLocation> l = ParseBookLocation(QString());
        std::unique_ptr<SiteBook> book = OpenBook(l.value);
        ASSERT_TRUE(book);
        ASSERT_TRUE(book->AddSite({0, QStringLiteral("Harbour"), QString(), QString()}).ok());
        const QString folder = QFileInfo(l.value.file).absolutePath();
        EXPECT_EQ(modeOf(l.value.file), 0600u);
        EXPECT_EQ(modeOf(l.value.file + QStringLiteral("-wal")), 0600u);
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(folder + QStringLiteral("/..")), 0700u);
    }
    umask(old);
}

TEST(BookOpenTest, DamagedFilesAndOtherDatabasesAreLeftAlone)
{
    const QString damaged = TestFolder() + QStringLiteral("/damaged.sqlite");
    const QByteArray garbage = QByteArray("This is not a database at all. ").repeated(200);
    SaveFileWhole(damaged, garbage);
    BookLocation l;
    l.file = damaged;
    BookResult<std::unique_ptr<SiteBook>> opened = SiteBook::Open(l);
    EXPECT_EQ(opened.error.kind, BookFailure::Damaged);
    EXPECT_TRUE(opened.error.message.contains(damaged)) << qPrintable(opened.error.message);
    EXPECT_EQ(ReadFileCapped(damaged), garbage);

    // A SQLite database of another program.
    l.file = TestFolder() + QStringLiteral("/other.sqlite");
    {
        BookDb other(l);
        ASSERT_TRUE(other.Connect().ok());
        other.Database().exec(QStringLiteral("CREATE TABLE contacts (name TEXT)"));
    }
    const QByteArray before = ReadFileCapped(l.file);
    opened = SiteBook::Open(l);
    EXPECT_EQ(opened.error.kind, BookFailure::NotABook);
    EXPECT_TRUE(opened.error.message.contains(l.file));
    EXPECT_EQ(ReadFileCapped(l.file), before);
}

class BookOpenRefusalTest : public BookTest {};

TEST_P(BookOpenRefusalTest, NewerBooksAndMissingServersAreNotWritten)
{
    { ASSERT_TRUE(OpenBook(location)); }
    {
        BookDb raw(location);
        ASSERT_TRUE(raw.Connect().ok());
        raw.Database().exec(QStringLiteral("UPDATE book_schema SET version = 7"));
    }
    const QByteArray before = Lite() ? ReadFileCapped(location.file) : QByteArray();
    BookResult<std::unique_ptr<SiteBook>> opened = SiteBook::Open(location);
    EXPECT_EQ(opened.error.kind, BookFailure::Newer);
    EXPECT_TRUE(opened.error.message.contains(location.Name())) << qPrintable(opened.error.message);
    EXPECT_TRUE(opened.error.message.contains(QStringLiteral("newer porv-pro")));
    {
        BookDb raw(location);
        ASSERT_TRUE(raw.Connect().ok());
        EXPECT_EQ(book::ReadSchemaVersion(raw), 7);
    }
    if (Lite()) {
        EXPECT_EQ(ReadFileCapped(location.file), before);
        return;
    }
    // A server that is not there.
    BookLocation nowhere = location;
    nowhere.host = TestFolder() + QStringLiteral("/no-server");
    opened = SiteBook::Open(nowhere);
    EXPECT_EQ(opened.error.kind, BookFailure::Unreachable);
    EXPECT_TRUE(opened.error.message.startsWith(QStringLiteral("Cannot reach the site book ") + nowhere.Name()))
        << qPrintable(opened.error.message);
}

PORV_BOOK_BACKENDS(BookOpenRefusalTest);

// A book of the first version, as its tables and a few rows of each were
// written then (tests/sitebook/fixtures/book-v1.sql), with three snapshots.
class BookMigrationTest : public BookTest {
protected:
    const QDateTime t0 = QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);

    void WriteFirstVersion()
    {
        QFile fixture(QStringLiteral(SITEBOOK_FIXTURES "/book-v1.sql"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        BookDb raw(location);
        ASSERT_TRUE(raw.Connect().ok());
        try {
            for (QByteArray line : fixture.readAll().split('\n')) {
                line = line.trimmed();
                if (line.isEmpty() || line.startsWith("--"))
                    continue;
                line.chop(1); // the ";"
                raw.Exec(book::SqlFor(GetParam(), QString::fromUtf8(line)));
            }
            const QString insert = QStringLiteral("INSERT INTO snapshots (unit_id, taken_ms, who, pc, version, origin, document) "
                                                  "VALUES (?, ?, 'anna', 'van-3', '8.3', 'manual', ?)");
            raw.Exec(insert, {1, t0.toMSecsSinceEpoch(), BackupToJson(SampleBackup(5, QStringLiteral("Old"), t0))});
            raw.Exec(insert, {1, t0.addDays(1).toMSecsSinceEpoch(), BackupToJson(SampleBackup(5, QStringLiteral("New"), t0.addDays(1)))});
            raw.Exec(insert, {2, t0.toMSecsSinceEpoch(), BackupToJson(SampleBackup(3, QStringLiteral("Mill"), t0))});
            raw.Exec(QStringLiteral("UPDATE journal_changes SET before = ?, after = ? WHERE id = 1"),
                     {QByteArray("Ren\xe9" "e"), QByteArray("Ren\xe9" "e Ball\xff")});
        } catch (const book::SqlFailure &f) {
            FAIL() << qPrintable(f.error.text());
        }
    }

    QStringList Columns(BookDb &db, const QString &table)
    {
        QSqlQuery q = Lite() ? db.Exec(QStringLiteral("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info(?)"), {table})
                             : db.Exec(QStringLiteral("SELECT column_name, data_type, is_nullable, column_default "
                                                      "FROM information_schema.columns WHERE table_name = ? "
                                                      "AND table_schema = current_schema()"),
                                       {table});
        QStringList columns;
        while (q.next())
            columns.append(QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}.join(QLatin1Char(' ')));
        columns.sort();
        return columns;
    }
};

TEST_P(BookMigrationTest, TheFirstVersionKeepsEveryRow)
{
    WriteFirstVersion();
    std::unique_ptr<SiteBook> book = OpenBook(location);
    ASSERT_TRUE(book);
    BookResult<QList<BookSite>> sites = book->Sites();
    ASSERT_EQ(sites.value.size(), 2);
    EXPECT_EQ(sites.value[0].name, QStringLiteral("Harbour"));
    EXPECT_EQ(sites.value[0].address, QStringLiteral("1 Quay Street"));
    BookResult<BookUnit> mill = book->UnitByLabel(QStringLiteral("Mill door"));
    ASSERT_TRUE(mill.ok());
    EXPECT_EQ(mill.value.siteName, QStringLiteral("Mill"));
    EXPECT_EQ(mill.value.transport, UnitTransport::Modem);
    EXPECT_EQ(mill.value.number, QStringLiteral("0123456789"));
    EXPECT_EQ(mill.value.memoryLimit, -1);
    EXPECT_EQ(book->Units().value.size(), 2);

    BookResult<QList<SnapshotInfo>> snapshots = book->Snapshots(1);
    ASSERT_EQ(snapshots.value.size(), 2);
    EXPECT_EQ(snapshots.value[0].taken, t0.addDays(1));
    EXPECT_EQ(snapshots.value[1].who, QStringLiteral("anna"));
    EXPECT_EQ(book->SnapshotBackup(snapshots.value[0].id).value.directory->at(4).name, QByteArray("New 4"));
    EXPECT_EQ(book->Snapshots(2).value.size(), 1);

    BookResult<QList<HistoryItem>> history = book->History(2);
    ASSERT_EQ(history.value.size(), 2);
    EXPECT_TRUE(history.value[0].isSnapshot);
    EXPECT_EQ(history.value[1].entry.kindName, QStringLiteral("clock set"));
    EXPECT_FALSE(history.value[1].entry.confirmed);
    EXPECT_EQ(history.value[1].entry.who, QStringLiteral("ben"));
    BookResult<QList<RecordedChange>> changes = book->JournalChanges(1);
    ASSERT_EQ(changes.value.size(), 2);
    EXPECT_EQ(changes.value[0].before, QByteArray("Ren\xe9" "e"));
    EXPECT_EQ(changes.value[0].after, QByteArray("Ren\xe9" "e Ball\xff"));
    EXPECT_TRUE(changes.value[1].secret);

    // Find knows the latest snapshot of each unit, and only that.
    EXPECT_EQ(book->Find(QStringLiteral("new 3")).value.size(), 1);
    EXPECT_EQ(book->Find(QStringLiteral("Mill 2")).value.size(), 1);
    EXPECT_TRUE(book->Find(QStringLiteral("Old 3")).value.isEmpty());

    // And the tables are those of a new book.
    const BookLocation fresh = NewBook(GetParam());
    { ASSERT_TRUE(OpenBook(fresh)); }
    BookDb migrated(location), made(fresh);
    ASSERT_TRUE(migrated.Connect().ok());
    ASSERT_TRUE(made.Connect().ok());
    for (const char *table : {"book_schema", "sites", "units", "snapshots", "journal", "journal_changes", "find_rows"})
        EXPECT_EQ(Columns(migrated, QLatin1String(table)), Columns(made, QLatin1String(table))) << table;
}

TEST_P(BookMigrationTest, AFailedMigrationLeavesTheBookAsItWas)
{
    WriteFirstVersion();
    BookDb raw(location);
    ASSERT_TRUE(raw.Connect().ok());
    QList<book::SchemaStep> steps = book::BookSchemaSteps();
    steps.append({2, [](BookDb &db) {
                      db.Exec(QStringLiteral("CREATE TABLE later (x INTEGER)"));
                      db.Exec(QStringLiteral("SELECT no_such_column FROM sites"));
                  }});
    BookResult<int> migrated = book::PrepareBookSchema(raw, steps, 3);
    EXPECT_EQ(migrated.error.kind, BookFailure::Migration);
    EXPECT_TRUE(migrated.error.message.contains(location.Name())) << qPrintable(migrated.error.message);
    EXPECT_TRUE(migrated.error.message.contains(QStringLiteral("left as it was")));
    EXPECT_EQ(book::ReadSchemaVersion(raw), 1);
    EXPECT_EQ(raw.Value(QStringLiteral("SELECT count(*) FROM snapshots")).toInt(), 3);
    for (const char *table : {"later", "find_rows"})
        EXPECT_FALSE(raw.Database().tables().contains(QLatin1String(table))) << table;
    EXPECT_FALSE(QSqlQuery(raw.Database()).exec(QStringLiteral("SELECT notes FROM sites")));

    // The same book then opens, migrated.
    EXPECT_EQ(book::PrepareBookSchema(raw).value, book::kBookSchemaVersion);
}

PORV_BOOK_BACKENDS(BookMigrationTest);

} // namespace
} // namespace porv::test
