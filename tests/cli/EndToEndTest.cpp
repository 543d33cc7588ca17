// viscora-cli against k7400r-sim over a real pseudo-terminal, both as built.

#include "core/Version.h"
#include "device/PortAssignment.h"
#include "support/CliProcess.h"
#include "support/JsonReader.h"
#include "support/SixSpeeds.h"
#include "support/TestDb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <optional>

using namespace viscora::test;

namespace {

// A database file and the simulator at RATE times real time, on a link beside the file; `base`
// points viscora-cli at both.
struct Lab {
    TestDb t;
    QString link = t.dir.filePath("ttyK7400R");
    QStringList base{"--db", t.path, "--port", link};
    std::optional<Simulator> sim;

    // FILL writes to the database before it is closed for the programs; OPTIONS go to the
    // simulator.
    explicit Lab(const char *rate, const std::function<void(TestDb &)> &fill = {},
                 const QStringList &options = {})
    {
        if (fill)
            fill(t);
        t.db.reset();
        sim.emplace(QStringList{"--rate", rate, "--link", link} + options);
    }
    bool started() const { return !sim->device.isEmpty(); }

    // Starts `run` of a long one-step sequence as its own process and waits until it has
    // printed (stored) `rows` rows; what it printed so far.
    QByteArray startLongRun(QProcess &run, const QString &test, int rows)
    {
        EXPECT_EQ(runCli(base + QStringList{"new-sequence", "Long", "600,150,300,1"}).code, 0);
        run.start(QStringLiteral(VISCORA_CLI_BIN), base + QStringList{"run", "Long", test});
        EXPECT_TRUE(run.waitForStarted(kEventWaitMs));
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (out.count('\n') < rows && waited.elapsed() < kEventWaitMs &&
               run.state() == QProcess::Running) {
            run.waitForReadyRead(200);
            out += run.readAllStandardOutput();
        }
        return out;
    }
};

} // namespace

