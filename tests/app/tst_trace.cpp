// The scope without a window: --trace as a process against drive-sim, and
// --pace reaching the runs without a window.

#include "tests/support/drivesimprocess.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TraceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Result of one tool run: exitCode stays -1 when the process did not start, did not finish in
    // time or did not exit normally, and errors holds everything the tool wrote to stderr.
    struct Run {
        int exitCode = -1;
        QString errors;
    };
    // Starts the tool at AXISCOPE_PATH as a separate process, waits up to 5 s for it to start and
    // 30 s for it to finish, and collects its exit code and stderr.
    Run run(const QStringList &arguments)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables are removed so the tool gets neither a platform choice nor a display from
        // the test's environment.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(AXISCOPE_PATH), arguments);
        Run r;
        // On either timeout the process is killed and given 3 s to be reaped, and the default Run
        // comes back with exitCode -1 and empty errors, so the caller's exit-code comparison
        // fails.
        if (!p.waitForStarted(5000) || !p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(3000);
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.errors = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private slots:
    // Every row writes its CSV or XML into this directory, so a directory that failed to be
    // created stops the whole test up front.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void traceToCsv_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QStringList>("arguments");  // besides --port and --out
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("mentions");
        QTest::addColumn<QString>("header");  // of the CSV; empty: no file is written
        QTest::newRow("answer pace: position, velocity and the statusword as 16 bits")
            << QStringList() << QStringList{"--pace", "answer", "--trace", "6064,606C,6041:0:16u", "--seconds", "0.5"}
            << 0 << "written to"
            << "time_ms,0x6064:00 position actual,0x606C:00 velocity actual,0x6041:00 statusword";
        QTest::newRow("50-tick pace, another node, a typed object")
            << QStringList{"--node", "5"} << QStringList{"--node", "5", "--trace", "2030:2:16u", "--seconds", "0.5"}
            << 0 << "written to" << "time_ms,0x2030:02 u16";
        QTest::newRow("a silent drive") << QStringList{"--silent"}
                                        << QStringList{"--pace", "answer", "--trace", "6064", "--seconds", "5"} << 1
                                        << "gave no value for 0x6064:00" << QString();
        QTest::newRow("an object the drive does not have")
            << QStringList() << QStringList{"--trace", "6064,1234", "--seconds", "5"} << 1
            << "gave no value for 0x1234:00" << QString();
    }
    void traceToCsv()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, mentions);
        QFETCH(QString, header);
        DriveSimProcess sim(simOptions);
        QVERIFY(sim.isRunning());
        // Each row gets its own file named from its data tag with spaces turned into underscores,
        // e.g. "a silent drive" becomes trace-a_silent_drive.csv, so no row can find another row's
        // output.
        const QString out = m_dir.filePath(QStringLiteral("trace-%1.csv").arg(QTest::currentDataTag()).replace(' ', '_'));
        const Run r = run(QStringList{"--port", sim.slavePath(), "--out", out} + arguments);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.errors.contains(mentions), qPrintable(r.errors));
        QFile file(out);
        // An empty header marks a row that must fail, and the check then is that no CSV was left
        // behind.
        if (header.isEmpty()) {
            QVERIFY(!file.exists());
            return;
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        // SkipEmptyParts drops the empty piece after the final newline.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), header);
        // The header plus at least two sample lines.
        QVERIFY2(lines.size() >= 3, qPrintable(QString::number(lines.size())));
        double last = -1;
        // Every sample line needs one cell per header column and a time strictly above the one
        // before; starting from -1 lets the first sample sit at 0 ms.
        for (int i = 1; i < lines.size(); ++i) {
            const QStringList cells = lines[i].split(QLatin1Char(','));
            QCOMPARE(cells.size(), header.count(QLatin1Char(',')) + 1);
            const double t = cells[0].toDouble();
            QVERIFY(t > last);
            last = t;
            if (header.contains(QLatin1String("statusword")))
                QCOMPARE(cells[3], QStringLiteral("1591"));  // 0x0637, operation enabled
            if (header.contains(QLatin1String("0x2030:02")))
                QCOMPARE(cells[1], QStringLiteral("1"));     // X0: the home switch
        }
    }

    // The commissioning without a window takes the pace from the command line too.
    void readConfigOnTheAnswerPace()
    {
        DriveSimProcess sim;
        QVERIFY(sim.isRunning());
        const QString file = m_dir.filePath(QStringLiteral("answer.xml"));
        const Run r = run({"--port", sim.slavePath(), "--node", "1", "--pace", "answer", "--read-config", file});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.errors.contains(QLatin1String("100 %  written to")), qPrintable(r.errors));
        QFile xml(file);
        QVERIFY(xml.open(QIODevice::ReadOnly));
        // A full read is expected to hold 311 register entries; QByteArray::count counts
        // non-overlapping occurrences of the attribute.
        QCOMPARE(xml.readAll().count("REG_IDX="), 311);
    }
};

// The test process itself needs no GUI; only the tool runs without a display.
QTEST_GUILESS_MAIN(TraceTest)
#include "tst_trace.moc"
