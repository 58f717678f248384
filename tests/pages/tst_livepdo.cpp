// The PDO page in real time: the window's own tick loop and serial worker,
// drive-sim on a pseudo-terminal.  Saves a screenshot of the filled page
// to build/screens/pdo-page.png.

#include "app/mainwindow.h"
#include "widgets/messageboxes.h"
#include "pages/pdopage.h"
#include "tests/support/drivesimprocess.h"
#include "tests/support/eventwait.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

class LivePdoTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Boxes are logged with their title and text and are not checked.
        MessageBoxes::setRecorder([](MessageBoxes::Kind, const QString &title, const QString &text) {
            qWarning() << "box:" << title << text;
        });
    }
    void cleanupTestCase() { MessageBoxes::setRecorder({}); }

    void readThePageFromDriveSim()
    {
        DriveSimProcess sim;
        QVERIFY(sim.isRunning());
        // 0x60FF0020 comes back below as the third entry of the first receive mapping.
        sim.command(QStringLiteral("set 1600:3 60FF0020"));
        sim.command(QStringLiteral("set 1601:3 60640020"));  // not in the receive list
        sim.command(QStringLiteral("set 1a03:1 60610008"));
        // 0x3E8 is 1000 and 0x64 is 100, the values tpdoParameter must return for (1,3) and (2,5);
        // (1,2) must be 1.
        sim.command(QStringLiteral("set 1801:2 1"));
        sim.command(QStringLiteral("set 1801:3 3E8"));
        sim.command(QStringLiteral("set 1802:5 64"));

        MainWindow w;
        w.resize(1380, 780);
        w.show();
        w.openPortAtStart(sim.slavePath(), 256000);
        QVERIFY(waitUntil([&]() { return w.isPortOpen(); }, 2000));
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        tabs->setCurrentWidget(w.findChild<QWidget *>(QStringLiteral("tab_4")));

        QElapsedTimer clock;
        clock.start();
        w.findChild<QPushButton *>(QStringLiteral("t4_g0_pushButton_read_param"))->click();
        // The page read is over once the result turns 7. The 8 s bound covers every read the page
        // makes.
        QVERIFY(waitUntil([&]() { return w.pageJobs().pageJobResult == 7; }, 8000));
        // The timing is logged only.
        qInfo() << "44 reads took" << clock.elapsed() << "ms";

        PdoPage &page = w.pdoPage();
        QCOMPARE(page.mappingCombo(PdoPage::PdoKind::Receive, 0, 3)->currentText(),
                 QStringLiteral("60FF0020- Maximum speed"));
        // A mapping with no entry in the receive list still shows, as its number followed by "-?".
        QCOMPARE(page.mappingCombo(PdoPage::PdoKind::Receive, 1, 3)->currentText(), QStringLiteral("60640020-?"));
        // Transmit mapping 0 is not set by this test, so it shows what drive-sim holds at start.
        QCOMPARE(page.mappingCombo(PdoPage::PdoKind::Transmit, 0, 1)->currentText(),
                 QStringLiteral("60410010 Status Word"));
        QCOMPARE(page.mappingCombo(PdoPage::PdoKind::Transmit, 3, 1)->currentText(),
                 QStringLiteral("6061008-Running Mode Status Register"));
        QCOMPARE(page.tpdoParameter(1, 2), 1u);
        QCOMPARE(page.tpdoParameter(1, 3), 1000u);
        QCOMPARE(page.tpdoParameter(2, 5), 100u);

        const QString screens = QStringLiteral(SCREENS_DIR);
        QDir().mkpath(screens);
        QApplication::processEvents();
        // Events are processed first so the grab shows the filled combos.
        QVERIFY(w.grab().save(screens + QStringLiteral("/pdo-page.png")));
    }
};

QTEST_MAIN(LivePdoTest)
#include "tst_livepdo.moc"
