// The connection dialog's kind of link and its CAN part, and the window
// changing its worker with the kind of link it is given.

#include "app/mainwindow.h"
#include "widgets/messageboxes.h"
#include "serial/linkworker.h"
#include "serial/uartcfg.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Finds a combo box anywhere under the widget by its object name. findChild returns null when no
// child has that name.
QComboBox *box(QWidget &d, const char *name) { return d.findChild<QComboBox *>(QLatin1String(name)); }

// Keeps the items in index order, so a comparison checks the order of the choices as well as the
// texts.
QStringList items(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Which rows show: "serial", "can", or "mixed" when the kinds are not cleanly apart.
QString rowsShown(uartCfg &d)
{
    // Gives 1 when every named widget is not hidden, 0 when all are hidden, and -1 for a mix. For
    // example, two of the four serial widgets shown gives a count of 2, so -1. isHidden reads each
    // widget's own flag, so this works before the dialog is ever shown.
    const auto shown = [&d](std::initializer_list<const char *> names) {
        int count = 0;
        for (const char *name : names)
            count += !d.findChild<QWidget *>(QLatin1String(name))->isHidden();
        return count == int(names.size()) ? 1 : count == 0 ? 0 : -1;
    };
    const int serial = shown({"label", "comBox", "label_2", "baundBox"});
    const int can = shown({"label_plugin", "pluginBox", "label_interface", "interfaceBox", "label_bitrate", "bitrateBox"});
    // Only serial fully shown with CAN fully hidden, or the reverse, names a kind. A partial set,
    // or both sets shown or both hidden, gives "mixed".
    return serial == 1 && can == 0 ? QStringLiteral("serial") : serial == 0 && can == 1 ? QStringLiteral("can")
                                                                                        : QStringLiteral("mixed");
}
} // namespace

class CanLinkDialogTest : public QObject {
    Q_OBJECT

    QStringList m_boxes;

private slots:
    // Each test starts with an empty list. Every message box is caught as "title|text" instead of
    // being shown, so no modal box blocks the test and a box can be compared as a plain string.
    void init()
    {
        m_boxes.clear();
        MessageBoxes::setRecorder([this](MessageBoxes::Kind, const QString &title, const QString &text) {
            m_boxes << title + QLatin1Char('|') + text;
        });
    }
    // Clearing the recorder stops later boxes from being appended to this test object's list.
    void cleanup() { MessageBoxes::setRecorder({}); }

    // A default configuration starts on the serial adapter. Index 1 of the link box swaps in the
    // CAN rows, and index 0 brings the serial rows back.
    void theKindOfLinkChoosesTheRows()
    {
        uartCfg d;
        d.setConfig(comcfg_t());
        QCOMPARE(items(box(d, "linkBox")), (QStringList{"串口适配器", "CAN接口"}));
        QCOMPARE(rowsShown(d), QStringLiteral("serial"));
        box(d, "linkBox")->setCurrentIndex(1);
        QCOMPARE(rowsShown(d), QStringLiteral("can"));
        box(d, "linkBox")->setCurrentIndex(0);
        QCOMPARE(rowsShown(d), QStringLiteral("serial"));
    }

    // Without setConfig the dialog defaults to socketcan and 500 kbit/s. Choosing virtualcan
    // refills the interface box with that plugin's two channels.
    void pluginsInterfacesAndBitRates()
    {
        uartCfg d;
        QComboBox *plugins = box(d, "pluginBox");
        QVERIFY(items(plugins).contains(QStringLiteral("virtualcan")));
        QVERIFY(items(plugins).contains(QStringLiteral("socketcan")));
        QCOMPARE(plugins->currentText(), QStringLiteral("socketcan"));
        QCOMPARE(items(box(d, "bitrateBox")), (QStringList{"125 kbit/s", "250 kbit/s", "500 kbit/s", "1000 kbit/s"}));
        QCOMPARE(box(d, "bitrateBox")->currentText(), QStringLiteral("500 kbit/s"));
        plugins->setCurrentText(QStringLiteral("virtualcan"));
        QCOMPARE(items(box(d, "interfaceBox")), (QStringList{"can0", "can1"}));
    }

