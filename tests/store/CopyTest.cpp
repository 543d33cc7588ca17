// Copying tests and sequences from one database into another, each backend on the real thing:
// files, and databases on the test run's own PostgreSQL server.

#include "store/DatabaseCopy.h"
#include "store/TestNotes.h"
#include "store/SequenceRepository.h"
#include "store/TestRepository.h"
#include "support/DbContent.h"
#include "support/Must.h"
#include "support/TestDb.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>

#include <unistd.h>

using namespace viscora;
using namespace viscora::test;

namespace {

// What the target should hold after the copy: what it held, then the source's rows under ids
// after its own, renamed where a name was taken.
std::vector<std::string> expectedAfter(const std::vector<Row> &target,
                                       const std::vector<Row> &source,
                                       const std::map<QString, QString> &renamed)
{
    std::map<QString, int> base;
    for (const Row &r : target)
        if (r.table == "RelatedInfo" || r.table == "SequenceName")
            base[r.table] = std::max(base[r.table], r.id);
    std::vector<Row> out;
    for (const char *table :
         {"RelatedInfo", "TestResult", "TestEvents", "SequenceName", "SequenceSetup"}) {
        const QString header = QString::fromLatin1(table).startsWith("Sequence")
                                   ? QStringLiteral("SequenceName")
                                   : QStringLiteral("RelatedInfo");
        for (const Row &r : target)
            if (r.table == table)
                out.push_back(r);
        for (Row r : source)
            if (r.table == table) {
                r.id += base[header];
                if (r.table == header && renamed.count(r.cells[0]))
                    r.cells[0] = renamed.at(r.cells[0]);
                out.push_back(r);
            }
    }
    return lines(out);
}

void addSequence(Database &db, const QString &name, int rb, const std::vector<SequenceStep> &steps)
{
    int id = 0;
    EXPECT_TRUE(SequenceRepository(db).createSequence(name, rb, steps, id).ok);
}

// A target that holds tests and sequences already, one of them named as a source's is.
void fillTarget(TestDb &t)
{
    t.addTest("A", {point(1, 10, 100, 300, 510), point(1, 20, 101, 300, 512)});
    t.addTest("A (2)", {point(1, 10, 100, 600, 700)});
    addSequence(*t.db, "Quick", 1, {{1, 600, 100, 100, 10}, {2, 300, 150, 300, 5}});
}

// Tests with exact fractions, a missing value, events, quotes in every name; sequences whose
// names differ from the target's only by letter case.
void fillSource(TestDb &s, int points = 777)
{
    std::vector<StoredPoint> many;
    for (int i = 0; i < points; ++i)
        many.push_back(point(1 + i / 100, i % 100 + i / 3.0, 100 + i / 7.0, 300, 510.1 + i * 0.1,
                             1e-300 * i, 1));
    s.addTest("A", many);
    ASSERT_TRUE(s.exec("INSERT INTO TestResult VALUES (1, 99, 1, 100, 300, 510, NULL, 1)"));
    TestRepository repo(*s.db);
    ASSERT_TRUE(repo.addEvent("A", {12.5, "gap", "Connection lost for 12 s"}).ok);
    ASSERT_TRUE(repo.addEvent("A", {40, "gap", "it's \"back\""}).ok);
    ASSERT_TRUE(addNote(repo, "A", 41.5, "added 2 ppb polymer; it's \"thick\""));
    int id = 0;
    ASSERT_TRUE(repo.createHeader({"Mud \"7\" 'x'", "it's", "10:00", "\"ACME\"", "a;b"}, id).ok);
    ASSERT_TRUE(repo.insertPoints(id, {point(1, 1, 80, 3, 20, 5, 3500.25)}).ok);
    ASSERT_TRUE(repo.createHeader({"empty", "", "", "", ""}, id).ok);
    addSequence(*s.db, "QUICK", 2, {{1, 60, 80, 3, 1}, {2, 60, 90, 6, 2}, {3, 60, 100, 600, 3}});
    addSequence(*s.db, "Other's \"seq\"", 4, {{1, 1.5, 212, 1.25, 1}});
}

const std::map<QString, QString> kRenamed{{"A", "A (3)"}, {"QUICK", "QUICK (2)"}};

struct Direction {
    Backend from, to;
    const char *name;
};

void PrintTo(const Direction &d, std::ostream *os) { *os << d.name; }

class Copy : public ::testing::TestWithParam<Direction> {};

const Direction kDirections[] = {
    {Backend::SQLite, Backend::PostgreSQL, "FileToServer"},
    {Backend::PostgreSQL, Backend::SQLite, "ServerToFile"},
    {Backend::SQLite, Backend::SQLite, "FileToFile"},
    {Backend::PostgreSQL, Backend::PostgreSQL, "ServerToServer"},
};

std::string directionName(const ::testing::TestParamInfo<Direction> &info)
{
    return info.param.name;
}

class CopyInto : public ::testing::TestWithParam<Backend> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(Store, Copy, ::testing::ValuesIn(kDirections), directionName);
INSTANTIATE_TEST_SUITE_P(Store, CopyInto, kBothBackends, backendName);

TEST_P(Copy, AppendsEverythingAfterTheTargetsOwnWithTakenNamesSuffixed)
{
    TestDb source(GetParam().from), target(GetParam().to);
    fillSource(source);
    fillTarget(target);
    const auto sourceRows = contentOf(*source.db), targetRows = contentOf(*target.db);

    const CopyResult r = copyDatabase(*source.db, *target.db);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(lines(contentOf(*target.db)), expectedAfter(targetRows, sourceRows, kRenamed));
    const CopyCounts expected{3, 779, 3, 2, 4};
    EXPECT_EQ(r.copied, expected);
    EXPECT_EQ(r.read, expected);
    EXPECT_TRUE(must(target.db->integrityProblems()).isEmpty());
    // The source is left as it was, and the copied tests read back by their new names.
    EXPECT_EQ(lines(contentOf(*source.db)), lines(sourceRows));
    EXPECT_EQ(must(TestRepository(*target.db).testNames()),
              (QStringList{"A", "A (2)", "A (3)", "Mud \"7\" 'x'", "empty"}));
    EXPECT_EQ(must(TestRepository(*target.db).storedPoints("Mud \"7\" 'x'")).size(), 1u);
    const auto notes = must(testNotes(TestRepository(*target.db), "A (3)"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].time, 41.5);
    EXPECT_EQ(notes[0].text, "added 2 ppb polymer; it's \"thick\"");
}

TEST_P(Copy, ReadsTheSourceAsItWasWhenTheCopyBegan)
{
    TestDb source(GetParam().from), target(GetParam().to);
    fillSource(source);
    const auto before = contentOf(*source.db);
    // Another program deletes the first test while the copy runs: the others' ids move down.
    auto other = Database::open(source.path, Database::OpenMode::MustExist).db;
    bool deleted = false;
    const CopyResult r = copyDatabase(*source.db, *target.db, [&](const CopyProgress &p) {
        if (p.kind == CopyProgress::Kind::Test && p.index == 2 && !deleted)
            deleted = TestRepository(*other).deleteTest("A").ok;
        return true;
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(lines(contentOf(*target.db)), lines(before));
}

TEST(Copy, EveryBatchSizeCarriesTheSameRows)
{
    TestDb source;
    fillSource(source);
    const auto rows = lines(contentOf(*source.db));
    for (int batch : {1, 3, 64, 256, 1000}) {
        TestDb target;
        const CopyResult r = copyDatabase(*source.db, *target.db, {}, batch);
        ASSERT_TRUE(r.ok) << batch << ": " << r.error.toStdString();
        EXPECT_EQ(lines(contentOf(*target.db)), rows) << batch;
    }
}

TEST_P(CopyInto, AFailureHalfWayLeavesTheTargetAsItWas)
{
    const struct {
        const char *event, *table;
    } failures[] = {
        {"INSERT", "TestResult"}, {"INSERT", "TestEvents"}, {"INSERT", "SequenceSetup"}};
    for (const auto &f : failures) {
        TestDb source, target(GetParam());
        fillSource(source);
        fillTarget(target);
        ASSERT_TRUE(target.failOn(f.event, f.table, "disk full"));
        const auto before = lines(contentOf(*target.db));
        const CopyResult r = copyDatabase(*source.db, *target.db);
        EXPECT_FALSE(r.ok) << f.table;
        EXPECT_FALSE(r.cancelled);
        EXPECT_TRUE(r.error.contains("disk full")) << r.error.toStdString();
        EXPECT_TRUE(r.error.endsWith(" Nothing was copied from " + source.path + " into " +
                                     shownLocation(target.path) + "."))
            << r.error.toStdString();
        EXPECT_EQ(lines(contentOf(*target.db)), before) << f.table;
        // Its connection goes on working.
        EXPECT_TRUE(target.exec("INSERT INTO SequenceName VALUES (9, 'after', 1)"));
    }
}

// Each statement of a copy failing in turn, on the source's side or the target's: the copy is
// reported failed with the target as it was, or the target holds it all; the source is left
// as it was and takes writes again.
TEST_P(CopyInto, ACopyFailingAtAnyStatementIsWholeOrNothing)
{
    std::vector<std::string> sourceRows, targetRows, complete;
    {
        TestDb source(GetParam()), target(GetParam());
        fillSource(source, 20);
        fillTarget(target);
        sourceRows = lines(contentOf(*source.db));
        targetRows = lines(contentOf(*target.db));
        ASSERT_TRUE(copyDatabase(*source.db, *target.db, {}, 8).ok);
        complete = lines(contentOf(*target.db));
    }
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 500);
        TestDb source(GetParam()), target(GetParam());
        fillSource(source, 20);
        fillTarget(target);
        CopyResult r;
        const StruckStatement struck =
            failNth(n, [&] { r = copyDatabase(*source.db, *target.db, {}, 8); });
        const std::string at = "statement " + std::to_string(n) + ": " +
                               struck.statement.toStdString() + " -> " + r.error.toStdString();
        const auto after = lines(contentOf(*target.db));
        EXPECT_EQ(lines(contentOf(*source.db)), sourceRows) << at;
        if (r.ok) {
            EXPECT_EQ(after, complete) << at;
        } else {
            EXPECT_TRUE(r.error.endsWith(" Nothing was copied from " + shownLocation(source.path) +
                                         " into " + shownLocation(target.path) + "."))
                << at;
            EXPECT_EQ(after, targetRows) << at;
        }
        int id = 0;
        EXPECT_TRUE(TestRepository(*source.db).createHeader({"later", "", "", "", ""}, id).ok)
            << at;
        EXPECT_TRUE(TestRepository(*target.db).createHeader({"later", "", "", "", ""}, id).ok)
            << at;
        if (!struck.struck) {
            EXPECT_TRUE(r.ok) << at;
            break;
        }
    }
}

TEST_P(CopyInto, CountsThatDoNotMatchWhatWasReadAreAFailure)
{
    // Points of no test in the target (a damaged old file): they would join the first copied
    // test, which the counts read back give away.
    TestDb source, target(GetParam());
    fillSource(source);
    fillTarget(target);
    ASSERT_TRUE(target.exec("INSERT INTO TestResult VALUES (3, 1, 1, 100, 300, 510, 0, 1)"));
    const auto before = lines(contentOf(*target.db));
    const CopyResult r = copyDatabase(*source.db, *target.db);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.toStdString(),
              "The copy does not match what was read: 3 tests (779 points, 3 events) and 2 "
              "sequences (4 steps) were read, but the target holds 3 tests (780 points, 3 events) "
              "and 2 sequences (4 steps). Nothing was copied from " +
                  source.path.toStdString() + " into " +
                  shownLocation(target.path).toStdString() + ".");
    EXPECT_EQ(lines(contentOf(*target.db)), before);
}

