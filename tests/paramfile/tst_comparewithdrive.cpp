// "与驱动器比较" against the virtual drive: the table for a value the drive
// changed after the file was written, the pages left as they were and only
// reads on the wire, a refused object and a silent drive, and files that
// give nothing to compare.

#include "paramfile/comparedialog.h"
#include "paramfile/comparewithdrive.h"
#include "paramfile/onekeypage.h"
#include "paramfile/paramfile.h"
#include "tests/support/harness.h"

#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct TableRow {
    QString mark, object, name, file, drive;
};

QVector<TableRow> tableOf(const CompareDialog &d)
{
    QVector<TableRow> rows;
    const QTableWidget *t = d.table();
    for (int r = 0; r < t->rowCount(); ++r)
        rows.append({t->item(r, 0)->text(), t->item(r, 1)->text(), t->item(r, 2)->text(), t->item(r, 3)->text(),
                     t->item(r, 4)->text()});
    return rows;
}

QVector<TableRow> marked(const QVector<TableRow> &rows)
{
    QVector<TableRow> out;
    for (const TableRow &r : rows) {
        if (!r.mark.isEmpty())
            out << r;
    }
    return out;
}

} // namespace

class CompareWithDriveTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The drive read into the pages, then the pages written to `name`.
    QString fileOfTheDrive(Harness &h, const char *name)
    {
        h.window().oneKeyPage().on_t7_g3_pushButton_1_read_clicked();
        h.run(6);
        if (!h.runUntil([&h]() { return h.window().oneKeyPage().sequencer().oneKeyJob() == OneKeySequencer::Idle; }, 60000))
            return QString();
        const QString file = m_dir.filePath(QLatin1String(name));
        return h.window().paramFile().exportToFile(file).succeeded() ? file : QString();
    }
    static bool compare(Harness &h, const QString &file)
    {
        if (!h.window().compareWithDrive().start(file))
            return false;
        h.run(6);
        return h.runUntil([&h]() { return !h.window().oneKeyPage().comparison().isRunning(); }, 60000);
    }

private slots:
    void theTableForOneChangedValue_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("XML") << "drive.xml";
        QTest::newRow("DCF") << "drive.dcf";
    }
    void theTableForOneChangedValue()
    {
        QFETCH(QString, file);
        Harness h(1);
        const QString path = fileOfTheDrive(h, file.toLatin1().constData());
        QVERIFY(!path.isEmpty());
        h.drive().setValue(0x2005, 0, 21);
        const QByteArray pages = h.window().paramFile().exportDocument();
        h.clearSentFrames();
        h.clearBoxes();

        QVERIFY(compare(h, path));
        QVERIFY(h.boxes().isEmpty());
        const CompareDialog *dialog = h.window().compareWithDrive().dialog();
        QVERIFY(dialog && dialog->isVisible());
        const QVector<TableRow> rows = tableOf(*dialog);
        // Basic parameters, the mode, group 1, homing, I/O and PDO: every object the file holds.
        QCOMPARE(rows.size(), 10 + 1 + 6 + 5 + 16 + 44);
        const QVector<TableRow> differing = marked(rows);
        QCOMPARE(differing.size(), 1);
        QCOMPARE(differing[0].object, QStringLiteral("2005:00"));
        QCOMPARE(differing[0].name, QStringLiteral("Phase current 0.1 A"));
        QCOMPARE(differing[0].file, QStringLiteral("15"));
        QCOMPARE(differing[0].drive, QStringLiteral("21"));
        QCOMPARE(dialog->summary()->text(), QStringLiteral("Node 1 against %1: 1 of 82 objects differ").arg(file));
        QDir().mkpath(QStringLiteral(SCREENS_DIR));
        QVERIFY(const_cast<CompareDialog *>(dialog)->grab().save(QStringLiteral(SCREENS_DIR "/compare-with-drive.png")));
        // Signed and mapping values as the user reads them, on rows that agree.
        for (const TableRow &r : rows) {
            if (r.object == QLatin1String("1A00:01"))
                QCOMPARE(r.drive, QStringLiteral("0x60410010"));
        }

        // Only reads went out, one per row, and the pages still show what the file holds.
        QCOMPARE(h.pageFrames().size(), rows.size());
        for (const Harness::SentFrame &f : h.pageFrames())
            QCOMPARE(f.command(), uint8_t(0x40));
        QCOMPARE(h.window().paramFile().exportDocument(), pages);
    }

    // An object the drive leaves unanswered ends the run as any page's read
    // ends: with its box, no table, and the status monitor free again.
    void aDriveThatStopsAnswering()
    {
        Harness h(1);
        const QString path = fileOfTheDrive(h, "faults.xml");
        QVERIFY(!path.isEmpty());
        h.drive().faults().silentObjects.insert((0x2030u << 8) | 3);
        h.clearBoxes();
        h.clearSentFrames();
        QVERIFY(compare(h, path));
        QCOMPARE(h.boxes().size(), 1);
        QCOMPARE(h.boxes().first().text, QStringLiteral("与驱动器比较，读错误"));
        QCOMPARE(h.window().compareWithDrive().dialog(), nullptr);
        QCOMPARE(h.window().oneKeyPage().comparison().state(), DriveComparison::State::Failed);
        QCOMPARE(int(h.window().pageJobs().pageJobBusy), 0);
        // Nothing after the silent object was asked for.
        QCOMPARE(h.pageFrames().last().index(), uint16_t(0x2030));
        QCOMPARE(h.pageFrames().last().subIndex(), uint8_t(3));
    }

    void filesWithNothingToCompare_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("box");
        QTest::newRow("not XML") << QByteArray("<Config><page1_base_param>") << "bad.xml" << "XML 文件错误";
        QTest::newRow("DCF with a section twice")
            << QByteArray("[DeviceInfo]\r\n[OptionalObjects]\r\nSupportedObjects=0\r\n[DeviceInfo]\r\n") << "bad.dcf"
            << "DCF file error, line 4: duplicate section [DeviceInfo] (first at line 1)";
        QTest::newRow("no object of the groups")
            << QByteArray("[DeviceInfo]\r\n[OptionalObjects]\r\nSupportedObjects=1\r\n1=0x1017\r\n[1017]\r\n"
                          "DataType=0x0006\r\nAccessType=rw\r\nParameterValue=100\r\n")
            << "heartbeat.dcf" << "The file holds no values of the chosen groups";
    }
    void filesWithNothingToCompare()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, box);
        const QString path = m_dir.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        Harness h(1);
        h.clearSentFrames();
        QVERIFY(!h.window().compareWithDrive().start(path));
        QCOMPARE(h.boxes().size(), 1);
        QCOMPARE(h.boxes().first().text, box);
        h.run(500);
        QVERIFY(!h.window().oneKeyPage().comparison().isRunning());
        QCOMPARE(h.window().compareWithDrive().dialog(), nullptr);
    }
};

QTEST_MAIN(CompareWithDriveTest)
#include "tst_comparewithdrive.moc"
