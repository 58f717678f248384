// The serial settings dialog: baud entry and its checks, port list, confirm and cancel.

#include "widgets/messageboxes.h"
#include "serial/uartcfg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QValidator>
#include <QtTest>

class UartCfgTest : public QObject {
    Q_OBJECT

    QStringList m_boxes;

    // The object name "baundBox" is used exactly as the dialog sets it.
    static QComboBox *baudBox(uartCfg &d) { return d.findChild<QComboBox *>(QStringLiteral("baundBox")); }
    static QComboBox *portBox(uartCfg &d) { return d.findChild<QComboBox *>(QStringLiteral("comBox")); }

private slots:
    // Message boxes are recorded as "title|text" rather than shown, so the tests can compare them
    // and never block.
    void init()
    {
        m_boxes.clear();
        MessageBoxes::setRecorder([this](MessageBoxes::Kind, const QString &title, const QString &text) {
            m_boxes << title + QLatin1Char('|') + text;
        });
    }
    void cleanup() { MessageBoxes::setRecorder({}); }

    void layoutAndTexts()
    {
        uartCfg d;
        QCOMPARE(d.windowTitle(), QStringLiteral("串口配置"));
        QComboBox *baud = baudBox(d);
        QStringList items;
        for (int i = 0; i < baud->count(); ++i)
            items << baud->itemText(i);
        // The list holds "custom" first and then seven fixed rates. The line edit is read-only
        // while a fixed rate is selected.
        QCOMPARE(items, (QStringList{"custom", "4800", "9600", "19200", "38400", "57600", "115200", "256000"}));
        QVERIFY(baud->lineEdit()->isReadOnly());
        QCOMPARE(baud->lineEdit()->placeholderText(), QStringLiteral("自定义"));
    }

    void setUiBaundSelectsOrAppends()
    {
        uartCfg d;
        QComboBox *baud = baudBox(d);
        // 256000 is already at index 7, so it is selected and nothing is appended. 500000 is
        // absent, so it is appended at index 8 and selected.
        d.setUiBaund(256000);
        QCOMPARE(baud->currentIndex(), 7);
        QCOMPARE(baud->count(), 8);
        d.setUiBaund(500000);
        QCOMPARE(baud->count(), 9);
        QCOMPARE(baud->currentIndex(), 8);
        QCOMPARE(baud->currentText(), QStringLiteral("500000"));
        d.setUiBaund(500000);  // no second copy
        QCOMPARE(baud->count(), 9);
    }

    void customEntryAndValidator()
    {
        uartCfg d;
        d.setConfig(comcfg_t());
        QComboBox *baud = baudBox(d);
        QVERIFY(baud->lineEdit()->isReadOnly());
        // Choosing index 0 ("custom") makes the line edit writable and leaves it empty after
        // setConfig with a default configuration.
        baud->setCurrentIndex(0);
        QLineEdit *edit = baud->lineEdit();
        QVERIFY(!edit->isReadOnly());
        QCOMPARE(edit->text(), QString());

        const QValidator *v = baud->validator();
        QVERIFY(v);
        // QValidator::validate takes a non-const QString reference and position, so the lambda
        // takes the text by value.
        auto check = [v](QString text) {
            int pos = 0;
            return v->validate(text, pos);
        };
        QCOMPARE(check(QStringLiteral("230400")), QValidator::Acceptable);
        // Zero, however many digits, is never Acceptable, though it may still be Intermediate
        // while typing.
        QVERIFY(check(QStringLiteral("0")) != QValidator::Acceptable);
        QVERIFY(check(QStringLiteral("000")) != QValidator::Acceptable);
        QCOMPARE(check(QStringLiteral("9a")), QValidator::Invalid);
        QCOMPARE(check(QStringLiteral("abc")), QValidator::Invalid);
        // The port takes a signed 32-bit rate: nothing above 2^31 - 1 gets through.
        QCOMPARE(check(QStringLiteral("2147483647")), QValidator::Acceptable);
        // One above 2^31 - 1 is Invalid, not Intermediate, so typing can never reach it.
        QCOMPARE(check(QStringLiteral("2147483648")), QValidator::Invalid);
        QCOMPARE(check(QStringLiteral("99999999999999999999")), QValidator::Invalid);

        // Letters are refused keystroke by keystroke and the digits stay.
        QTest::keyClicks(edit, QStringLiteral("x1y2"));
        QCOMPARE(edit->text(), QStringLiteral("12"));
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("4294967296"));
        // Nine digits, 429496729, fit below 2147483647. A tenth digit would make 4294967296, which
        // is Invalid, so that keystroke is dropped.
        QCOMPARE(edit->text(), QStringLiteral("429496729"));  // the last digit is refused

