#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <optional>

#include <sys/stat.h>

#include "common/IniSettingsStore.h"
#include "external/logdb/LogDb.h"
#include "external/netware/NetWareCodes.h"
#include "external/netware/SiteFile.h"
#include "filelist/FileListStore.h"
#include "monitor/LogWriterLock.h"
#include "support/BigSite.h"
#include "support/PostgresServer.h"
#include "support/TestEnvironment.h"
#include "support/TestSite.h"
#include "tools/CtlRun.h"

namespace tavrel {
namespace {

// A query whose unaliased expressions are headed by their text as written, as SQLite heads
// them, whichever log it reads.
const char* const kHeadingsQuery =
    "SELECT User, COUNT(*), Max(Mins) + 1, UCase(Max(File)), Max(Opens) AS Most, "
    "Min(Opens) Least FROM Log "
    "WHERE User = 'alice' GROUP BY User";
const char* const kHeadings =
    R"h("User","COUNT(*)","Max(Mins) + 1","upper(Max(File))","Most","Least")h";

// tavrelctl's files, scan, log and watch commands, run as separate processes on a site
// file, settings and program folder of their own.
class CtlCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_environment = test::programEnvironment(m_dir);
        saveSite(test::makeTestSite(m_dir.path()));
    }

    void saveSite(const NetWareSite& site) {
        ASSERT_EQ(SiteFile(m_dir.filePath("site.json")).save(site), QString());
    }
    test::CommandRun run(const QStringList& args) const {
        return test::runTavrelctl(args, m_environment);
    }
    IniSettingsStore settings() const { return IniSettingsStore(m_dir.filePath("config")); }
    QString database() const { return m_dir.filePath("app/tavrel.mdb"); }
    // The Log rows as "USER Opens Mins Opened", in user order.
    QStringList rows() const {
        LogDb db;
        if (!db.open(database())) {
            return {};
        }
        QStringList result;
        for (const QVariantList& row :
             db.exec("SELECT User, Opens, Mins, Opened FROM Log ORDER BY User").rows) {
            result.append(QStringLiteral("%1 %2 %3 %4")
                              .arg(row[0].toString(), row[1].toString(), row[2].toString(),
                                   row[3].toString()));
        }
        return result;
    }

