#include "store/Database.h"
#include "store/DatabaseLocator.h"
#include "store/TestRepository.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace viscora;
using viscora::test::ScriptedPrompter;
using viscora::test::TestDb;
using viscora::test::must;

namespace {

QStringList tablesOf(Database &db)
{
    QStringList t;
    QSqlQuery q(db.sql());
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    while (q.next())
        t << q.value(0).toString();
    return t;
}

QStringList columnsOf(Database &db, const QString &table)
{
    QStringList c;
    QSqlQuery q(db.sql());
    q.exec(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(")"));
    while (q.next())
        c << q.value(1).toString();
    return c;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Restores the current folder, which the locating procedure changes.
struct CwdGuard {
    QString saved = QDir::currentPath();
    ~CwdGuard() { QDir::setCurrent(saved); }
};

} // namespace

TEST(Database, CreatesTheFourTablesInColumnOrder)
{
    QTemporaryDir dir;
    auto opened = Database::open(dir.filePath("k7400r.mdb"), Database::OpenMode::CreateIfMissing);
    ASSERT_TRUE(opened.db) << opened.message.toStdString();
    // The four tables, and two of our own beside them.
    EXPECT_EQ(tablesOf(*opened.db), (QStringList{"Recordings", "RelatedInfo", "SequenceName",
                                                 "SequenceSetup", "TestEvents", "TestResult"}));
    EXPECT_EQ(columnsOf(*opened.db, "RelatedInfo"),
              (QStringList{"TestId", "TestName", "MudId", "SampleTime", "CompanyName", "Desc"}));
    EXPECT_EQ(columnsOf(*opened.db, "TestResult"),
              (QStringList{"TestId", "StepNo", "Time", "Temperature", "Speed", "Shearstress", "Gel",
                           "Rbfactor"}));
    EXPECT_EQ(columnsOf(*opened.db, "SequenceName"),
              (QStringList{"SequenceId", "SequenceName", "Rbfactor"}));
    EXPECT_EQ(columnsOf(*opened.db, "SequenceSetup"),
              (QStringList{"SequenceId", "StepNo", "Time", "Temperature", "Speed", "RecordRate"}));
}

TEST(Database, EmptyFileGetsTablesAndMissingFileIsNotFound)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath("k7400r.mdb");
    writeFile(empty, {});
    auto opened = Database::open(empty, Database::OpenMode::MustExist);
    ASSERT_TRUE(opened.db);
    EXPECT_EQ(tablesOf(*opened.db).size(), 6);

    auto missing = Database::open(dir.filePath("nothere.mdb"), Database::OpenMode::MustExist);
    EXPECT_FALSE(missing.db);
    EXPECT_EQ(missing.error, Database::OpenError::NotFound);
    EXPECT_FALSE(QFile::exists(dir.filePath("nothere.mdb")));
}

TEST(Database, ForeignFileIsRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("k7400r.mdb");
    const QByteArray junk = QByteArray("Standard Jet DB") + QByteArray(4096, '\x5a');
    writeFile(path, junk);
    auto opened = Database::open(path, Database::OpenMode::MustExist);
    EXPECT_FALSE(opened.db);
    EXPECT_EQ(opened.error, Database::OpenError::Other);
    EXPECT_FALSE(opened.message.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk);
}

TEST(Database, ReadOnlyFileWithoutTablesIsAnError)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files";
    QTemporaryDir dir;
    const QString path = dir.filePath("k7400r.mdb");
    writeFile(path, {});
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    auto opened = Database::open(path, Database::OpenMode::MustExist);
    EXPECT_FALSE(opened.db);
}

TEST(Database, LockedByAnotherProgramIsAClearError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("k7400r.mdb");
    auto first = Database::open(path, Database::OpenMode::CreateIfMissing);
    ASSERT_TRUE(first.db);
    int id = 0;
    ASSERT_TRUE(TestRepository(*first.db).createHeader({"t", "", "", "", ""}, id).ok);
    QSqlQuery hold(first.db->sql());
    ASSERT_TRUE(hold.exec("BEGIN EXCLUSIVE"));
    auto second = Database::open(path, Database::OpenMode::MustExist, 100);
    if (second.db) { // the schema may already be readable; writing is what the lock stops
        const DbResult r = TestRepository(*second.db).deleteTest("t");
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains("locked")) << r.error.toStdString();
    } else {
        EXPECT_TRUE(second.message.contains("locked")) << second.message.toStdString();
    }
    hold.exec("ROLLBACK");
}

TEST(Database, TransactionRollsBackOnFailure)
{
    QTemporaryDir dir;
    auto opened = Database::open(dir.filePath("k7400r.mdb"), Database::OpenMode::CreateIfMissing);
    Database &db = *opened.db;
    const DbResult r = db.transaction([&] {
        QSqlQuery q(db.sql());
        q.exec("INSERT INTO SequenceName VALUES (1, 'a', 1)");
        return DbResult::failure("stop");
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "stop");
    QSqlQuery q(db.sql());
    q.exec("SELECT COUNT(*) FROM SequenceName");
    q.next();
    EXPECT_EQ(q.value(0).toInt(), 0);
}

TEST(FindFile, NameMatchesInAnyLetterCase)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("K7400r.MDB"), {});
    EXPECT_EQ(QFileInfo(findFileCaseInsensitive(dir.path(), "k7400r.mdb")).fileName(),
              "K7400r.MDB");
    EXPECT_TRUE(findFileCaseInsensitive(dir.path(), "other.mdb").isEmpty());
}