TEST_P(CopyInto, IdsPastTheLargestA32BitIdHoldsAreRefused)
{
    const struct {
        const char *sql;
        const char *said;
    } cases[] = {
        {"UPDATE RelatedInfo SET TestId=2147483646 WHERE TestName='A (2)'",
         "The database holds the most tests it can number."},
        {"UPDATE SequenceName SET SequenceId=2147483647",
         "The database holds the most sequences it can number."},
    };
    for (const auto &c : cases) {
        TestDb source, target(GetParam());
        fillSource(source);
        fillTarget(target);
        ASSERT_TRUE(target.exec(QString::fromLatin1(c.sql)));
        const auto before = lines(contentOf(*target.db));
        const CopyResult r = copyDatabase(*source.db, *target.db);
        EXPECT_FALSE(r.ok) << c.said;
        EXPECT_TRUE(r.error.startsWith(QString::fromLatin1(c.said) + " Nothing was copied from "))
            << r.error.toStdString();
        EXPECT_EQ(lines(contentOf(*target.db)), before) << c.said;
    }
}

TEST_P(CopyInto, ADatabaseIsNotCopiedIntoItself)
{
    TestDb t(GetParam());
    fillTarget(t);
    // However its location is written.
    QStringList locations{t.path};
    if (GetParam() == Backend::SQLite) {
        ASSERT_TRUE(QFile::link(t.path, t.dir.filePath("link.mdb")));
        locations << t.dir.filePath("link.mdb");
    } else {
        const auto s = must(serverSettings(t.path));
        locations << QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                         .arg(s.host)
                         .arg(s.port)
                         .arg(s.database, s.user);
    }
    const auto before = lines(contentOf(*t.db));
    for (const QString &location : locations) {
        const CopyResult r = copyDatabaseTo(*t.db, location);
        EXPECT_FALSE(r.ok) << location.toStdString();
        EXPECT_TRUE(
            r.error.startsWith("A database cannot be copied into itself. Nothing was copied from "))
            << r.error.toStdString();
        EXPECT_EQ(lines(contentOf(*t.db)), before);
    }
}