    // The clock minute of the last stored scan, as the log keeps it for every writer.
    QString storedMinute() const {
        LogDb db;
        return db.open(database())
                   ? db.exec("SELECT Minute FROM StoredScan").rows.value(0).value(0).toString()
                   : QString();
    }
    // Runs tavrelctl watch until it printed the given number of lines, then sends SIGTERM.
    QStringList watchLines(const QStringList& args, int count) {
        QProcess watch;
        watch.setProcessEnvironment(m_environment);
        watch.start(QStringLiteral(TAVRELCTL_PATH), QStringList{"watch"} + args);
        QStringList lines;
        QElapsedTimer waited;
        waited.start();
        while (lines.size() < count && waited.elapsed() < 30000) {
            watch.waitForReadyRead(1000);
            while (watch.canReadLine()) {
                lines.append(QString::fromUtf8(watch.readLine()).trimmed());
            }
        }
        watch.terminate();  // SIGTERM
        EXPECT_TRUE(watch.waitForFinished(30000));
        EXPECT_EQ(watch.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(watch.exitCode(), 0) << watch.readAllStandardError().toStdString();
        return lines;
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
};

TEST_F(CtlCommandTest, FilesFollowTheEditorsRules) {
    test::CommandRun r = run({"files", "list"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QString());

    EXPECT_EQ(run({"files", "add", "G:\\APPS\\ORDERS.DBF", "  Orders", "file  "}).exitCode, 0);
    EXPECT_EQ(run({"files", "add", "H:\\CUSTOMER.DBF", QString(60, QLatin1Char('c'))}).exitCode, 0);
    const QString listed = QStringLiteral(
                               "1\tG:\\APPS\\ORDERS.DBF\tOrders file\n"
                               "2\tH:\\CUSTOMER.DBF\t") +
                           QString(55, QLatin1Char('c')) + QLatin1Char('\n');
    EXPECT_EQ(run({"files", "list"}).out, listed);

    struct Refusal {
        QStringList args;
        const char* message;
    };
    const Refusal refusals[] = {
        {{"files", "add", "g:\\apps\\orders.dbf"}, "Unable to save. This item already exists."},
        {{"files", "add", "G:\\APPS\\MISSING.DBF"},
         "Unable to save. No file G:\\APPS\\MISSING.DBF exists on drive G:."},
        {{"files", "add", "D:\\"}, "Invalid file! File must reside on file server."},
        {{"files", "delete", "3"}, "there is no file number 3 (the list has 2 files)"},
        {{"files", "delete", "one"}, "there is no file number one"},
    };
    for (const Refusal& refusal : refusals) {
        r = run(refusal.args);
        EXPECT_EQ(r.exitCode, 1) << refusal.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(refusal.message))) << r.err.toStdString();
    }
    EXPECT_EQ(run({"files", "list"}).out, listed);
    EXPECT_EQ(run({"files", "frobnicate"}).exitCode, 2);

    EXPECT_EQ(run({"files", "delete", "1"}).exitCode, 0);
    EXPECT_TRUE(run({"files", "list"}).out.startsWith("1\tH:\\CUSTOMER.DBF\t"));
}

TEST_F(CtlCommandTest, ScanPrintsTheTreeAsTheWindowShowsIt) {
    test::CommandRun r = run({"scan"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              QStringLiteral("Status: No files exist. Click the Add File Button to add some.\n"));

    IniSettingsStore store = settings();
    ASSERT_TRUE(SaveFileEntry(store, 1, "G:\\APPS\\ORDERS.DBF", QString()));
    ASSERT_TRUE(SaveFileEntry(store, 2, "H:\\CUSTOMER.DBF", QString()));
    r = run({"scan", "--no-details"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Tree\n"
                                    "  G:\\APPS\\ORDERS.DBF[3]\n"
                                    "    ALICE\n"
                                    "    BOB\n"
                                    "    ADMIN\n"
                                    "  H:\\CUSTOMER.DBF[0]\n"
                                    "Status: Idle\n"));

    r = run({"scan"});
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("\n    ALICE\n      Connection No: 3\n      Task No: 1\n")))
        << r.out.toStdString();
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("      Network Address: IPX:0000ABCD:00A0C91E2F30:4003\n")));

    r = run({"scan", "--json", "--no-details"});
    EXPECT_EQ(r.exitCode, 0);
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(json.value("status").toString(), QStringLiteral("Idle"));
    const QJsonObject root = json.value("nodes").toArray().at(0).toObject();
    EXPECT_EQ(root.value("text").toString(), QStringLiteral("Tree"));
    EXPECT_EQ(root.value("tag").toString(), QStringLiteral("1"));
    EXPECT_EQ(root.value("image").toString(), QStringLiteral("tree"));
    const QJsonObject orders = root.value("children").toArray().at(0).toObject();
    EXPECT_TRUE(orders.value("tag").toString().startsWith(QStringLiteral("2,")));
    EXPECT_EQ(orders.value("children").toArray().at(1).toObject().value("tag").toString(),
              QStringLiteral("3,4"));

    EXPECT_EQ(run({"scan", "--frobnicate"}).exitCode, 2);
}

