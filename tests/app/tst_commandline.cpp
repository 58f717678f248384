// The tool as a process: options, a port opened at start-up, SIGTERM.

#include "tests/support/pty.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

// Each test starts the tool at AXISCOPE_PATH as a child process and waits on it with blocking
// waitFor calls. That is why no event loop has to run while a test is in progress.
class CommandLineTest : public QObject {
    Q_OBJECT

    static QString tool() { return QStringLiteral(AXISCOPE_PATH); }

private slots:
    // Each row pairs arguments that the tool must reject with text that its stderr has to contain.
    // A rejection for some other reason still fails the row. Node 0 and 128 sit just outside the
    // accepted range. The two baud rows check that numbers past the 31-bit and 32-bit limits are
    // refused as well.
    void badValuesExitWithStatus2_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("node 0") << QStringList{"--node", "0"} << "--node";
        QTest::newRow("node 128") << QStringList{"--node", "128"} << "--node";
        QTest::newRow("node text") << QStringList{"--node", "one"} << "--node";
        QTest::newRow("baud text") << QStringList{"--baud", "fast"} << "--baud";
        QTest::newRow("baud 0") << QStringList{"--baud", "0"} << "--baud";
        QTest::newRow("baud 2^31") << QStringList{"--baud", "2147483648"} << "--baud";
        QTest::newRow("baud 2^32") << QStringList{"--baud", "4294967296"} << "--baud";
        QTest::newRow("unknown option") << QStringList{"--speed", "9"} << "speed";
        QTest::newRow("empty port") << QStringList{"--port", ""} << "--port";
        QTest::newRow("pace 20") << QStringList{"--pace", "20"} << "--pace";
        // Trace needs a port (the message names --port or --can) and --seconds, and it rejects a
        // width of 24. --seconds given without --trace is refused too.
        QTest::newRow("trace without a port") << QStringList{"--trace", "6064", "--seconds", "1", "--out", "t.csv"}
                                              << "--port or --can";
        QTest::newRow("trace without seconds") << QStringList{"--port", "x", "--trace", "6064", "--out", "t.csv"}
                                               << "--seconds";
        QTest::newRow("trace, width 24") << QStringList{"--port", "x", "--trace", "6064:0:24", "--seconds", "1",
                                                        "--out", "t.csv"} << "width";
        QTest::newRow("seconds without trace") << QStringList{"--seconds", "1"} << "--trace";
    }
    // Exit code 2 with NormalExit tells a rejected argument apart from a crash, which would report
    // CrashExit. The 10 s wait limits a tool that hangs instead of exiting.
    void badValuesExitWithStatus2()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, mentions);
        QProcess p;
        p.start(tool(), arguments);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 2);
        // If the check fails, the expected text is shown, since the whole stderr may be long.
        QVERIFY2(QString::fromLocal8Bit(p.readAllStandardError()).contains(mentions),
                 qPrintable(mentions));
    }

    // The same QProcess is started a second time only after the first run has finished. The help
    // must name all three connection options.
    void helpAndVersion()
    {
        QProcess p;
        p.start(tool(), {"--help"});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        const QString help = QString::fromLocal8Bit(p.readAllStandardOutput());
        QVERIFY(help.contains("--port") && help.contains("--baud") && help.contains("--node"));
        p.start(tool(), {"--version"});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QString::fromLocal8Bit(p.readAllStandardOutput()).contains(QStringLiteral(AXISCOPE_VERSION)));
    }

    // Over ssh or in a container there is no display and no platform chosen:
    // asked only for its help or version, the tool must still answer.
    void helpAndVersionNeedNoDisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("prints");
        QTest::newRow("--version") << "--version" << "axiscope-corvex " AXISCOPE_VERSION;
        QTest::newRow("-v") << "-v" << "axiscope-corvex " AXISCOPE_VERSION;
        QTest::newRow("--help") << "--help" << "--read-config";
        QTest::newRow("-h") << "-h" << "--read-config";
        QTest::newRow("--help-all") << "--help-all" << "--read-config";
    }
    void helpAndVersionNeedNoDisplay()
    {
        QFETCH(QString, option);
        QFETCH(QString, prints);
        // The test copies the current environment and removes only these three variables. The
        // child then has no display and no chosen Qt platform, while PATH and the rest are kept.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(tool(), {option});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        QVERIFY2(out.contains(prints), qPrintable(out));
    }

    // With --port the tool opens the port at once and starts polling the
    // node given by --node; SIGTERM then ends it promptly and cleanly.
    void portOpensAtStartAndSigtermEndsCleanly()
    {
        // The slave path is passed as --port, so the test can read from pty whatever the tool
        // sends on that port.
        PseudoTerminal pty;
        QVERIFY(pty.isOpen());
        QProcess p;
        p.start(tool(), {"--port", pty.slavePath(), "--node", "5"});
        QVERIFY(p.waitForStarted(5000));
        const QByteArray frame = pty.read(5000, 14);
        // A short or wrong frame is printed as hex in the failure message. Only the first 14 bytes
        // are compared.
        QVERIFY2(frame.size() >= 14, frame.toHex(' ').constData());
        // The first status request: upload of 0x603F from node 5.
        QCOMPARE(frame.left(14), QByteArray::fromHex("0000000605084" "03F6000000000" "00"));

        ::kill(pid_t(p.processId()), SIGTERM);
        // NormalExit after the SIGTERM sent above means the tool caught the signal and returned. A
        // process killed by the signal's default action would report CrashExit instead.
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString errors = QString::fromLocal8Bit(p.readAllStandardError());
        // Stderr must hold none of the warnings Qt prints on a disorderly shutdown. Examples are a
        // thread destroyed while still running, or timers stopped from another thread.
        QVERIFY2(!errors.contains("QThread") && !errors.contains("Timers") && !errors.contains("QObject"),
                 qPrintable(errors));
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, so the test binary itself needs no display
// either.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
