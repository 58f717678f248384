// Commissioning from the command line: the tool as a process, with neither a
// display nor a platform chosen for it, against drive-sim as another process.

#include "tests/support/drivesimprocess.h"
#include "tests/support/pty.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

struct Run {
    int exitCode = -1;
    bool finished = false;
    QStringList lines;  // stderr
    QStringList out;    // stdout
    QString errors() const { return lines.join(QLatin1Char('\n')); }
    // The progress lines: "NNN %  what".
    QStringList progress() const
    {
        QStringList out;
        for (const QString &l : lines) {
            if (l.mid(3, 4) == QLatin1String(" %  "))
                out << l;
        }
        return out;
    }
};

QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The entry line of an object as the tool writes it.
QByteArray entry(const char *index, const char *subIndex, const char *data)
{
    return QByteArray("REG_IDX=\"") + index + "\" REG_SUB_IDX=\"" + subIndex + "\" Data=\"" + data + "\"";
}

} // namespace

class HeadlessTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    static QString tool() { return QStringLiteral(AXISCOPE_PATH); }
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    Run run(const QStringList &arguments, int timeoutMs = 30000)
    {
        QProcess p;
        p.setProcessEnvironment(withoutDisplay());
        p.setWorkingDirectory(m_dir.path());
        p.start(tool(), arguments);
        Run r;
        r.finished = p.waitForStarted(5000) && p.waitForFinished(timeoutMs);
        if (!r.finished) {
            p.kill();
            p.waitForFinished(3000);
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.lines = QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        r.out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return r;
    }

    // A configure file from the known export, with some values edited.
    QString configureFile(const char *name, const QList<QPair<QByteArray, QByteArray>> &edits = {})
    {
        QByteArray xml = readFile(QStringLiteral(PARAMFILE_DATA_DIR "/export_expected.xml"));
        for (const auto &edit : edits) {
            if (!xml.contains(edit.first))
                return QString();
            xml.replace(edit.first, edit.second);
        }
        const QString file = path(name);
        return writeFile(file, xml) ? file : QString();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readIntoAFile()
    {
        DriveSimProcess sim;
        QVERIFY(sim.isRunning());
        sim.command(QStringLiteral("set 2005 11"));    // phase current 17
        sim.command(QStringLiteral("set 6060 3"));     // velocity mode
        sim.command(QStringLiteral("set 6083 1F4"));   // acceleration 500
        sim.command(QStringLiteral("set 607C FFFFFC18"));  // home offset -1000
        sim.command(QStringLiteral("set 2030:2 6"));
        sim.command(QStringLiteral("set 1a01:1 60640020"));
        const QString file = path("read.xml");
        const Run r = run({"--port", sim.slavePath(), "--node", "1", "--read-config", file});
        QVERIFY2(r.finished, qPrintable(r.errors()));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.progress(), (QStringList{" 20 %  basic: read started", " 20 %  basic: read done",
                                            " 20 %  mode: read started", " 40 %  mode: read done",
                                            " 50 %  mode-group1: read started", " 50 %  mode-group1: read done",
                                            " 60 %  homing: read started", " 60 %  homing: read done",
                                            " 80 %  io: read started", " 80 %  io: read done",
                                            " 95 %  pdo: read started", " 95 %  pdo: read done",
                                            "100 %  one-key read done", "100 %  written to " + file}));
        // The tool's diagnostic lines stay out of the run's output.
        QVERIFY2(!r.errors().contains(QLatin1String("WriteXml")), qPrintable(r.errors()));

        const QByteArray xml = readFile(file);
        QCOMPARE(xml.count("REG_IDX="), 311);
        for (const QByteArray &e : {entry("2005", "0", "17"), entry("6060", "0", "3"), entry("6083", "0", "500"),
                                    entry("607c", "0", "4294966296"), entry("2030", "2", "6"),
                                    entry("1a01", "1", "1617166368")})
            QVERIFY2(xml.contains(e), e.constData());
    }

    void configureWithAndWithoutStore()
    {
        DriveSimProcess sim;
        QVERIFY(sim.isRunning());
        const QString file = configureFile("write.xml", {{entry("6083", "0", "100"), entry("6083", "0", "750")},
                                                         {entry("2030", "e", "4"), entry("2030", "e", "2")}});
        QVERIFY(!file.isEmpty());
        const QStringList arguments{"--port", sim.slavePath(), "--node", "1", "--write-config", file,
                                    "--groups", "basic,mode-group1,io"};
        Run r = run(arguments);
        QVERIFY2(r.finished, qPrintable(r.errors()));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.progress(), (QStringList{" 20 %  basic: configure started", " 20 %  basic: configure done",
                                            " 20 %  mode: configure started", " 40 %  mode: configure done",
                                            " 50 %  mode-group1: configure started",
                                            " 50 %  mode-group1: configure done", " 55 %  homing: skipped",
                                            " 80 %  io: configure started", " 80 %  io: configure done",
                                            " 90 %  pdo: skipped", "100 %  one-key configure done"}));
        QCOMPARE(sim.get(0x2005), 20u);
        QCOMPARE(sim.get(0x2041), 7u);
        QCOMPARE(sim.get(0x6060), 6u);
        QCOMPARE(sim.get(0x6083), 750u);
        QCOMPARE(sim.get(0x2030, 14), 2u);
        // Groups left out keep the drive's values.
        QCOMPARE(sim.get(0x607C), 0u);
        QCOMPARE(sim.get(0x1A01, 1), 0x60410010u);

        // Not stored: a power cycle brings the old values back.
        sim.command(QStringLiteral("power-cycle"));
        QCOMPARE(sim.get(0x2005), 15u);
        QCOMPARE(sim.get(0x6083), 100u);

        r = run(arguments + QStringList{"--store"});
        QVERIFY2(r.finished, qPrintable(r.errors()));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.progress().mid(r.progress().size() - 3),
                 (QStringList{"100 %  one-key configure done", "100 %  store: started (0x2010 = 2)", "100 %  store: done"}));
        sim.command(QStringLiteral("power-cycle"));
        QCOMPARE(sim.get(0x2005), 20u);
        QCOMPARE(sim.get(0x6083), 750u);
        QCOMPARE(sim.get(0x2030, 14), 2u);
    }

    void aFailingDriveEndsTheRunWithStatus1_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("failure");
        const QStringList silent{"--silent"};
        QTest::newRow("read") << silent << QStringList{"--read-config", "silent.xml"}
                              << "error: basic: read failed: 基础参数，读错误 (basic parameters, read error)";
        QTest::newRow("read, I/O only") << silent << QStringList{"--read-config", "silent.xml", "--groups", "io"}
                                        << "error: mode: read failed: 运行模式，读错误 (operating mode, read error)";
        QTest::newRow("configure") << silent << QStringList{"--write-config", "@", "--groups", "pdo,io"}
                                   << "error: mode: configure failed: 运行模式，写错误 (operating mode, write error)";
        QTest::newRow("configure basic") << silent << QStringList{"--write-config", "@", "--store"}
                                         << "error: basic: configure failed: 基础参数，写错误 (basic parameters, write error)";
        // Everything is configured; only the store itself fails.
        const QStringList store{"--write-config", "@", "--groups", "basic", "--store"};
        QTest::newRow("store aborted") << QStringList{"--abort-object", "2010:0"} << store
                                       << "error: store: the drive did not confirm 0x2010 = 2";
        QTest::newRow("store unanswered") << QStringList{"--silent-object", "2010:0"} << store
                                          << "error: store: the drive did not confirm 0x2010 = 2";
    }
    void aFailingDriveEndsTheRunWithStatus1()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(QStringList, arguments);
        QFETCH(QString, failure);
        arguments.replaceInStrings(QStringLiteral("@"), configureFile("silent-write.xml"));
        DriveSimProcess sim(simOptions);
        QVERIFY(sim.isRunning());
        const Run r = run(QStringList{"--port", sim.slavePath(), "--node", "1"} + arguments, 10000);
        QVERIFY2(r.finished, "still running after 10 s");
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.lines.contains(failure), qPrintable(r.errors()));
        QVERIFY(!QFile::exists(path("silent.xml")));
    }

    // A file that cannot be used ends the run before the port is touched.
    void aBadFileExits2AndSendsNothing_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("message");
        QTest::newRow("not well-formed") << "--write-config" << QByteArray("</page3_io>") << QByteArray("</page3>")
                                         << "XML 文件错误 (not a well-formed XML file)";
        QTest::newRow("a page missing") << "--write-config" << QByteArray("page2_run_test>")
                                        << QByteArray("page2_test>")
                                        << "element page2_run_test is missing or out of place";
        QTest::newRow("a damaged entry") << "--write-config" << entry("2005", "0", "20") << entry("2005", "0", "abc")
                                         << "1 invalid entries were skipped";
        QTest::newRow("a value too wide") << "--write-config" << entry("2005", "0", "20")
                                          << entry("2005", "0", "65536") << "1 invalid entries were skipped";
        QTest::newRow("no such file") << "--write-config" << QByteArray() << QByteArray() << "cannot be read";
        QTest::newRow("nowhere to write") << "--read-config" << QByteArray() << QByteArray() << "cannot be written";
    }
    void aBadFileExits2AndSendsNothing()
    {
        QFETCH(QString, option);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, message);
        QString file = path("no/such/dir/file.xml");
        if (!from.isEmpty()) {
            file = configureFile("bad.xml", {{from, to}});
            QVERIFY(!file.isEmpty());
        }
        PseudoTerminal pty;
        QVERIFY(pty.isOpen());
        const Run r = run({"--port", pty.slavePath(), "--node", "1", option, file});
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.errors().contains(file) && r.errors().contains(message), qPrintable(r.errors()));
        QCOMPARE(pty.read(300), QByteArray());
    }

    // The drive against a file it was read into: a match, one value the drive
    // changed since, and a drive that is silent.
    void verifyAgainstTheDrive_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("change");  // a drive-sim command after the read
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("differences");
        QTest::newRow("XML, matching") << "v.xml" << "" << 0 << QStringList();
        QTest::newRow("DCF, matching") << "v.dcf" << "" << 0 << QStringList();
        QTest::newRow("XML, phase current changed") << "v.xml" << "set 2005 11" << 3
                                                     << QStringList{"node 1: 2005:00 Phase current 0.1 A: file 15, drive 17"};
        QTest::newRow("DCF, home offset and a mapping changed")
            << "v.dcf" << "set 607C FFFFFFF6\nset 1a01:2 60FD0020" << 3
            << QStringList{"node 1: 607C:00 Home offset: file 0, drive -10",
                           "node 1: 1A01:02 Mapped object 2: file 0x606C0020, drive 0x60FD0020"};
        QTest::newRow("silent drive") << "v.dcf" << "silent on" << 1 << QStringList();
    }
    void verifyAgainstTheDrive()
    {
        QFETCH(QString, file);
        QFETCH(QString, change);
        QFETCH(int, status);
        QFETCH(QStringList, differences);
        DriveSimProcess sim;
        QVERIFY(sim.isRunning());
        const QString name = m_dir.filePath(file);
        // The groups of the objects the rows change.
        const QStringList link{"--port", sim.slavePath(), "--node", "1", "--groups", "basic,homing,pdo"};
        Run r = run(link + QStringList{"--read-config", name});
        QVERIFY2(r.exitCode == 0, qPrintable(r.errors()));
        for (const QString &command : change.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            sim.command(command);
        r = run(link + QStringList{"--verify-config", name}, 15000);
        QVERIFY2(r.finished, qPrintable(r.errors()));
        QVERIFY2(r.exitCode == status, qPrintable(r.errors()));
        QCOMPARE(r.out, differences);
        if (status == 1)
            QVERIFY2(r.lines.contains("error: compare: read failed: 与驱动器比较，读错误 (comparison with the drive, read error)"),
                     qPrintable(r.errors()));
        else
            QVERIFY2(r.lines.last().startsWith("compare: done, "), qPrintable(r.errors()));
        // The file is only read.
        QVERIFY(QFileInfo(name).size() > 0);
    }

    // A series over one link with two drives (nodes 1 and 5): each node gets
    // its summary line, and the run succeeds only if every node did.
    void seriesOverTwoDrives_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("nodes");
        QTest::addColumn<QString>("drive5");  // drive-sim commands for drive 5
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("summary");
        QTest::addColumn<QStringList>("out");
        QTest::newRow("read, node 5 silent")
            << "--read-config" << "1,5" << "silent on" << 1
            << QStringList{"summary: node 1: read, written to " + m_dir.filePath("s-1.xml"),
                           "summary: node 5: failed: basic: read failed: 基础参数，读错误 (basic parameters, read error)"}
            << QStringList();
        QTest::newRow("configure, node 5 silent")
            << "--write-config" << "1,5" << "silent on" << 1
            << QStringList{"summary: node 1: configured",
                           "summary: node 5: failed: basic: configure failed: 基础参数，写错误 (basic parameters, write error)"}
            << QStringList();
        QTest::newRow("compare, a value of node 5 changed")
            << "--verify-config" << "1,5" << "set 2041 9" << 3
            << QStringList{"summary: node 1: the drive matches the file (38 values)", "summary: node 5: 2 of 38 values differ"}
            // Its own node number setting differs too: a file read from node 1 says 1.
            << QStringList{"node 5: 2008:00 Node number setting: file 1, drive 5",
                           "node 5: 2041:00 Current loop integral: file 3, drive 9"};
        QTest::newRow("compare, node 7 is nobody")
            << "--verify-config" << "1,7" << "" << 1
            << QStringList{"summary: node 1: the drive matches the file (38 values)",
                           "summary: node 7: failed: compare: read failed: 与驱动器比较，读错误 (comparison with the drive, read error)"}
            << QStringList();
    }
    void seriesOverTwoDrives()
    {
        QFETCH(QString, option);
        QFETCH(QString, nodes);
        QFETCH(QString, drive5);
        QFETCH(int, status);
        QFETCH(QStringList, summary);
        QFETCH(QStringList, out);
        DriveSimProcess sim({"--node", "1,5"});
        QVERIFY(sim.isRunning());
        QString file = m_dir.filePath("s-{node}.xml");
        QFile::remove(m_dir.filePath("s-1.xml"));
        if (option == QLatin1String("--write-config")) {
            file = configureFile("series.xml", {{entry("2005", "0", "20"), entry("2005", "0", "22")}});
            QVERIFY(!file.isEmpty());
        } else if (option == QLatin1String("--verify-config")) {
            // Both drives start alike: a file read from one fits the other.
            file = m_dir.filePath("series.dcf");
            const Run read = run({"--port", sim.slavePath(), "--node", "1", "--read-config", file});
            QVERIFY2(read.exitCode == 0, qPrintable(read.errors()));
        }
        sim.command(QStringLiteral("node 5"));
        for (const QString &command : drive5.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            sim.command(command);
        const Run r = run({"--port", sim.slavePath(), "--node", nodes, option, file, "--groups", "basic,mode-group1,homing,io"}, 20000);
        QVERIFY2(r.finished, qPrintable(r.errors()));
        QCOMPARE(r.exitCode, status);
        QVERIFY2(r.lines.mid(r.lines.size() - 2) == summary, qPrintable(r.errors()));
        QCOMPARE(r.out, out);
        QCOMPARE(r.lines.filter(QRegularExpression(QStringLiteral("^(one-key|comparison of) "))).size(), 2);
        sim.command(QStringLiteral("node 1"));
        if (option == QLatin1String("--read-config")) {
            QVERIFY(readFile(m_dir.filePath("s-1.xml")).contains(entry("2005", "0", "15")));
            QVERIFY(!QFile::exists(m_dir.filePath("s-5.xml")));
        } else if (option == QLatin1String("--write-config")) {
            QCOMPARE(sim.get(0x2005), 22u);
            // The file's own node number setting is written as it stands: only it changes the node.
            QCOMPARE(sim.get(0x2008), 1u);
            QVERIFY2(r.lines.filter(QStringLiteral("warning: node 5: the file sets the node number setting")).size() == 1,
                     qPrintable(r.errors()));
        }
    }

    // A damaged DCF is refused before anything is sent, its line named.
    void aDamagedDcfExits2NamingTheLine_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("configure") << "--write-config";
        QTest::newRow("compare") << "--verify-config";
    }
    void aDamagedDcfExits2NamingTheLine()
    {
        QFETCH(QString, option);
        QByteArray dcf = readFile(QStringLiteral(PARAMFILE_DATA_DIR "/drive-node3.dcf"));
        QVERIFY(dcf.contains("[2006]\r\n"));
        const int line = dcf.left(dcf.indexOf("[2006]\r\n")).count('\n') + 1;
        dcf.replace("[2006]\r\n", "[2005]\r\n");
        const QString file = path("damaged.dcf");
        QVERIFY(writeFile(file, dcf));
        PseudoTerminal pty;
        QVERIFY(pty.isOpen());
        const Run r = run({"--port", pty.slavePath(), "--node", "3", option, file});
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.errors().contains(QStringLiteral("%1: DCF file error, line %2: duplicate section [2005]").arg(file).arg(line)),
                 qPrintable(r.errors()));
        QCOMPARE(pty.read(300), QByteArray());
    }

    void badArgumentsExit2_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("mentions");
        const QStringList base{"--port", "no-such-port", "--node", "1"};
        QTest::newRow("read and write") << base + QStringList{"--read-config", "a.xml", "--write-config", "b.xml"}
                                        << "cannot be given together";
        QTest::newRow("store with read") << base + QStringList{"--read-config", "a.xml", "--store"} << "--store";
        QTest::newRow("unknown group") << base + QStringList{"--read-config", "a.xml", "--groups", "basic,motor"}
                                       << "unknown group 'motor'";
        QTest::newRow("empty group") << base + QStringList{"--read-config", "a.xml", "--groups", "basic,"}
                                     << "--groups";
        QTest::newRow("no port") << QStringList{"--node", "1", "--read-config", "a.xml"} << "needs --port";
        QTest::newRow("no node") << QStringList{"--port", "no-such-port", "--read-config", "a.xml"} << "needs --node";
        QTest::newRow("empty file name") << base + QStringList{"--write-config", ""} << "needs a file name";
        QTest::newRow("groups alone") << QStringList{"--groups", "io"} << "--groups";
        QTest::newRow("store alone") << QStringList{"--store"} << "--store";
        QTest::newRow("with the debug tab") << base + QStringList{"--read-config", "a.xml", "--sdo-debug"}
                                            << "--sdo-debug";
        QTest::newRow("verify and write") << base + QStringList{"--verify-config", "a.xml", "--write-config", "b.xml"}
                                          << "cannot be given together";
        QTest::newRow("store with verify") << base + QStringList{"--verify-config", "a.xml", "--store"} << "--store";
        const QStringList series{"--port", "no-such-port", "--node", "1,5"};
        QTest::newRow("series read into one file") << series + QStringList{"--read-config", "a.xml"} << "{node}";
        QTest::newRow("a node twice") << QStringList{"--port", "no-such-port", "--node", "1,3-5,4", "--read-config", "{node}.xml"}
                                      << "node 4 is given twice";
        QTest::newRow("a range backwards") << QStringList{"--port", "no-such-port", "--node", "9-7", "--write-config", "a.xml"}
                                           << "runs backwards";
        QTest::newRow("node 128 in a list") << QStringList{"--port", "no-such-port", "--node", "1,128", "--verify-config", "a.xml"}
                                            << "'128' is no node number";
        QTest::newRow("a list for the window") << QStringList{"--node", "1,2"} << "a list of nodes needs";
        QTest::newRow("a range for the window") << QStringList{"--node=3-4"} << "a list of nodes needs";
    }
    void badArgumentsExit2()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, mentions);
        const Run r = run(arguments, 10000);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.errors().contains(mentions), qPrintable(r.errors()));
    }

    void aPortThatCannotBeOpenedExits1()
    {
        const Run r = run({"--port", path("no-such-port"), "--node", "1", "--read-config", path("x.xml")}, 10000);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.lines.contains("error: " + path("no-such-port") + ": 打开一个不存在的设备! (no such device)"),
                 qPrintable(r.errors()));
        QVERIFY(!QFile::exists(path("x.xml")));
    }

    // Ended by a signal, the run has not succeeded.
    void sigtermEndsTheRunWithStatus1()
    {
        DriveSimProcess sim;
        QVERIFY(sim.isRunning());
        QProcess p;
        p.setProcessEnvironment(withoutDisplay());
        p.setWorkingDirectory(m_dir.path());
        p.start(tool(), {"--port", sim.slavePath(), "--node", "1", "--read-config", path("term.xml")});
        QVERIFY(p.waitForStarted(5000));
        QByteArray err;
        for (int i = 0; i < 100 && !err.contains("basic: read done"); ++i) {
            p.waitForReadyRead(100);
            err += p.readAllStandardError();
        }
        QVERIFY2(err.contains("basic: read done"), err.constData());
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(p.readAllStandardError().contains("error: interrupted"));
        QVERIFY(!QFile::exists(path("term.xml")));
    }

    void helpDescribesTheCommands()
    {
        QProcess p;
        p.start(tool(), {"--help"});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        const QString help = QString::fromLocal8Bit(p.readAllStandardOutput());
        for (const char *text : {"--read-config <FILE.xml>", "--write-config <FILE.xml>", "--groups <LIST>", "--store",
                                 "basic, mode-group1, homing, io, pdo", "0x2010 = 2", "Exit status: 0 success; 1",
                                 "2 bad arguments"})
            QVERIFY2(help.contains(QLatin1String(text)), text);
    }
};

QTEST_GUILESS_MAIN(HeadlessTest)
#include "tst_headless.moc"