// "files" beside the tree's nodes: the server's own spelling, numbers, lists and an ISO
// login time with its offset, for programs; what was not looked up is null.
TEST_F(CtlCommandTest, ScanJsonListsTheFilesForPrograms) {
    NetWareSite site = test::makeTestSite(m_dir.path());
    site.servers[0].objects[1].name = QStringLiteral("Alice");
    site.faults.append({"NWScanConnectionsUsingFile", nwcode::kAccessDenied,
                        "SYS:APPS\\CUSTOMER.DBF", std::nullopt, QString()});
    saveSite(site);
    m_environment.insert("TZ", "Europe/Berlin");
    IniSettingsStore store = settings();
    ASSERT_TRUE(SaveFileEntry(store, 1, "G:\\APPS\\ORDERS.DBF", "Orders"));
    ASSERT_TRUE(SaveFileEntry(store, 2, "G:\\APPS\\GONE.DBF", QString()));
    ASSERT_TRUE(SaveFileEntry(store, 3, "H:\\CUSTOMER.DBF", QString()));

    const auto files = [&](const QStringList& args) {
        const test::CommandRun r = run(args);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();  // CUSTOMER.DBF could not be scanned
        return QJsonDocument::fromJson(r.out.toUtf8()).object().value("files").toArray();
    };
    QJsonArray listed = files({"scan", "--json"});
    ASSERT_EQ(listed.size(), 3);
    const QJsonObject orders = listed.at(0).toObject();
    EXPECT_EQ(orders.value("path").toString(), QStringLiteral("G:\\APPS\\ORDERS.DBF"));
    EXPECT_EQ(orders.value("description").toString(), QStringLiteral("Orders"));
    EXPECT_EQ(orders.value("server").toString(), QStringLiteral("FS1"));
    EXPECT_EQ(orders.value("found"), QJsonValue(true));
    EXPECT_TRUE(orders.value("error").isNull());
    const QJsonArray holders = orders.value("holders").toArray();
    ASSERT_EQ(holders.size(), 3);
    const QJsonObject alice = holders.at(0).toObject();
    EXPECT_EQ(alice, (QJsonObject{{"user", "Alice"},
                                  {"connection", 3},
                                  {"task", 1},
                                  {"openMode", "Shareable"},
                                  {"fileRights", QJsonArray{"Read", "Deny Read"}},
                                  {"directoryRights", QJsonArray{"Read"}},
                                  {"locked", false},
                                  {"loginTime", "2003-06-09T08:05:00+02:00"},
                                  {"networkAddress", "IPX:0000ABCD:00A0C91E2F30:4003"}}))
        << QJsonDocument(alice).toJson().toStdString();
    EXPECT_EQ(holders.at(1).toObject().value("locked"), QJsonValue(true));
    EXPECT_EQ(holders.at(1).toObject().value("loginTime").toString(),
              QStringLiteral("2026-12-06T23:59:59+01:00"));
    EXPECT_EQ(listed.at(1).toObject(), (QJsonObject{{"path", "G:\\APPS\\GONE.DBF"},
                                                    {"description", ""},
                                                    {"server", QJsonValue()},
                                                    {"found", false},
                                                    {"error", QJsonValue()},
                                                    {"holders", QJsonArray()}}));
    EXPECT_EQ(listed.at(2).toObject().value("error").toString(), QStringLiteral("Access denied"));

    listed = files({"scan", "--json", "--no-details"});
    const QJsonObject bare = listed.at(0).toObject().value("holders").toArray().at(0).toObject();
    EXPECT_TRUE(bare.value("directoryRights").isNull());
    EXPECT_TRUE(bare.value("networkAddress").isNull());
    EXPECT_EQ(bare.value("user").toString(), QStringLiteral("Alice"));
}

