// Finding the database at start: the file in the current folder, the dialog that asks for it,
// and a database named for the run.

#include "app/DatabaseLocator.h"
#include "dbsetup/DatabaseChoice.h"
#include "store/TestRepository.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

using namespace viscora;
using viscora::test::must;
using viscora::test::ScriptedPrompter;
using viscora::test::Shown;
using viscora::test::TestDb;

namespace {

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
    EXPECT_FALSE(r.fileMustExist); // a new name makes a new database (below)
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

TEST(LocateDatabase, ARememberedSettingThatNamesNoServerIsShownAndNothingOpens)
{
    CwdGuard guard;
    QTemporaryDir dir, config;
    writeFile(dir.filePath("k7400r.mdb"), {}); // the file it must not open in the server's place
    QDir::setCurrent(dir.path());
    const DatabaseChoice choice(config.filePath("viscora.conf"));
    QSettings(choice.file(), QSettings::IniFormat).setValue("database/server", "/tmp/x.mdb");
    ScriptedPrompter p;
    const Located l = locateDatabase(p, choice, "");
    EXPECT_EQ(l.status, Located::Status::Failed);
    EXPECT_FALSE(l.db);
    EXPECT_TRUE(p.fileRequests.empty());
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].text, "The database remembered in " + choice.file().toStdString() +
                                   " is not a server's location: '/tmp/x.mdb'. Start with --db "
                                   "LOCATION and choose the database again under Tools → "
                                   "Database...");
    EXPECT_EQ(p.shown[0].title, "Database Error");
    // --db opens what it names, whatever is remembered.
    ScriptedPrompter q;
    EXPECT_EQ(locateDatabase(q, choice, dir.filePath("k7400r.mdb")).status,
              Located::Status::Opened);
    EXPECT_TRUE(q.shown.empty());
}

// A remembered server that cannot be opened offers Retry, another database or Quit, and never
// opens the file in the current folder in its place.
TEST(LocateDatabase, ARememberedServerThatCannotBeOpenedOffersRetryChooseOrQuit)
{
    CwdGuard guard;
    QTemporaryDir dir, config;
    QDir::setCurrent(dir.path());
    TestDb file;
    file.addTest("in the file", {});
    file.db.reset(); // its log written back into it
    ASSERT_TRUE(QFile::copy(file.path, dir.filePath("k7400r.mdb")));
    TestDb down(Backend::PostgreSQL), other(Backend::PostgreSQL);
    down.addTest("on the server", {});
    other.addTest("on another server", {});
    down.db.reset();
    const QString name = down.server->name();
    down.server->asOwner("ALTER DATABASE " + name + " ALLOW_CONNECTIONS false");
    const DatabaseChoice choice(config.filePath("viscora.conf"));
    ASSERT_EQ(choice.setServer(down.path), "");

    enum class Then { Nothing, ServerUp, OtherServer, TheFile };
    const struct {
        const char *what;
        std::deque<Answer> answers;
        Then chosen; // what the Database dialog, or the server meanwhile, does
        Located::Status status;
        const char *test;
    } cases[] = {
        {"quit", {Answer::Quit}, Then::Nothing, Located::Status::Cancelled, ""},
        {"retry, then quit",
         {Answer::Retry, Answer::Quit},
         Then::Nothing,
         Located::Status::Cancelled,
         ""},
        {"retry once it is back",
         {Answer::Retry},
         Then::ServerUp,
         Located::Status::Opened,
         "on the server"},
        {"another server",
         {Answer::Choose},
         Then::OtherServer,
         Located::Status::Opened,
         "on another server"},
        {"the file", {Answer::Choose}, Then::TheFile, Located::Status::Opened, "in the file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(choice.setServer(down.path), "");
        ScriptedPrompter p;
        p.answers = c.answers;
        if (c.chosen == Then::ServerUp)
            p.onMessage = [&](const Shown &) {
                down.server->asOwner("ALTER DATABASE " + name + " ALLOW_CONNECTIONS true");
            };
        int dialogs = 0;
        const Located l = locateDatabase(p, choice, "", [&] {
            ++dialogs;
            choice.setServer(c.chosen == Then::OtherServer ? other.path : QString());
        });
        EXPECT_EQ(l.status, c.status);
        ASSERT_EQ(p.shown.size(), c.answers.size());
        for (const Shown &s : p.shown) {
            EXPECT_EQ(s.text.rfind("Unexpected Error: ", 0), 0u) << s.text;
            EXPECT_NE(s.text.find(down.path.toStdString()), std::string::npos) << s.text;
            const std::string end = "\n\nIt is the database remembered in " +
                                    choice.file().toStdString() +
                                    ". Retry, choose another database, or quit.";
            EXPECT_EQ(s.text.substr(s.text.size() - std::min(s.text.size(), end.size())), end);
            EXPECT_EQ(s.title, "Database Error");
            EXPECT_EQ(s.buttons, Buttons::RetryChooseQuit);
            EXPECT_EQ(s.icon, Icon::Critical);
        }
        EXPECT_EQ(dialogs, c.answers.back() == Answer::Choose ? 1 : 0);
        EXPECT_TRUE(p.fileRequests.empty());
        if (*c.test) {
            ASSERT_TRUE(l.db);
            EXPECT_EQ(must(TestRepository(*l.db).testNames()), QStringList{c.test});
        } else {
            EXPECT_FALSE(l.db);
        }
        down.server->asOwner("ALTER DATABASE " + name + " ALLOW_CONNECTIONS false");
    }
    down.server->asOwner("ALTER DATABASE " + name + " ALLOW_CONNECTIONS true");
}

// A location that names no file is refused as given, never taken for one in the current
// folder.
TEST(LocateDatabase, ABlankLocationIsRefused)
{
    CwdGuard guard;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    ScriptedPrompter p;
    EXPECT_EQ(locateDatabase(p, " ").status, Located::Status::Failed);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].text, "Unexpected Error: no database location was given");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
}