TEST_P(CopyInto, StoppingTheCopyWritesNothing)
{
    TestDb source, target(GetParam());
    fillSource(source);
    fillTarget(target);
    const auto before = lines(contentOf(*target.db));
    const CopyResult r =
        copyDatabase(*source.db, *target.db, [](const CopyProgress &p) { return p.index < 2; });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.error.startsWith("The copy was stopped. Nothing was copied from "))
        << r.error.toStdString();
    EXPECT_EQ(lines(contentOf(*target.db)), before);
}

TEST(Copy, ProgressNamesEachTestAndSequenceAndTheLongTestsPoints)
{
    TestDb source, target;
    fillSource(source, 25000);
    std::vector<std::string> told;
    std::vector<std::pair<long long, long long>> done;
    const CopyResult r = copyDatabase(*source.db, *target.db, [&](const CopyProgress &p) {
        told.push_back(copyProgressText(p).toStdString());
        done.emplace_back(p.pointsDone, p.pointsTotal);
        return true;
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(told,
              (std::vector<std::string>{
                  "Copying test 1 of 3: A", "Copying test 1 of 3: A (10,000 points)",
                  "Copying test 1 of 3: A (20,000 points)", "Copying test 2 of 3: Mud \"7\" 'x'",
                  "Copying test 3 of 3: empty", "Copying sequence 1 of 2: QUICK",
                  "Copying sequence 2 of 2: Other's \"seq\""}));
    EXPECT_EQ(r.copied.points, 25002);
    // Of every test's points, for a progress bar.
    EXPECT_EQ(done, (std::vector<std::pair<long long, long long>>{{0, 25002},
                                                                  {10000, 25002},
                                                                  {20000, 25002},
                                                                  {25001, 25002},
                                                                  {25002, 25002},
                                                                  {25002, 25002},
                                                                  {25002, 25002}}));
}

TEST(Copy, AnUnreadableSourceIsAFailureAndAFileMadeForTheCopyGoesAgain)
{
    QTemporaryDir dir;
    auto source = Database::open(damagedDatabase(dir), Database::OpenMode::MustExist).db;
    ASSERT_TRUE(source);
    const QString into = dir.filePath("new.mdb");
    const CopyResult r = copyDatabaseTo(*source, into);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith("The database file is damaged: ")) << r.error.toStdString();
    EXPECT_FALSE(QFile::exists(into));
    EXPECT_FALSE(QFile::exists(into + "-wal"));

    // A good copy into a new file keeps it.
    TestDb good;
    fillSource(good);
    const CopyResult ok = copyDatabaseTo(*good.db, into);
    ASSERT_TRUE(ok.ok) << ok.error.toStdString();
    auto copied = Database::open(into, Database::OpenMode::MustExist).db;
    ASSERT_TRUE(copied);
    EXPECT_EQ(lines(contentOf(*copied)), lines(contentOf(*good.db)));
}

TEST_P(CopyInto, TheSourceIsLeftAsItWasReadOrNothingIsCopied)
{
    const QString setUp =
        GetParam() == Backend::SQLite ? "PRAGMA journal_mode" : "SET client_min_messages";
    const struct {
        QStringList failing;
        const char *error; // empty: copied
    } cases[] = {
        // The source's connection is opened again, which ends its reading.
        {{}, ""},
        {{setUp},
         "The reading of the database to copy could not be ended: the connection could not be "
         "opened again: disk I/O error."},
    };
    for (const auto &c : cases) {
        TestDb source(GetParam()), target(GetParam());
        fillSource(source);
        fillTarget(target);
        const auto before = lines(contentOf(*target.db));
        CopyResult r;
        {
            const FailingStatements failing(c.failing, {"ROLLBACK"});
            r = copyDatabase(*source.db, *target.db);
        }
        if (*c.error) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error, QString::fromLatin1(c.error) + " Nothing was copied from " +
                                   shownLocation(source.path) + " into " +
                                   shownLocation(target.path) + ".");
            EXPECT_EQ(lines(contentOf(*target.db)), before);
        } else {
            EXPECT_TRUE(r.ok) << r.error.toStdString();
        }
        // The source reads what others write now, and takes writes again.
        auto other = Database::open(source.path, Database::OpenMode::MustExist).db;
        int id = 0;
        ASSERT_TRUE(TestRepository(*other).createHeader({"later", "", "", "", ""}, id).ok);
        EXPECT_TRUE(must(TestRepository(*source.db).testNames()).contains("later"));
        EXPECT_TRUE(TestRepository(*source.db).deleteTest("later").ok);
    }
}