TEST_F(CtlCommandTest, ScanOnTheDemoSite) {
    m_environment.remove("TAVREL_SITE");  // the demo site, written into the program's folder
    ASSERT_EQ(run({"files", "add", "G:\\APPS\\ORDERS.DBF", "Sales orders"}).exitCode, 0);
    ASSERT_EQ(run({"files", "add", "K:\\LEDGER.DAT"}).exitCode, 0);
    const test::CommandRun r = run({"scan"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* line :
         {"  G:\\APPS\\ORDERS.DBF[3]\n    ALICE\n      Connection No: 3\n", "  K:\\LEDGER.DAT[2]\n",
          "      Directory Rights: ", "      Login Time: ", "      Network Address: IPX:"}) {
        EXPECT_TRUE(r.out.contains(QLatin1String(line))) << line << "\n" << r.out.toStdString();
    }
    EXPECT_TRUE(QFile::exists(m_dir.filePath("app/site.json")));
}

TEST_F(CtlCommandTest, ScanExitsOneWhenAFileCouldNotBeScannedAndTwoWhenNoneCould) {
    IniSettingsStore store = settings();
    ASSERT_TRUE(SaveFileEntry(store, 1, "G:\\APPS\\ORDERS.DBF", QString()));
    ASSERT_TRUE(SaveFileEntry(store, 2, "H:\\CUSTOMER.DBF", QString()));
    const QString orders = "G:\\APPS\\ORDERS.DBF";
    const struct {
        QStringList failing;
        int exitCode;
    } cases[] = {{{orders}, 1}, {{orders, "H:\\CUSTOMER.DBF"}, 2}};
    for (const auto& c : cases) {
        for (const QString& path : c.failing) {
            ASSERT_EQ(run({"site", "fail", "NWScanConnectionsUsingFile", "0x8996", "--path", path})
                          .exitCode,
                      0);
        }
        const test::CommandRun r = run({"scan", "--no-details"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out.toStdString();
        EXPECT_TRUE(r.out.startsWith("Tree\n  G:\\APPS\\ORDERS.DBF[Error : "))
            << r.out.toStdString();
    }
}

TEST_F(CtlCommandTest, ASignalEndsAHungServerCommandAtOnce) {
    // A Samba site whose status command hangs, and leaves a child of its own.
    QFile site(m_dir.filePath("site.json"));
    ASSERT_TRUE(site.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QString pidFile = m_dir.filePath("sleep.pid");
    site.write(
        QJsonDocument(
            QJsonObject{
                {"backend", "samba"},
                {"status",
                 QJsonArray{"sh", "-c", "sleep 1000 & echo $! > '" + pidFile + "'; wait"}},
                {"drives", QJsonArray{QJsonObject{
                               {"letter", "G"}, {"share", "data"}, {"folder", m_dir.path()}}}},
            })
            .toJson());
    site.close();
    QFile(m_dir.filePath("held.txt")).open(QIODevice::WriteOnly);
    IniSettingsStore store = settings();
    ASSERT_TRUE(SaveFileEntry(store, 1, "G:\\held.txt", QString()));

    QProcess scan;
    scan.setProcessEnvironment(m_environment);
    scan.start(QStringLiteral(TAVRELCTL_PATH), {"scan"});
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(pidFile) || QFile(pidFile).size() == 0) {
        ASSERT_LT(waited.elapsed(), 10000) << "the status command did not start";
        QThread::msleep(20);
    }
    QFile pids(pidFile);
    ASSERT_TRUE(pids.open(QIODevice::ReadOnly));
    const pid_t sleeper = pid_t(pids.readAll().trimmed().toInt());
    ASSERT_GT(sleeper, 0);
    scan.terminate();
    // Well inside the command's time-out of 20 seconds.
    ASSERT_TRUE(scan.waitForFinished(10000));
    EXPECT_NE(scan.exitCode(), 0);
    EXPECT_TRUE(scan.readAllStandardOutput().contains("(Samba server not read: sh was ended"));
    // Gone, or a zombie left for whoever adopted it to reap.
    const auto alive = [sleeper] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(sleeper));
        return stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z ");
    };
    waited.restart();
    while (alive() && waited.elapsed() < 10000) {
        QThread::msleep(20);
    }
    EXPECT_FALSE(alive()) << "the command's child outlived it";
}

TEST_F(CtlCommandTest, ScanEndsOnAPathNoServerHolds) {
    IniSettingsStore store = settings();
    QFile local(m_dir.filePath("local/notes.txt"));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.close();
    ASSERT_TRUE(SaveFileEntry(store, 1, "D:\\notes.txt", QString()));
    const test::CommandRun r = run({"scan"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.endsWith("Status: Unable to parse path for file D:\\notes.txt.\n"))
        << r.out.toStdString();
}

TEST_F(CtlCommandTest, LogKeepsTheUsageLogAcrossRuns) {
    IniSettingsStore store = settings();
    ASSERT_TRUE(SaveFileEntry(store, 1, "G:\\APPS\\ORDERS.DBF", QString()));

    test::CommandRun r = run({"log"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(rows(), QStringList({"ADMIN 1 0 -1", "ALICE 1 0 -1", "BOB 1 0 -1"}));
    EXPECT_EQ(store.GetSetting("Tavrel", "Log", "LastScanDate"),
              QDate::currentDate().toString(Qt::ISODate));

    // A run in the clock minute of the one before records the close but no minute.
    const QString firstMinute = storedMinute();
    ASSERT_EQ(run({"site", "close", "3", "G:\\APPS\\ORDERS.DBF"}).exitCode, 0);
    ASSERT_EQ(run({"log"}).exitCode, 0);
    const QString m = storedMinute() == firstMinute ? "0" : "1";
    EXPECT_EQ(rows(),
              QStringList({"ADMIN 1 " + m + " -1", "ALICE 1 " + m + " 0", "BOB 1 " + m + " -1"}));
    const QStringList kept = rows();

    // A server error says nothing about who holds the file: its rows stay as they were.
    ASSERT_EQ(run({"site", "fail", "NWScanConnectionsUsingFile", "0x8996", "--path",
                   "G:\\APPS\\ORDERS.DBF"})
                  .exitCode,
              0);
    ASSERT_EQ(run({"log"}).exitCode, 0);
    EXPECT_EQ(rows(), kept);
    ASSERT_EQ(run({"site", "clear-faults"}).exitCode, 0);

    // Another writer storing results: this run skips its update and says so.
    LogWriterLock other(database());
    ASSERT_EQ(other.acquire(), QString());
    r = run({"log"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("log not updated: ")) << r.err.toStdString();
    other.release();
    EXPECT_EQ(rows(), kept);

    // Taken off the list, the file's open rows are closed at once; headings keep an
    // alias as written.
    r = run({"files", "delete", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(rows(),
              QStringList({"ADMIN 1 " + m + " 0", "ALICE 1 " + m + " 0", "BOB 1 " + m + " 0"}));
    EXPECT_EQ(run({"query", "SELECT COUNT(*) AS Total FROM Log"}).out, "\"Total\"\n\"3\"\n");
    EXPECT_EQ(run({"query", kHeadingsQuery}).out.section('\n', 0, 0).toStdString(), kHeadings);
}

TEST_F(CtlCommandTest, ASharedLogIsSetMigratedToStoredInAndQueried) {
    TAVREL_REQUIRE_POSTGRES();
    const QString uri = test::PostgresServer::shared().newDatabase();
    ASSERT_FALSE(uri.isEmpty());
    IniSettingsStore store = settings();
    ASSERT_TRUE(SaveFileEntry(store, 1, "G:\\APPS\\ORDERS.DBF", QString()));
    ASSERT_TRUE(store.SaveSetting("Tavrel", "Log", "Station", "DESK1"));
    ASSERT_EQ(run({"log"}).exitCode, 0);

    test::CommandRun r = run({"log", "migrate", "--to", uri});
    EXPECT_EQ(r.out, "3 rows copied, 0 already there, as station DESK1\n") << r.err.toStdString();
    r = run({"log", "migrate", "--to", uri});
    EXPECT_EQ(r.out, "0 rows copied, 3 already there, as station DESK1\n") << r.err.toStdString();

    r = run({"log", "location", "postgresql://tavrel:secret@dbhost/tavrel"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              "tavrelctl log location: The address holds a password; put it in ~/.pgpass "
              "or PGPASSWORD instead.\n");
    r = run({"log", "location", uri});
    EXPECT_EQ(r.out, uri + "\n");

    // Station names: one in a case or spacing of its own is refused, as is an empty one.
    EXPECT_EQ(run({"log", "station", "desk 1"}).err,
              "tavrelctl log station: The shared log has a station named 'DESK1' already; "
              "'desk 1' differs from it only in letter case or spaces. Use that name, or one of "
              "its own.\n");
    EXPECT_EQ(run({"log", "station", " "}).exitCode, 1);
    EXPECT_EQ(run({"log", "station"}).out, "DESK1\n");
    r = run({"log", "station", "default"});
    EXPECT_TRUE(r.out.endsWith("@" + QSysInfo::machineHostName() + "\n")) << r.out.toStdString();
    EXPECT_EQ(run({"log", "station", "DESK1"}).out, "DESK1\n");

    // The desk goes on storing into the shared log, from the rows it copied there.
    ASSERT_EQ(run({"site", "close", "3", "G:\\APPS\\ORDERS.DBF"}).exitCode, 0);
    r = run({"log"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = run({"query", "SELECT User, Opens, Opened, Station FROM Log WHERE User = 'alice'"});
    EXPECT_EQ(r.out, "\"User\",\"Opens\",\"Opened\",\"Station\"\n\"ALICE\",\"1\",\"0\",\"DESK1\"\n")
        << r.err.toStdString();
    EXPECT_EQ(run({"query", "SELECT COUNT(*) AS Total FROM Log WHERE User = 'alice'"}).out,
              "\"Total\"\n\"1\"\n");
    r = run({"query", kHeadingsQuery});
    EXPECT_EQ(r.out.section('\n', 0, 0).toStdString(), kHeadings) << r.err.toStdString();
    // Each row names its station.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    r = run({"details", today});
    EXPECT_TRUE(r.out.contains("Station: DESK1\nFile: G:\\APPS\\ORDERS.DBF\nUser: ALICE\n"))
        << r.out.toStdString();
    r = run({"details", today, "--json"});
    EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8())["rows"][0]["station"].toString(), "DESK1");

    // A failed update says why in one line.
    LogDb admin;
    ASSERT_TRUE(admin.open(uri));
    const QString dbName = uri.section('/', -1);
    ASSERT_TRUE(
        admin.exec("ALTER DATABASE " + dbName + " SET default_transaction_read_only = on").ok());
    r = run({"log"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              "tavrelctl log: log not updated: cannot execute DELETE in a read-only "
              "transaction\n");
    ASSERT_TRUE(
        admin.exec("ALTER DATABASE " + dbName + " RESET default_transaction_read_only").ok());

    // A server that does not answer: the address is refused unless it is not to be
    // checked, and the update is skipped and says why.
    const QString away = test::PostgresServer::shared().uri("tavrel").replace(
        QString::number(test::PostgresServer::shared().port()), "1");
    r = run({"log", "location", away});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(
        r.err.startsWith("tavrelctl log location: The log at this address cannot be "
                         "reached: connection to server"))
        << r.err.toStdString();
    EXPECT_EQ(run({"log", "location"}).out, uri + "\n");
    ASSERT_EQ(run({"log", "location", away, "--no-check"}).exitCode, 0);
    r = run({"log"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.startsWith("tavrelctl log: log not updated: connection to server"))
        << r.err.toStdString();

    r = run({"log", "location", "default"});
    EXPECT_EQ(r.out, database() + "\n");
}

TEST_F(CtlCommandTest, WatchScansEveryIntervalUntilASignal) {
    IniSettingsStore store = settings();
    ASSERT_TRUE(SaveFileEntry(store, 1, "G:\\APPS\\ORDERS.DBF", QString()));
    EXPECT_EQ(run({"watch", "--interval", "0"}).exitCode, 2);
    const test::CommandRun refused = run({"watch", "--interval", "59", "--store"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(
        refused.err.startsWith("tavrelctl watch: --store needs an interval of 60 seconds "
                               "or more"))
        << refused.err.toStdString();

    const QRegularExpression line(QStringLiteral("^\\d\\d:\\d\\d [ap]m  1 file  3 users  Idle$"));
    QStringList lines = watchLines({"--interval", "1"}, 2);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(line.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(line.match(lines[1]).hasMatch()) << lines[1].toStdString();
    EXPECT_FALSE(QFile::exists(database()));  // nothing stored without --store

    lines = watchLines({"--interval", "60", "--store"}, 1);  // the first scan comes at once
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(line.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(rows().size(), 3);
    EXPECT_FALSE(QFile::exists(LogWriterLock::pathFor(database())));  // let go at the end
}

// A kill at any moment of a large update, from inside the writer lock's acquisition on,
// leaves a sound log holding the state before or after that update, and the next run
// goes on from there. The kills are placed from what the test sees (the lock file
// appearing), and every state the design allows is accepted, so load and timing change
// which states are met, never the verdict.
TEST_F(CtlCommandTest, KilledLogRunsLeaveTheOldOrTheNewState) {
    const test::BigSite big{151, 60, 50};  // 60 users holding 50 different files each
    QDir().mkpath(m_dir.filePath("big"));
    NetWareSite site = big.build(m_dir.filePath("big/sys"));
    saveSite(site);
    IniSettingsStore store = settings();
    for (int file = 0; file < big.files; ++file) {
        ASSERT_TRUE(SaveFileEntry(store, file + 1, big.monitoredPath(file), QString()));
    }
    const qint64 rowCount = big.users * big.filesPerUser;
    const QString lockPath = LogWriterLock::pathFor(database());
    // Rows and minutes of a sound log whose rows all went through the same updates.
    const auto state = [&] {
        LogDb db;
        if (!QFile::exists(database()) || !db.open(database())) {
            return std::pair<qint64, qint64>{0, 0};
        }
        EXPECT_EQ(db.exec("PRAGMA integrity_check").rows.value(0).value(0).toString(), "ok");
        const QVariantList row =
            db.exec(
                  "SELECT count(*), total(Mins), count(DISTINCT Mins), count(DISTINCT Opened) "
                  "FROM Log")
                .rows.value(0);
        EXPECT_LE(row.value(2).toInt(), 1) << "an update stored in part";
        EXPECT_LE(row.value(3).toInt(), 1) << "an update stored in part";
        return std::pair<qint64, qint64>{row.value(0).toLongLong(), row.value(1).toLongLong()};
    };
    // An update adds a minute to every row, or none in the clock minute of the one before.
    const auto updated = [&](const std::pair<qint64, qint64>& before,
                             const std::pair<qint64, qint64>& after) {
        return after.first == rowCount &&
               (after.second == before.second || after.second == before.second + rowCount);
    };
    // A writer killed between making the lock file and naming itself in it leaves it
    // empty; such a file is taken over once a few seconds old, which the test lets pass.
    const auto ageAnEmptyLock = [&] {
        QFile lock(lockPath);
        if (QFileInfo(lockPath).isFile() && lock.size() == 0 && lock.open(QIODevice::ReadWrite)) {
            lock.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                             QFileDevice::FileModificationTime);
        }
    };

    // Which lock file stands at the lock path (a killed run leaves its own behind), so
    // that the test sees a run make a new one.
    const QByteArray lockName = QFile::encodeName(lockPath);
    const auto lockStamp = [&]() -> std::optional<std::pair<quint64, qint64>> {
        struct stat st {};
        if (::stat(lockName.constData(), &st) != 0) {
            return std::nullopt;
        }
        return std::pair<quint64, qint64>{
            quint64(st.st_ino), qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
    };
    const auto waitForANewLock = [&](QProcess& process,
                                     const std::optional<std::pair<quint64, qint64>>& old) {
        for (;;) {
            const auto stamp = lockStamp();
            // A run may also come and go unseen while the test waits for a core; asking
            // the process (not its last known state) ends the wait then too.
            if ((stamp && stamp != old) || process.waitForFinished(0) ||
                process.state() == QProcess::NotRunning) {
                return;
            }
            QThread::usleep(50);
        }
    };

    // The first run, timed from the lock file's appearance to its end.
    QProcess first;
    first.setProcessEnvironment(m_environment);
    first.start(QStringLiteral(TAVRELCTL_PATH), {"log"});
    ASSERT_TRUE(first.waitForStarted());
    waitForANewLock(first, std::nullopt);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    const qint64 updateMs = std::max<qint64>(timer.elapsed(), 20);
    ASSERT_EQ(state(), std::make_pair(rowCount, qint64(0)));

    constexpr int kAttempts = 12;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::pair<qint64, qint64> before = state();
        const auto leftBehind = lockStamp();
        QProcess log;
        log.setProcessEnvironment(m_environment);
        log.start(QStringLiteral(TAVRELCTL_PATH), {"log"});
        ASSERT_TRUE(log.waitForStarted());
        // Kill as soon as the run's lock file is seen (inside its acquisition, or just
        // after), then at moments spread over the update.
        waitForANewLock(log, leftBehind);
        QThread::usleep(quint64(updateMs * 1000 * attempt / kAttempts));
        log.kill();  // SIGKILL
        log.waitForFinished();
        const std::pair<qint64, qint64> after = state();
        EXPECT_TRUE(after == before || updated(before, after))
            << "attempt " << attempt << ": " << after.first << " rows, " << after.second
            << " minutes";
        ageAnEmptyLock();
    }
    const std::pair<qint64, qint64> before = state();
    const test::CommandRun last = run({"log"});
    EXPECT_EQ(last.exitCode, 0) << last.err.toStdString();
    EXPECT_TRUE(updated(before, state()));
    EXPECT_FALSE(QFile::exists(lockPath));
}

}  // namespace
}  // namespace tavrel