        // Index 3 is the fixed rate 19200, which puts the edit back into read-only mode.
        baud->setCurrentIndex(3);
        QVERIFY(baud->lineEdit()->isReadOnly());
    }

    void emptyCustomEntryIsRefused()
    {
        uartCfg d;
        d.setConfig(comcfg_t());
        d.show();
        QSignalSpy finish(&d, &uartCfg::setUartFinish);
        baudBox(d)->setCurrentIndex(0);
        // With the custom entry empty, confirming shows the zero-rate error box, emits no
        // setUartFinish and keeps the dialog open.
        d.on_okButton_clicked();
        QCOMPARE(m_boxes, QStringList{QStringLiteral("波特率错误:|波特率不能设置为0")});
        QCOMPARE(finish.count(), 0);
        QVERIFY(d.isVisible());
    }

    void confirmReportsTheConfiguration()
    {
        uartCfg d;
        comcfg_t start;
        // The dialog has no control for data bits, so the 7 must come back unchanged in the
        // emitted configuration.
        start.dataBits = 7;  // passed through untouched
        d.setConfig(start);
        d.show();
        QSignalSpy finish(&d, &uartCfg::setUartFinish);
        portBox(d)->setEditText(QStringLiteral("COM12"));
        // Index 6 is 115200 in the list checked above.
        baudBox(d)->setCurrentIndex(6);
        d.on_okButton_clicked();
        QCOMPARE(finish.count(), 1);
        const auto cfg = finish.at(0).at(0).value<comcfg_t>();
        QCOMPARE(cfg.baudRate, 115200u);
        // The port number comes from the digits after the name, so "COM12" gives 12.
        QCOMPARE(cfg.portNumber, 12);
        QCOMPARE(cfg.portName, QStringLiteral("COM12"));
        QCOMPARE(cfg.dataBits, 7);
        QVERIFY(!d.isVisible());
        QVERIFY(m_boxes.isEmpty());
    }

    void typedDevicePathIsKept()
    {
        uartCfg d;
        d.setConfig(comcfg_t());
        QSignalSpy finish(&d, &uartCfg::setUartFinish);
        portBox(d)->setEditText(QStringLiteral("/dev/pts/7"));
        // Refreshing the port list keeps whatever text is being edited in the port box.
        d.flushComList();  // a refresh must not throw the typed path away
        QCOMPARE(portBox(d)->currentText(), QStringLiteral("/dev/pts/7"));
        d.on_okButton_clicked();
        QCOMPARE(finish.count(), 1);
        QCOMPARE(finish.at(0).at(0).value<comcfg_t>().portName, QStringLiteral("/dev/pts/7"));
    }

    void cancelReportsNothing()
    {
        uartCfg d;
        d.show();
        QSignalSpy finish(&d, &uartCfg::setUartFinish);
        QSignalSpy once(&d, &uartCfg::setUart);
        // Cancel hides the dialog and emits neither signal.
        d.on_falseButton_clicked();
        QVERIFY(!d.isVisible());
        QCOMPARE(finish.count(), 0);
        QCOMPARE(once.count(), 0);
    }

    void setUartOnlyOnFirstRefresh()
    {
        uartCfg d;
        QSignalSpy once(&d, &uartCfg::setUart);
        d.flushComList();
        d.flushComList();
        // setUart fires on the first refresh only; later refreshes stay silent.
        QCOMPARE(once.count(), 1);
    }

    void portNamesSortCaseSensitively()
    {
        // Plain string order is used: "COM10" sorts before "COM3" because '1' < '3', and uppercase
        // "TTY9" sorts before lowercase names.
        QCOMPARE(uartCfg::sortPortNames({"COM3", "COM10", "COM1"}), (QStringList{"COM1", "COM10", "COM3"}));
        QCOMPARE(uartCfg::sortPortNames({"ttyUSB0", "ttyACM0", "TTY9"}), (QStringList{"TTY9", "ttyACM0", "ttyUSB0"}));
        QCOMPARE(portNumberFromName(QStringLiteral("COM12")), 12);
        QCOMPARE(portNumberFromName(QStringLiteral("ttyUSB0")), 0);
    }
};

// QTEST_MAIN creates the application object that the dialog's widgets need.
QTEST_MAIN(UartCfgTest)
#include "tst_uartcfg.moc"