TEST(Copy, AFileMadeForACopyThatCannotBeRemovedIsSaid)
{
    TestDb source;
    fillSource(source);
    QTemporaryDir dir;
    const QString into = dir.filePath("new.mdb");
    // The folder stops taking changes half-way (root ignores its permissions).
    auto keep = [&](bool on) {
        if (geteuid() == 0)
            return QProcess::execute("chattr", {on ? "+i" : "-i", dir.path()}) == 0;
        return QFile::setPermissions(dir.path(), on ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                    : QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner);
    };
    bool kept = false;
    const CopyResult r = copyDatabaseTo(*source.db, into, [&](const CopyProgress &) {
        kept = keep(true);
        return false;
    });
    if (!kept)
        GTEST_SKIP() << "this file system cannot keep a folder from changing";
    ASSERT_TRUE(keep(false));
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.error.startsWith("The copy was stopped. Nothing was copied from "))
        << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(" into " + into +
                                 ". The file made for the copy could not be "
                                 "removed: " +
                                 into + " ("))
        << r.error.toStdString();
    EXPECT_TRUE(r.error.endsWith(").")) << r.error.toStdString();
    EXPECT_TRUE(QFile::exists(into));
}

TEST(Copy, SummaryAndProgressTexts)
{
    EXPECT_EQ(copySummary({12, 45312, 2, 4, 37}, "postgresql://lab:secret@db.lab/viscora"),
              "Copied 12 tests (45,312 points, 2 events) and 4 sequences (37 steps) into "
              "postgresql://lab@db.lab/viscora.");
    EXPECT_EQ(copySummary({1, 1, 1, 1, 1}, "/data/k7400r.mdb"),
              "Copied 1 test (1 point, 1 event) and 1 sequence (1 step) into /data/k7400r.mdb.");
    EXPECT_EQ(copySummary({}, "host=lab dbname=v password=secret"),
              "Copied 0 tests (0 points, 0 events) and 0 sequences (0 steps) into host=lab "
              "dbname=v password=….");
    EXPECT_EQ(copyProgressText({CopyProgress::Kind::Sequence, 2, 4, "Warm-up", 0}),
              "Copying sequence 2 of 4: Warm-up");
    EXPECT_EQ(copyProgressText({CopyProgress::Kind::Test, 3, 12, "Mud 1", 600000}),
              "Copying test 3 of 12: Mud 1 (600,000 points)");
}