TEST(EndToEnd, CliDrivesTheSimulatorOverAPseudoTerminal)
{
    QTemporaryDir kept;
    const QString state = kept.filePath("sim.state");
    Lab lab("100",
            [](TestDb &t) {
                EXPECT_TRUE(t.exec("INSERT INTO SequenceName VALUES (1, 'Quick', 1)"));
                EXPECT_TRUE(t.exec("INSERT INTO SequenceSetup VALUES (1, 1, 30, 150, 300, 10)"));
                EXPECT_TRUE(t.exec("INSERT INTO SequenceSetup VALUES (1, 2, 30, 160, 600, 10)"));
            },
            {"--state", state});
    ASSERT_TRUE(lab.started());
    // The simulator's saved state says whether its test is running.
    auto running = [&] {
        QFile f(state);
        return !f.open(QIODevice::ReadOnly) || f.readLine().startsWith("running 1");
    };

    ProcessResult r = runCli(lab.base + QStringList{"download", "Quick"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Sent 2 step(s) of Quick with R1-B1.\n");
    r = runCli(lab.base + QStringList{"start"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // 60 simulated seconds at 100x, then the end of the test.
    QElapsedTimer waited;
    waited.start();
    while (running() && waited.elapsed() < kEventWaitMs)
        QThread::msleep(50);
    ASSERT_FALSE(running());
    r = runCli(lab.base + QStringList{"retrieve", "From the simulator", "--fluid-id", "WBM"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + 2) << r.out.toStdString(); // the header, then each step's end
    EXPECT_TRUE(lines[1].startsWith("1\t30\t")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("2\t30\t")) << lines[2].toStdString();
    EXPECT_EQ(runCli({"--db", lab.t.path, "tests"}).out, "1\tFrom the simulator\n");
}

// A six-speed test recorded from the simulator, then its analysis as JSON from the binary.
TEST(EndToEnd, RheologyJsonOfARecordedTest)
{
    Lab lab("200");
    ASSERT_TRUE(lab.started());
    // Warm to 120 degF at 600 rpm, then the six speeds.
    ASSERT_EQ(runCli(lab.base + QStringList{"new-sequence", "Six", "240,120,600,30", "30,120,600,5",
                                            "30,120,300,5", "30,120,200,5", "30,120,100,5",
                                            "30,120,6,5", "30,120,3,5"})
                  .code,
              0);
    const ProcessResult run = runCli(lab.base + QStringList{"run", "Six", "Mud 1"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();

    for (const char *units : {"EI", "SI"}) {
        QStringList args{"--db", lab.t.path};
        if (QString::fromLatin1(units) == "SI")
            args << "--si";
        const ProcessResult r = runCli(args + QStringList{"rheology", "Mud 1", "--json"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const auto json = parseJson(r.out.toStdString());
        ASSERT_TRUE(json) << r.out.toStdString();
        EXPECT_EQ((*json)["test"].text, "Mud 1");
        EXPECT_EQ((*json)["units"].text, units);
        const auto &curves = (*json)["curves"].items;
        ASSERT_FALSE(curves.empty()) << r.out.toStdString();
        // The six speeds at 120 degF end the last flow curve, with every field value.
        const JsonValue &c = curves.back();
        ASSERT_GE(c["readings"].items.size(), 6u) << r.out.toStdString();
        EXPECT_EQ(c["readings"].items.back()["rpm"].number, 3);
        for (const char *key : {"AV", "PV", "YP", "LSYP", "n", "K", "na", "Ka"})
            EXPECT_EQ(c["field"][key].kind, JsonValue::Kind::Number) << key;
        EXPECT_EQ(c["models"].keys().size(), 5u);
        EXPECT_EQ(c["recommended"].kind, JsonValue::Kind::String);
    }
    const ProcessResult text = runCli({"--db", lab.t.path, "rheology", "Mud 1"});
    EXPECT_TRUE(text.out.startsWith("Rheology of Mud 1\n")) << text.out.toStdString();
}

// The lab's standard mud sequence on a known Herschel-Bulkley fluid with gels: the six speeds,
// a 10 s rest and a 3 rpm gel step, a 10 min rest and another. The analysis gives back the
// fluid and both gels by their labels.
TEST(EndToEnd, StandardMudSequenceOnAKnownFluid)
{
    Lab lab("1000", {}, {"--fluid", "hb:10,0.6,0.7", "--gel", "15,25"});
    ASSERT_TRUE(lab.started());
    ASSERT_EQ(
        runCli(lab.base + QStringList{"new-sequence", "API mud", "60,120,600,1", "60,120,300,1",
                                      "60,120,200,1", "60,120,100,1", "60,120,6,1", "60,120,3,1",
                                      "10,120,0,1", "30,120,3,1", "600,120,0,1", "30,120,3,1"})
            .code,
        0);
    const ProcessResult run = runCli(lab.base + QStringList{"run", "API mud", "Known HB"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();

    const ProcessResult r = runCli({"--db", lab.t.path, "rheology", "Known HB", "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const auto json = parseJson(r.out.toStdString());
    ASSERT_TRUE(json) << r.out.toStdString();
    const auto &curves = (*json)["curves"].items;
    ASSERT_EQ(curves.size(), 1u) << r.out.toStdString();
    const JsonValue &c = curves[0];
    const JsonValue &hb = c["models"]["herschel_bulkley"];
    EXPECT_NEAR(hb["tau_y"].number, 10, 0.2);
    EXPECT_NEAR(hb["K"].number, 0.6, 0.012);
    EXPECT_NEAR(hb["n"].number, 0.7, 0.014);
    const auto &gels = c["gels"].items;
    ASSERT_EQ(gels.size(), 2u);
    EXPECT_EQ(gels[0]["label"].text, "10-s gel");
    EXPECT_EQ(gels[0]["rest"].number, 10);
    EXPECT_NEAR(gels[0]["gel"].number, 15, 0.1);
    EXPECT_EQ(gels[1]["label"].text, "10-min gel");
    EXPECT_NEAR(gels[1]["gel"].number, 25, 0.1);
    // Neither the rests nor the gel steps are flow readings.
    const auto &readings = c["readings"].items;
    ASSERT_EQ(readings.size(), 10u);
    for (std::size_t i = 0; i < readings.size(); ++i)
        EXPECT_EQ(readings[i]["used"].boolean, i < 6) << i;
    EXPECT_EQ(readings[6]["rpm"].number, 0);
}

// A user whose locale writes a decimal comma gets the same numbers, on the screen and on paper.
TEST(EndToEnd, NumbersAreTheSameInALocaleWithADecimalComma)
{
    TestDb t;
    // A power-law fluid: every number has decimals.
    t.addTest("Mud", sixSpeedPoints([](double rate) { return 12.3 * std::pow(rate, 0.61); }));
    t.db.reset();
    QTemporaryDir locales;
    QProcess make;
    make.start("localedef", {"-i", "de_DE", "-f", "UTF-8", locales.filePath("de_DE.UTF-8")});
    ASSERT_TRUE(make.waitForFinished(kEventWaitMs));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    QProcessEnvironment german = QProcessEnvironment::systemEnvironment();
    german.insert("LOCPATH", locales.path());
    german.insert("LC_ALL", "de_DE.UTF-8");
    const ProcessResult check = run("/usr/bin/printf", {"%.1f", "0.5"}, german);
    ASSERT_EQ(check.out, "0,5") << "the locale does not write a decimal comma";

    auto pdfText = [](const QString &pdf) { return run("pdftotext", {"-layout", pdf, "-"}).out; };
    for (const QStringList &args :
         {QStringList{"rheology", "Mud"}, {"rheology", "Mud", "--json"}, {"show", "Mud"}}) {
        const ProcessResult plain = runCli(QStringList{"--db", t.path} + args);
        ASSERT_EQ(plain.code, 0) << plain.err.toStdString();
        EXPECT_EQ(runCli(QStringList{"--db", t.path} + args, german).out.toStdString(),
                  plain.out.toStdString())
            << args.join(' ').toStdString();
    }
    const QString plain = t.dir.filePath("plain.pdf"), comma = t.dir.filePath("comma.pdf");
    ASSERT_EQ(runCli({"--db", t.path, "report", "Mud", plain}).code, 0);
    ASSERT_EQ(runCli({"--db", t.path, "report", "Mud", comma}, german).code, 0);
    EXPECT_EQ(pdfText(comma).toStdString(), pdfText(plain).toStdString());
}

// A long report tells its progress a line at a time off a terminal; ^C stops it and leaves
// neither the file nor its temporary one, and an older file as it was. Its summary is one
// line per step.
TEST(EndToEnd, AnInterruptedReportLeavesNoFile)
{
    TestDb t;
    std::vector<viscora::StoredPoint> points;
    for (int i = 0; i < 40000; ++i)
        points.push_back(point(1 + i / 4000, i % 4000, 100, 300, 510 + i % 7));
    t.addTest("Long", points);
    t.db.reset();
    const QString pdf = t.dir.filePath("long.pdf");
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older");
    }
    QProcess report;
    report.setReadChannel(QProcess::StandardError);
    report.start(QStringLiteral(VISCORA_CLI_BIN), {"--db", t.path, "report", "Long", pdf});
    QByteArray err;
    while (!err.contains('\n') && report.waitForReadyRead(60000))
        err += report.readAllStandardError();
    EXPECT_TRUE(err.startsWith("Drawing page 1 of ")) << err.toStdString();
    EXPECT_TRUE(err.contains(" (0%)\n")) << err.toStdString();
    ::kill(static_cast<pid_t>(report.processId()), SIGINT);
    ASSERT_TRUE(report.waitForFinished(60000));
    err += report.readAllStandardError();
    EXPECT_EQ(report.exitCode(), 1);
    EXPECT_TRUE(
        err.contains(("Report: The report was stopped; " + pdf + " was not written.\n").toUtf8()))
        << err.toStdString();
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "older");
    EXPECT_EQ(QDir(t.dir.path()).entryList({"long*"}, QDir::Files | QDir::Hidden),
              QStringList{"long.pdf"});

    const QString summary = t.dir.filePath("summary.pdf");
    const ProcessResult brief = runCli({"--db", t.path, "report", "Long", summary, "--summary"});
    ASSERT_EQ(brief.code, 0) << brief.err.toStdString();
    EXPECT_EQ(brief.err, "");
    const QString text = run("pdftotext", {summary, "-"}).out;
    EXPECT_TRUE(text.contains("Summary: the last reading of each step, 10 of the test's 40000 "
                              "points."))
        << text.toStdString();
}

TEST(EndToEnd, AbsentPortIsReported)
{
    TestDb t;
    t.db.reset();
    const ProcessResult r =
        runCli({"--db", t.path, "--port", t.dir.filePath("no-such-tty"), "stop"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Comport Error: Fail to open comport")) << r.err.toStdString();
}

TEST(EndToEnd, RunRecordsAndAnInterruptStopsWithTheRowsKept)
{
    Lab lab("20");
    ASSERT_TRUE(lab.started());
    QProcess run;
    // Rows are printed as they are stored; wait for a few, then interrupt.
    QByteArray out = lab.startLongRun(run, "Interrupted", 3);
    ASSERT_GE(out.count('\n'), 3) << run.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(run.processId()), SIGINT);
    ASSERT_TRUE(run.waitForFinished(kEventWaitMs));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0);
    out += run.readAllStandardOutput();
    EXPECT_TRUE(run.readAllStandardError().contains("Stopped: the rows stored so far are kept."));
    const int printed = static_cast<int>(out.count('\n'));
    const ProcessResult shown = runCli({"--db", lab.t.path, "show", "Interrupted"});
    EXPECT_EQ(shown.out.count('\n'), printed + 1);
}

// Another program cannot delete a test being recorded; once its recorder is killed outright,
// the test can go at once, without waiting for a heartbeat to go stale.
TEST(EndToEnd, ARecordingKilledOutrightFreesItsTestAtOnce)
{
    Lab lab("20");
    ASSERT_TRUE(lab.started());
    QProcess recorder;
    ASSERT_GE(lab.startLongRun(recorder, "Killed", 2).count('\n'), 2)
        << recorder.readAllStandardError().toStdString();
    const ProcessResult refused = runCli({"--db", lab.t.path, "delete", "Killed"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("is being recorded")) << refused.err.toStdString();
    ::kill(static_cast<pid_t>(recorder.processId()), SIGKILL);
    ASSERT_TRUE(recorder.waitForFinished(kEventWaitMs));
    const ProcessResult deleted = runCli({"--db", lab.t.path, "delete", "Killed"});
    EXPECT_EQ(deleted.code, 0) << deleted.err.toStdString();
}

TEST(EndToEnd, CalibrateAndLogOverAPseudoTerminal)
{
    Lab lab("40");
    ASSERT_TRUE(lab.started());
    ProcessResult r = runCli(lab.base + QStringList{"calibrate", "100"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << r.out.toStdString();
    EXPECT_FALSE(lines[2].contains("N/A")) << r.out.toStdString();

    QProcess log;
    log.setWorkingDirectory(lab.t.dir.path());
    log.start(QStringLiteral(VISCORA_CLI_BIN),
              lab.base + QStringList{"log", "--speed", "300", "--rate", "1", "--file", "run.csv",
                                     "--seconds", "4"});
    ASSERT_TRUE(log.waitForFinished(kEventWaitMs));
    EXPECT_EQ(log.exitCode(), 0) << log.readAllStandardError().toStdString();
    QFile f(lab.t.dir.filePath("run.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    EXPECT_TRUE(
        data.startsWith("Accu_Time(Sec),Clock_Time,S_Stress(dyn/cm2),Speed(Rpm),Visc(cP)\r\n"));
    EXPECT_GE(data.count('\n'), 3) << data.toStdString();
}

TEST(EndToEnd, RecordedChecksAgainstAKnownNewtonianFluidPassOrFailOverAPseudoTerminal)
{
    const struct {
        const char *scale;
        QString last;
        QString line800;
    } cases[] = {
        {"1", "Calibration check 1: Passed", "800\t0.0\t0.0\t800\tpass"},
        {"1.05", "Calibration check 1: FAILED", "800\t40.0\t5.0\t840\tfail"},
    };
    for (const auto &c : cases) {
        Lab lab("100", {}, {"--fluid", "newtonian:100", "--stress-scale", c.scale});
        ASSERT_TRUE(lab.started());
        ASSERT_EQ(runCli(lab.base + QStringList{"fluid", "add", "N100", "--lot", "B7", "--expiry",
                                                "2099-12-31", "20C,110", "25C,100", "40C,75"})
                      .code,
                  0);
        const ProcessResult r =
            runCli(lab.base + QStringList{"calibrate", "--fluid", "N100", "--temperature", "25C"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 6) << r.out.toStdString();
        EXPECT_EQ(lines[4], c.line800) << c.scale;
        EXPECT_EQ(lines[5], c.last) << c.scale;
        const ProcessResult pdf = runCli(
            lab.base + QStringList{"calibration", "1", "--pdf", lab.t.dir.filePath("c.pdf")});
        EXPECT_EQ(pdf.code, 0) << pdf.err.toStdString();
    }
}

TEST(EndToEnd, SimulatorEndsWithTheProgramThatStartedIt)
{
    QTemporaryDir dir;
    const QString link = dir.filePath("tty");
    // A parent that starts the simulator and ends once the simulator has made its link.
    QProcess parent;
    parent.start("bash", {"-c", QStringLiteral("'%1' --exit-with-parent --link '%2' >/dev/null & "
                                               "until [ -e '%2' ]; do sleep 0.05; done")
                                    .arg(QStringLiteral(VISCORA_SIM_BIN), link)});
    ASSERT_TRUE(parent.waitForFinished(kEventWaitMs));
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo::exists(link) && waited.elapsed() < kEventWaitMs)
        QThread::msleep(50);
    EXPECT_FALSE(QFileInfo::exists(link)); // it removed its link on the way out
}

TEST(EndToEnd, SavedPortAssignmentIsUsedAndCommOverridesIt)
{
    TestDb t;
    t.db.reset();
    const QString link = t.dir.filePath("ttyK7400R");
    Simulator sim({"--rate", "100", "--link", link});
    ASSERT_FALSE(sim.device.isEmpty());
    // The user's settings folder, as the Serial Ports dialog leaves it.
    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config.path());
    ASSERT_TRUE(viscora::PortAssignment(config.filePath("viscora/viscora.conf"))
                    .save({{1, link.toStdString()}}));

    ProcessResult r = runCli({"--db", t.path, "start"}, env);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    r = runCli({"--db", t.path, "--comm", "1=" + t.dir.filePath("no-such-tty"), "start"}, env);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Comm Port Error: Fail to open comm port")) << r.err.toStdString();
    r = runCli({"ports"}, env);
    EXPECT_TRUE(r.out.contains(link + "\t-\tComm 1\tok\t-\n")) << r.out.toStdString();

    // The simulated instrument as a port's device: the CLI starts it itself.
    r = runCli({"--db", t.path, "--comm", "1=simulated", "stop"}, env);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("viscora-cli: simulated K7400R on /dev/pts/"))
        << r.err.toStdString();
}

TEST(EndToEnd, EveryProgramTellsItsVersionWithoutADisplay)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    const QString version = QString::fromLatin1(viscora::versionText());
    struct Program {
        const char *path, *name;
    } programs[] = {{VISCORA_APP_BIN, "viscora"},
                    {VISCORA_CLI_BIN, "viscora-cli"},
                    {VISCORA_SIM_BIN, "k7400r-sim"}};
    for (const Program &p : programs) {
        const ProcessResult r = run(QString::fromLatin1(p.path), {"--version"}, env);
        EXPECT_EQ(r.code, 0) << p.name << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("%1 %2\n").arg(p.name, version)) << p.name;
    }
}

// A lab's shared server as the database: a real-time run recorded from the simulator into
// it, then shown and exported from it, with the programs as built.
TEST(EndToEnd, RunShowAndExportOnAServer)
{
    TestDb server(viscora::Backend::PostgreSQL);
    server.db.reset();
    const QString link = server.dir.filePath("ttyK7400R");
    Simulator sim({"--rate", "100", "--link", link});
    ASSERT_FALSE(sim.device.isEmpty());
    const QStringList base{"--db", server.path, "--port", link};
    ASSERT_EQ(
        runCli(base + QStringList{"new-sequence", "Quick", "30,150,300,5", "30,160,600,5"}).code,
        0);
    const ProcessResult run =
        runCli(base + QStringList{"run", "Quick", "On the server", "--company", "Lab"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const int printed = static_cast<int>(run.out.count('\n'));
    EXPECT_GE(printed, 10) << run.out.toStdString();

    EXPECT_EQ(runCli({"--db", server.path, "tests"}).out, "1\tOn the server\n");
    const ProcessResult shown = runCli({"--db", server.path, "show", "On the server"});
    ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
    EXPECT_EQ(shown.out.count('\n'), printed + 1); // the header, then every row printed
    const QString book = server.dir.filePath("server.xlsx");
    const ProcessResult exported = runCli({"--db", server.path, "export", "On the server", book});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    EXPECT_EQ(exported.out, QStringLiteral("Wrote %1 (%2 points).\n").arg(book).arg(printed));
    EXPECT_GT(QFileInfo(book).size(), 1000);
    EXPECT_EQ(runCli({"--db", server.path, "check"}).out, "ok\n");
}

// A server location is never taken with its password in it, and a server that cannot be
// reached is named in the error once, without one.
TEST(EndToEnd, ServerLocationsThatCannotBeUsed)
{
    ProcessResult r = runCli({"--db", "postgresql://lab:secret@localhost/viscora", "tests"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Database Error: --db: a password does not belong in the database location, "
                     "where others can read it: put it in ~/.pgpass or PGPASSWORD\n");
    r = runCli({"--db", "host=/nonexistent-folder port=1 dbname=viscora", "tests"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("Database Error: Unexpected Error: ")) << r.err.toStdString();
    EXPECT_EQ(r.err.count("host=/nonexistent-folder"), 1) << r.err.toStdString();
}

// A write the server refuses halfway is told in one line, the driver's own chatter about
// the aborted transaction left out, and nothing of it stays.
TEST(EndToEnd, AFailedWriteOnAServerSaysOnlyWhy)
{
    TestDb server(viscora::Backend::PostgreSQL);
    server.addTest("kept", {point(1, 1, 100, 300, 510), point(1, 2, 100, 300, 515)});
    ASSERT_TRUE(server.failOn("DELETE", "TestResult", "the disk is full"));
    const ProcessResult r = runCli({"--db", server.path, "delete", "kept"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("the disk is full")) << r.err.toStdString();
    EXPECT_EQ(runCli({"--db", server.path, "show", "kept"}).out.count('\n'), 3);
}

// viscora-cli opens what the window would: --db, else the server remembered for the user, else
// k7400r.mdb here; a remembered server that cannot be reached is a failure naming it, never a
// stray file, and a location that names no file, or loosens its locking, is refused.
TEST(EndToEnd, TheDatabaseIsFoundAsTheWindowFindsIt)
{
    QTemporaryDir here, config;
    TestDb server(viscora::Backend::PostgreSQL), file;
    server.addTest("on the server", {});
    file.addTest("in the file", {});
    const QString unreachable = "host=/nonexistent-folder port=1 dbname=viscora";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config.path());
    auto remember = [&](const QString &location) {
        QSettings s(config.filePath("viscora/viscora.conf"), QSettings::IniFormat);
        s.setValue("database/server", location);
    };
    auto cli = [&](const QStringList &args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(here.path());
        p.start(QStringLiteral(VISCORA_CLI_BIN), args);
        p.waitForFinished(kEventWaitMs);
        return ProcessResult{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                             QString::fromUtf8(p.readAllStandardError())};
    };
    const QString fileOption = "file:" + here.filePath("k7400r.mdb");
    const struct {
        QString remembered;
        QStringList args;
        int code;
        QString out, err; // err: how it begins
    } cases[] = {
        {server.path, {"tests"}, 0, "1\ton the server\n", ""},
        {server.path, {"--db", file.path, "tests"}, 0, "1\tin the file\n", ""},
        {unreachable, {"tests"}, 1, "", "Database Error: Unexpected Error: "},
        {"",
         {"--db", " ", "tests"},
         1,
         "",
         "Database Error: --db: no database location was given\n"},
        {"",
         {"--db", fileOption + "?vfs=unix-none", "tests"},
         1,
         "",
         "Database Error: --db: SQLite's options in a database location (vfs=unix-none) could "
         "turn off the locking that keeps the file safe for several programs: give the file's "
         "path alone\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        remember(c.remembered);
        const ProcessResult r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err.toStdString().rfind(c.err.toStdString(), 0), 0u) << r.err.toStdString();
        EXPECT_EQ(QDir(here.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{});
    }
    remember(unreachable);
    const ProcessResult r = cli({"tests"});
    EXPECT_EQ(r.err.count("host=/nonexistent-folder"), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith(" It is the database remembered in " +
                               config.filePath("viscora/viscora.conf") +
                               ": --db LOCATION opens another.\n"))
        << r.err.toStdString();
}

// A check that finds many problems names the first ones and counts the rest.
TEST(EndToEnd, CheckNamesTheFirstProblemsAndCountsTheRest)
{
    TestDb t;
    std::vector<viscora::StoredPoint> points;
    for (int i = 0; i < 500; ++i)
        points.push_back(point(1 + i / 100, i % 100, 100, 300, 510 + i));
    t.addTest("t", points);
    // The index no longer says what its table holds.
    ASSERT_TRUE(t.exec("PRAGMA writable_schema=ON"));
    ASSERT_TRUE(t.exec("UPDATE sqlite_master SET sql='CREATE INDEX TestResultByTest ON "
                       "TestResult (TestId, Time, StepNo)' WHERE name='TestResultByTest'"));
    t.db.reset();
    const ProcessResult r = runCli({"--db", t.path, "check"});
    EXPECT_EQ(r.code, 1);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 11) << r.out.toStdString();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(lines[i].endsWith(" missing from index TestResultByTest"))
            << lines[i].toStdString();
    EXPECT_TRUE(QRegularExpression("^… and [0-9]+ more problems$").match(lines[10]).hasMatch())
        << lines[10].toStdString();
    EXPECT_EQ(r.err, "Database Error: The database file is damaged: " + lines[0] + "\n");
}