TEST(DatabaseFileName, LastTenCharacters)
{
    EXPECT_TRUE(hasDatabaseFileName("/x/k7400r.mdb"));
    EXPECT_TRUE(hasDatabaseFileName("/x/Copy of K7400r.mdb"));
    EXPECT_TRUE(hasDatabaseFileName("/x/oldk7400r.mdb"));
    EXPECT_FALSE(hasDatabaseFileName("/x/k7400r.mdb.bak"));
    EXPECT_FALSE(hasDatabaseFileName("/x/k7400.mdb"));
}

TEST(LocateDatabase, FoundInTheCurrentFolderInAnyCase)
{
    CwdGuard guard;
    QTemporaryDir dir;
    writeFile(dir.filePath("K7400R.mdb"), {});
    QDir::setCurrent(dir.path());
    ScriptedPrompter p;
    Located l = locateDatabase(p);
    EXPECT_EQ(l.status, Located::Status::Opened);
    EXPECT_TRUE(p.fileRequests.empty());
    EXPECT_TRUE(p.shown.empty());
}

TEST(LocateDatabase, AsksWithTheDialogAndCancelEnds)
{
    CwdGuard guard;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    ScriptedPrompter p;
    Located l = locateDatabase(p);
    EXPECT_EQ(l.status, Located::Status::Cancelled);
    ASSERT_EQ(p.fileRequests.size(), 1u);
    const FileDialogRequest &r = p.fileRequests[0];
    EXPECT_EQ(r.title, "Unable to find the k7400r.mdb file location");
    EXPECT_EQ(r.filter, "(*.mdb)|*.mdb");
    EXPECT_EQ(r.proposedName, "K7400r.mdb");
    EXPECT_EQ(QDir(QString::fromStdString(r.initialDir)), QDir(dir.path()));
    EXPECT_TRUE(r.fileMustExist);
    EXPECT_TRUE(r.pathMustExist);
    EXPECT_FALSE(QFile::exists(dir.filePath("k7400r.mdb")));
}

TEST(LocateDatabase, ChosenFolderBecomesCurrentAndWrongNamesAskAgain)
{
    CwdGuard guard;
    QTemporaryDir start, other;
    writeFile(other.filePath("Copy of K7400r.mdb"), {});
    writeFile(other.filePath("k7400r.mdb.bak"), {});
    QDir::setCurrent(start.path());
    ScriptedPrompter p;
    p.files = {other.filePath("k7400r.mdb.bak").toStdString(),
               other.filePath("Copy of K7400r.mdb").toStdString()};
    Located l = locateDatabase(p);
    ASSERT_EQ(l.status, Located::Status::Opened);
    EXPECT_EQ(p.fileRequests.size(), 2u);
    EXPECT_EQ(QDir(QDir::currentPath()), QDir(other.path()));
    EXPECT_EQ(QFileInfo(l.db->path()).fileName(), "Copy of K7400r.mdb");
}

TEST(LocateDatabase, UnexpectedErrorEndsWithItsDescription)
{
    CwdGuard guard;
    QTemporaryDir dir;
    writeFile(dir.filePath("k7400r.mdb"), QByteArray(2048, 'x'));
    QDir::setCurrent(dir.path());
    ScriptedPrompter p;
    Located l = locateDatabase(p);
    EXPECT_EQ(l.status, Located::Status::Failed);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].text.rfind("Unexpected Error: ", 0), 0u) << p.shown[0].text;
    EXPECT_GT(p.shown[0].text.size(), std::string("Unexpected Error: ").size());
    EXPECT_EQ(p.shown[0].title, "");
    EXPECT_EQ(p.shown[0].buttons, Buttons::Ok);
}

TEST(LocateDatabase, ANamedDatabaseOpensWithoutTheDialog)
{
    CwdGuard guard;
    QTemporaryDir start, other;
    QDir::setCurrent(start.path());
    writeFile(start.filePath("k7400r.mdb"), {}); // not the one named
    TestDb made;
    made.addTest("named", {});
    TestDb server(Backend::PostgreSQL);
    server.addTest("on the server", {});
    struct Case {
        QString location;
        const char *test;
    } cases[] = {{made.path, "named"}, {server.path, "on the server"}};
    for (const Case &c : cases) {
        ScriptedPrompter p;
        Located l = locateDatabase(p, c.location);
        ASSERT_EQ(l.status, Located::Status::Opened) << c.location.toStdString();
        EXPECT_TRUE(p.fileRequests.empty());
        EXPECT_TRUE(p.shown.empty());
        EXPECT_EQ(must(TestRepository(*l.db).testNames()), QStringList{c.test});
    }
    // A file's folder is the run's current folder, as for a picked one.
    EXPECT_EQ(QDir(QDir::currentPath()), QDir(made.dir.path()));
}

TEST(LocateDatabase, ANamedDatabaseThatCannotBeUsedEndsTheProgram)
{
    CwdGuard guard;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    struct Case {
        QString location;
        std::string shown;
    } cases[] = {
        // A mistyped file is not made: the lab's tests are elsewhere.
        {dir.filePath("k7400R.mdb"),
         "Unexpected Error: Could not find file '" + dir.filePath("k7400R.mdb").toStdString() +
             "'."},
        {"postgresql://lab:secret@localhost/viscora",
         "Unexpected Error: a password does not belong in the database location, where others "
         "can read it: put it in ~/.pgpass or PGPASSWORD"},
    };
    for (const Case &c : cases) {
        ScriptedPrompter p;
        Located l = locateDatabase(p, c.location);
        EXPECT_EQ(l.status, Located::Status::Failed);
        EXPECT_TRUE(p.fileRequests.empty());
        ASSERT_EQ(p.shown.size(), 1u);
        EXPECT_EQ(p.shown[0].text, c.shown);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("k7400R.mdb")));
}