// Values at the edges of what a double and a text hold arrive as they were, whichever way the
// rows go (a server takes them as one stream): the smallest and largest numbers, digits a
// shorter text would lose, a missing value, and texts with the characters a stream escapes.
TEST_P(Copy, EveryValueArrivesExactly)
{
    TestDb source(GetParam().from), target(GetParam().to);
    int id = 0;
    TestRepository repo(*source.db);
    ASSERT_TRUE(repo.createHeader({"edges", "", "", "", ""}, id).ok);
    const double values[] = {5e-324,
                             2.2250738585072014e-308,
                             1.7976931348623157e308,
                             -2.5,
                             0.30000000000000004,
                             -123456789.123456789,
                             1.0 / 3.0,
                             1e-300,
                             9007199254740993.0};
    std::vector<StoredPoint> points;
    int step = 0;
    for (double v : values)
        points.push_back(point(++step, v, -v, v, v / 7, v, v));
    ASSERT_TRUE(repo.insertPoints(id, points).ok);
    ASSERT_TRUE(source.exec("INSERT INTO TestResult VALUES (1, 99, NULL, NULL, NULL, NULL, NULL, "
                            "NULL)"));
    for (const char *text :
         {"tab\there", "line\nbreak\r\nend", "back\\slash \\N", "quote ' \"", "°F ± µ", ""})
        ASSERT_TRUE(repo.addEvent("edges", {1.5, "gap", QString::fromUtf8(text)}).ok) << text;
    const auto before = lines(contentOf(*source.db));
    const CopyResult r = copyDatabase(*source.db, *target.db);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(lines(contentOf(*target.db)), before);
    // Read back by the repository, the numbers are the very same doubles.
    const auto stored = must(TestRepository(*target.db).storedPoints("edges"));
    ASSERT_EQ(stored.size(), points.size() + 1);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(stored[i].time),
                  std::bit_cast<std::uint64_t>(points[i].time))
            << values[i];
        EXPECT_EQ(std::bit_cast<std::uint64_t>(stored[i].temperature),
                  std::bit_cast<std::uint64_t>(points[i].temperature))
            << values[i];
    }
    EXPECT_TRUE(std::isnan(stored.back().time));
}
