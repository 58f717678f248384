// Commissioning from the command line: the tool as a process, with neither a
// display nor a platform chosen for it, against drive-sim as another process.

#include "tests/support/drivesimprocess.h"
#include "tests/support/pty.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// The outcome of one tool run. exitCode stays -1 when the process did not exit normally, for
// example when it was killed after a timeout. finished says whether the process ended within the
// time given. lines holds stderr split into non-empty lines.
struct Run {
    int exitCode = -1;
    bool finished = false;
    QStringList lines;  // stderr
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

// Every run gets this environment, so each test shows that the command-line mode works with no
// display or Qt platform available.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

// Returns an empty array when the file can't be opened. A missing export then surfaces later as a
// failed edit or a failed comparison.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only if the file was opened with truncation and every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The entry line of an object as the tool writes it.
QByteArray entry(const char *index, const char *subIndex, const char *data)
{
    // For example, entry("2005", "0", "17") gives REG_IDX="2005" REG_SUB_IDX="0" Data="17". The
    // same text is used to find lines to edit and to check the lines the tool wrote.
    return QByteArray("REG_IDX=\"") + index + "\" REG_SUB_IDX=\"" + subIndex + "\" Data=\"" + data + "\"";
}

} // namespace

// The tests share m_dir, a temporary directory that is removed together with this object. Relative
// file names given to the tool end up in it.
class HeadlessTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    static QString tool() { return QStringLiteral(AXISCOPE_PATH); }
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    // The tool runs with m_dir as its working directory, so relative paths such as "silent.xml"
    // land there. If it doesn't start within 5 s or finish within timeoutMs, it is killed and
    // waited on for up to 3 s. exitCode then stays -1, because a killed process does not exit
    // normally.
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
        return r;
    }

    // A configure file from the known export, with some values edited.
    QString configureFile(const char *name, const QList<QPair<QByteArray, QByteArray>> &edits = {})
    {
        // Each edit replaces every occurrence of its first text with its second. If a text to be
        // replaced is absent, an empty string is returned instead of writing the file. A test that
        // checks isEmpty therefore notices an edit that would have done nothing.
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
    // Every test writes its files into m_dir, so the directory must exist.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readIntoAFile()
    {
        DriveSimProcess sim;
        QVERIFY(sim.isRunning());
        // The sim's set command takes hexadecimal values: 11 is 17 and 1F4 is 500. The file holds
        // decimal, so the checks below also cover the conversion.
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
        // The mode step runs even though it is not among the group names listed in the help.
        // Percentages do not always rise between "started" and "done": mode goes from 20 to 40
        // only when it is done. The final line names the file that was written.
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
        // The file must hold 311 entries. FFFFFC18 appears as the unsigned decimal 4294966296
        // (2^32 − 1000), and 0x60640020 appears as 1617166368.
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
        // Subindex "e" is 14, which is read back below as get(0x2030, 14). If the export ever
        // stops holding 6083 = 100 or 2030:e = 4, configureFile returns an empty string and the
        // test fails here.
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
        // 0x2005, 0x2041 and 0x6060 come from the unedited part of the file. 0x2005 becomes 20,
        // unlike the 15 the drive returns to after a power cycle.
        QCOMPARE(sim.get(0x2005), 20u);
        QCOMPARE(sim.get(0x2041), 7u);
        QCOMPARE(sim.get(0x6060), 6u);
        QCOMPARE(sim.get(0x6083), 750u);
        QCOMPARE(sim.get(0x2030, 14), 2u);
        // Groups left out keep the drive's values.
        QCOMPARE(sim.get(0x607C), 0u);
        // 0x607C and 0x1A01:1 belong to homing and pdo, which are not in --groups and are reported
        // as skipped.
        QCOMPARE(sim.get(0x1A01, 1), 0x60410010u);

        // Not stored: a power cycle brings the old values back.
        sim.command(QStringLiteral("power-cycle"));
        QCOMPARE(sim.get(0x2005), 15u);
        QCOMPARE(sim.get(0x6083), 100u);

        r = run(arguments + QStringList{"--store"});
        QVERIFY2(r.finished, qPrintable(r.errors()));
        QCOMPARE(r.exitCode, 0);
        // Only the last three progress lines are compared, because the earlier ones match the run
        // above.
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
        // With --silent the drive never answers, so the first step that runs fails. With --groups
        // io or pdo,io that step is mode, since mode runs even when it is not listed.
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
        // A store that is aborted and a store that is never answered must both give the same error
        // and exit status 1.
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
        // "@" becomes the path of an unedited copy of the export. The read rows contain no "@", so
        // they are left unchanged even though the copy is still written for them.
        arguments.replaceInStrings(QStringLiteral("@"), configureFile("silent-write.xml"));
        DriveSimProcess sim(simOptions);
        QVERIFY(sim.isRunning());
        // The 10 s limit requires the tool to give up on a silent drive through its own timeouts.
        const Run r = run(QStringList{"--port", sim.slavePath(), "--node", "1"} + arguments, 10000);
        QVERIFY2(r.finished, "still running after 10 s");
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.lines.contains(failure), qPrintable(r.errors()));
        // No partial file may be left behind after a failed read.
        QVERIFY(!QFile::exists(path("silent.xml")));
    }

    // A file that cannot be used ends the run before the port is touched.
    void aBadFileExits2AndSendsNothing_data()
    {
        // Rows with an empty "from" use the path under no/such/dir. That path can't be read for
        // --write-config or created for --read-config.
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("message");
        // Replacing all occurrences renames both the opening and the closing tag. Here that makes
        // the XML ill-formed; in the next row it renames the page element.
        QTest::newRow("not well-formed") << "--write-config" << QByteArray("</page3_io>") << QByteArray("</page3>")
                                         << "XML 文件错误 (not a well-formed XML file)";
        QTest::newRow("a page missing") << "--write-config" << QByteArray("page2_run_test>")
                                        << QByteArray("page2_test>")
                                        << "element page2_run_test is missing or out of place";
        QTest::newRow("a damaged entry") << "--write-config" << entry("2005", "0", "20") << entry("2005", "0", "abc")
                                         << "1 invalid entries were skipped";
        // 65536 is one more than fits in 16 bits, and the row expects it to be counted as an
        // invalid entry.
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
        // A real pseudo-terminal is passed, so the only thing that keeps the port silent is the
        // file check.
        const Run r = run({"--port", pty.slavePath(), "--node", "1", option, file});
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.errors().contains(file) && r.errors().contains(message), qPrintable(r.errors()));
        // Nothing may arrive within 300 ms.
        QCOMPARE(pty.read(300), QByteArray());
    }

    void badArgumentsExit2_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("mentions");
        // The base names a port that does not exist. Each row must therefore be rejected with 2 on
        // its arguments alone. Getting as far as the port would give 1, as the next test shows.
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
        // A missing port is a run-time failure, so the exit status is 1, not 2. The output file
        // must not be created.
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
        // Stderr is polled in steps of 100 ms for up to about 10 s until the basic group has been
        // read. This makes the signal arrive in the middle of the run.
        for (int i = 0; i < 100 && !err.contains("basic: read done"); ++i) {
            p.waitForReadyRead(100);
            err += p.readAllStandardError();
        }
        QVERIFY2(err.contains("basic: read done"), err.constData());
        ::kill(pid_t(p.processId()), SIGTERM);
        // Unlike a polling session, which ends with 0 on SIGTERM, an interrupted read reports
        // "error: interrupted", exits with 1 and writes no file.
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
        // The help must describe the commands, the group names, the store value and the exit
        // statuses.
        for (const char *text : {"--read-config <FILE.xml>", "--write-config <FILE.xml>", "--groups <LIST>", "--store",
                                 "basic, mode-group1, homing, io, pdo", "0x2010 = 2", "Exit status: 0 success; 1",
                                 "2 bad arguments"})
            QVERIFY2(help.contains(QLatin1String(text)), text);
    }
};

QTEST_GUILESS_MAIN(HeadlessTest)
#include "tst_headless.moc"