// A name that is not there yet makes a new, empty database once the operator says Yes; No
// asks for the file again.
TEST(LocateDatabase, ANewNameMakesAnEmptyDatabaseOnceConfirmed)
{
    CwdGuard guard;
    QTemporaryDir start, other;
    QDir::setCurrent(start.path());
    const QString made = other.filePath("lab k7400r.mdb");
    ScriptedPrompter p;
    p.files = {made.toStdString(), made.toStdString()};
    p.answers = {Answer::No, Answer::Yes};
    Located l = locateDatabase(p);
    ASSERT_EQ(l.status, Located::Status::Opened);
    EXPECT_EQ(p.fileRequests.size(), 2u);
    ASSERT_EQ(p.shown.size(), 2u);
    for (const Shown &s : p.shown) {
        EXPECT_EQ(s.text, "There is no database file " + made.toStdString() +
                              ". Make a new, empty database there?");
        EXPECT_EQ(s.title, "New Database");
        EXPECT_EQ(s.buttons, Buttons::YesNo);
        EXPECT_EQ(s.icon, Icon::Question);
    }
    EXPECT_TRUE(QFileInfo(made).isFile());
    EXPECT_EQ(QDir(QDir::currentPath()), QDir(other.path()));
    EXPECT_EQ(must(TestRepository(*l.db).testNames()), QStringList{});

    // A folder that cannot hold it is said, and the dialog comes again.
    QTemporaryDir locked;
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner);
    ScriptedPrompter q;
    q.files = {locked.filePath("k7400r.mdb").toStdString()};
    if (!QFileInfo(locked.path()).isWritable()) { // not so for root
        EXPECT_EQ(locateDatabase(q).status, Located::Status::Cancelled);
        ASSERT_EQ(q.shown.size(), 2u);
        EXPECT_EQ(q.shown[1].text.rfind("The database could not be made: ", 0), 0u)
            << q.shown[1].text;
        EXPECT_EQ(q.shown[1].title, "Database Error");
        EXPECT_EQ(q.fileRequests.size(), 2u);
    }
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

namespace {
struct Start {
    Located located;
    size_t dialogs;
};
} // namespace

// The window opens the file it last worked in when the current folder has no k7400r.mdb (a
// start from the desktop, in the home folder); the current folder's own file comes first, and
// --db changes nothing remembered.
TEST(LocateDatabase, TheLastFileOpensAgainWhenTheFolderHasNone)
{
    CwdGuard guard;
    QTemporaryDir home, lab, bench, config;
    const DatabaseChoice choice(config.filePath("viscora.conf"));
    const QString labFile = lab.filePath("k7400r.mdb");
    auto start = [&](const QString &folder, std::deque<std::string> files = {},
                     const QString &option = {}) {
        QDir::setCurrent(folder);
        ScriptedPrompter p;
        p.files = std::move(files);
        Located l = locateDatabase(p, choice, option);
        return Start{std::move(l), p.fileRequests.size()};
    };

    // First start: nothing remembered, the file is made where the operator says.
    auto first = start(home.path(), {labFile.toStdString()});
    ASSERT_EQ(first.located.status, Located::Status::Opened);
    EXPECT_EQ(first.dialogs, 1u);
    EXPECT_EQ(choice.lastFile(), labFile);
    int id = 0;
    ASSERT_TRUE(TestRepository(*first.located.db)
                    .createHeader({"kept", "mud", "10:00", "ACME", ""}, id)
                    .ok);
    first.located.db.reset();

    // From the home folder again: no dialog, the lab's file and folder.
    auto again = start(home.path());
    ASSERT_EQ(again.located.status, Located::Status::Opened);
    EXPECT_EQ(again.dialogs, 0u);
    EXPECT_EQ(must(TestRepository(*again.located.db).testNames()), QStringList{"kept"});
    EXPECT_EQ(QDir(QDir::currentPath()), QDir(lab.path()));
    again.located.db.reset();

    // A folder with its own file opens that one, which is then the last.
    TestDb benchDb;
    benchDb.db.reset();
    ASSERT_TRUE(QFile::copy(benchDb.path, bench.filePath("k7400r.mdb")));
    auto own = start(bench.path());
    EXPECT_EQ(own.dialogs, 0u);
    EXPECT_EQ(QFileInfo(own.located.db->path()).absoluteFilePath(),
              QFileInfo(bench.filePath("k7400r.mdb")).absoluteFilePath());
    EXPECT_EQ(choice.lastFile(), QFileInfo(bench.filePath("k7400r.mdb")).absoluteFilePath());
    own.located.db.reset();

    // --db is for its run only.
    auto named = start(home.path(), {}, labFile);
    EXPECT_EQ(named.located.status, Located::Status::Opened);
    EXPECT_EQ(choice.lastFile(), QFileInfo(bench.filePath("k7400r.mdb")).absoluteFilePath());
    named.located.db.reset();

    // A remembered file that is gone: the dialog, as before.
    ASSERT_TRUE(QFile::remove(bench.filePath("k7400r.mdb")));
    auto gone = start(home.path());
    EXPECT_EQ(gone.located.status, Located::Status::Cancelled);
    EXPECT_EQ(gone.dialogs, 1u);
}