    void confirmingACanInterface_data()
    {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QString>("typed");  // empty: the plugin's first interface
        QTest::addColumn<int>("bitRateIndex");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<uint>("bitRate");
        // bitRateIndex is a position in the 125/250/500/1000 list, so 2 gives 500000 and 0 gives
        // 125000. The typed address has spaces on both sides and is expected back trimmed.
        QTest::newRow("listed, default rate") << "virtualcan" << "" << 2 << "can0" << 500000u;
        QTest::newRow("typed address, 125k") << "virtualcan" << " tcp://127.0.0.1:35500/can1 " << 0
                                             << "tcp://127.0.0.1:35500/can1" << 125000u;
        QTest::newRow("typed SocketCAN name, 1000k") << "socketcan" << "can3" << 3 << "can3" << 1000000u;
    }
    void confirmingACanInterface()
    {
        QFETCH(QString, plugin);
        QFETCH(QString, typed);
        QFETCH(int, bitRateIndex);
        QFETCH(QString, interface);
        QFETCH(uint, bitRate);
        uartCfg d;
        comcfg_t start;
        // The serial port set here must come through a CAN confirmation unchanged.
        start.portName = QStringLiteral("ttyUSB0");
        d.setConfig(start);
        // The dialog is shown first so that the later isVisible check proves that confirming
        // closed it.
        d.show();
        QSignalSpy finish(&d, &uartCfg::setUartFinish);
        box(d, "linkBox")->setCurrentIndex(1);
        box(d, "pluginBox")->setCurrentText(plugin);
        // An empty typed value leaves the interface box on the first interface the plugin lists.
        if (!typed.isEmpty())
            box(d, "interfaceBox")->setEditText(typed);
        box(d, "bitrateBox")->setCurrentIndex(bitRateIndex);
        // The slot is called directly, so setUartFinish is emitted before the call returns and the
        // spy has counted it at once.
        d.on_okButton_clicked();
        QCOMPARE(finish.count(), 1);
        const auto cfg = finish.at(0).at(0).value<comcfg_t>();
        QCOMPARE(cfg.linkKind, LinkCan);
        QCOMPARE(cfg.canPlugin, plugin);
        QCOMPARE(cfg.canInterface, interface);
        QCOMPARE(cfg.canBitRate, bitRate);
        QCOMPARE(cfg.portName, QStringLiteral("ttyUSB0"));  // the serial part is kept for later
        QVERIFY(!d.isVisible());
        QVERIFY(m_boxes.isEmpty());
    }

    // An interface of only spaces counts as empty: one error box, no signal, and the dialog stays
    // open.
    void anEmptyInterfaceIsRefused()
    {
        uartCfg d;
        d.show();
        QSignalSpy finish(&d, &uartCfg::setUartFinish);
        box(d, "linkBox")->setCurrentIndex(1);
        box(d, "interfaceBox")->setEditText(QStringLiteral("  "));
        d.on_okButton_clicked();
        QCOMPARE(m_boxes, QStringList{QStringLiteral("CAN接口错误:|CAN接口不能为空")});
        QCOMPARE(finish.count(), 0);
        QVERIFY(d.isVisible());
    }

    // A configuration handed in (the command line's) shows as it is and is
    // confirmed unchanged; back on the serial adapter, the serial part returns.
    void aCanConfigurationShowsAndSwitchesBack()
    {
        uartCfg d;
        comcfg_t cfg;
        cfg.portName = QStringLiteral("ttyUSB1");
        cfg.baudRate = 115200;
        cfg.linkKind = LinkCan;
        cfg.canPlugin = QStringLiteral("virtualcan");
        cfg.canInterface = QStringLiteral("tcp://127.0.0.1:35500/can0");
        cfg.canBitRate = 250000;
        // A configuration handed in with LinkCan shows the CAN rows and selects its own plugin,
        // interface and rate.
        d.setConfig(cfg);
        QCOMPARE(rowsShown(d), QStringLiteral("can"));
        QCOMPARE(box(d, "pluginBox")->currentText(), QStringLiteral("virtualcan"));
        QCOMPARE(box(d, "interfaceBox")->currentText(), QStringLiteral("tcp://127.0.0.1:35500/can0"));
        QCOMPARE(box(d, "bitrateBox")->currentText(), QStringLiteral("250 kbit/s"));
        QSignalSpy finish(&d, &uartCfg::setUartFinish);
        d.on_okButton_clicked();
        // Going back to index 0 restores the port and baud rate that came in with the same
        // configuration, even though the CAN part was confirmed in between.
        box(d, "linkBox")->setCurrentIndex(0);
        d.on_okButton_clicked();
        QCOMPARE(finish.count(), 2);
        const auto can = finish.at(0).at(0).value<comcfg_t>();
        QCOMPARE(can.linkKind, LinkCan);
        QCOMPARE(can.canInterface, QStringLiteral("tcp://127.0.0.1:35500/can0"));
        QCOMPARE(can.canBitRate, 250000u);
        const auto serial = finish.at(1).at(0).value<comcfg_t>();
        QCOMPARE(serial.linkKind, LinkSerial);
        QCOMPARE(serial.portName, QStringLiteral("ttyUSB1"));
        QCOMPARE(serial.baudRate, 115200u);
    }

    void englishTexts()
    {
        // This dialog belongs to a MainWindow and shows English labels, whereas the bare uartCfg
        // in the tests above shows the Chinese ones.
        MainWindow w;
        uartCfg &d = *w.serialDialog();
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("label_link"))->text(), QStringLiteral("Link:"));
        QCOMPARE(items(box(d, "linkBox")), (QStringList{"Serial adapter", "CAN interface"}));
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("label_plugin"))->text(), QStringLiteral("Plugin:"));
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("label_interface"))->text(), QStringLiteral("Interface:"));
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("label_bitrate"))->text(), QStringLiteral("Bit rate:"));
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Serial Port:"));
    }

    // The window keeps one worker, of the kind of link it was last given;
    // either kind's failure ends in the closed state with its own text.
    void theWindowChangesItsWorkerWithTheKindOfLink()
    {
        MainWindow w;
        auto *portLabel = w.findChild<QLabel *>(QStringLiteral("portLabel"));
        auto *state = w.findChild<QLabel *>(QStringLiteral("portStateLabel"));
        QCOMPARE(w.worker()->linkKind(), LinkSerial);

        comcfg_t can;
        can.linkKind = LinkCan;
        // A plugin name that does not exist makes the open fail. portLabel is set at once, with
        // 250000 shown as "250k". The box and the "Close" state come later from the worker, so
        // they are checked with QTRY_COMPARE.
        can.canPlugin = QStringLiteral("nosuchcan");
        can.canInterface = QStringLiteral("can0");
        can.canBitRate = 250000;
        w.setCurrentUartCfg(can);
        QCOMPARE(w.worker()->linkKind(), LinkCan);
        QCOMPARE(portLabel->text(), QStringLiteral("nosuchcan:can0,250k"));
        QTRY_COMPARE(m_boxes, QStringList{QStringLiteral("|No such plugin: 'nosuchcan'")});
        QTRY_COMPARE(state->text(), QStringLiteral("Close"));
        QVERIFY(!w.isPortOpen());

        // The list is cleared so the serial failure's box can be compared on its own.
        m_boxes.clear();
        comcfg_t serial;
        // A port name no system has, so the serial open fails and shows its own text.
        serial.portName = QStringLiteral("axiscope-no-such-port");
        serial.baudRate = 115200;
        w.setCurrentUartCfg(serial);
        QCOMPARE(w.worker()->linkKind(), LinkSerial);
        QCOMPARE(portLabel->text(), QStringLiteral("axiscope-no-such-port,115200,"));
        QTRY_COMPARE(m_boxes, QStringList{QStringLiteral("|打开一个不存在的设备!")});
        QTRY_COMPARE(state->text(), QStringLiteral("Close"));
        // After the failed open, the serial worker's thread still runs: the failure leaves a
        // closed link, not a stopped worker.
        QVERIFY(w.worker()->workThread()->isRunning());
    }
};

QTEST_MAIN(CanLinkDialogTest)
#include "tst_canlinkdialog.moc"
