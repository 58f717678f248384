// The window's link side: the worker of the configured kind of link and its
// thread, the port's state as the worker reports it, and the frames the SDO
// engine hands out on their way to the worker and the data window.

#include "app/mainwindow.h"

#include "canbus/canworker.h"
#include "protocol/sdoclient.h"
#include "serial/uartcfg.h"
#include "serial/uartwork.h"
#include "ui_mainwindow.h"
#include "widgets/messageboxes.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QThread>

void MainWindow::createSerialSide()
{
    setPortOpen(false);
    m_cfg = comcfg_t();  // 256000, 8 data bits, no parity, one stop bit, no flow control
    uartCfgDialog = new uartCfg;
    // Closing the main window ends the tool even while the settings dialog is open.
    uartCfgDialog->setAttribute(Qt::WA_QuitOnClose, false);
    uartCfgDialog->setConfig(m_cfg);
    connect(uartCfgDialog, &uartCfg::setUart, this, &MainWindow::setCurrentUartCfg1);
    connect(uartCfgDialog, &uartCfg::setUartFinish, this, &MainWindow::setCurrentUartCfg);

    startLinkWorker(m_cfg);
    setFrameSink(this);
    SdoClient::setLinkChangeHandler(
        [](void *window) {
            QMetaObject::invokeMethod(static_cast<MainWindow *>(window), &MainWindow::wakeTickLoop,
                                      Qt::QueuedConnection);
        },
        this);
    // On the answer pace the next turn comes as soon as a transfer ends.
    SdoClient::setTransferEndHandler(
        [](void *window) {
            QMetaObject::invokeMethod(static_cast<MainWindow *>(window), &MainWindow::wakeTickLoop,
                                      Qt::QueuedConnection);
        },
        this);
}

void MainWindow::startLinkWorker(const comcfg_t &cfg)
{
    if (cfg.linkKind == LinkCan)
        m_worker = new CanWorker(cfg);
    else
        m_worker = new uartWork(cfg);
    workerThread = m_worker->workThread();
    // Queued like readyread and emitted just before it, so it arrives first.
    connect(m_worker, &LinkWorker::receiveTimes, this,
            [this](const QVector<quint32> &endsAndTicks) { m_log.setReceiveTimes(endsAndTicks); },
            Qt::QueuedConnection);
    connect(m_worker, &LinkWorker::readyread, this, &MainWindow::readFromCom, Qt::QueuedConnection);
    // A signal still queued when its worker is replaced finds it gone.
    QPointer<LinkWorker> worker = m_worker;
    connect(m_worker, &LinkWorker::framesLogged, this, [this, worker]() {
        if (worker)
            m_log.recordFrames(worker->takeLoggedFrames());
    }, Qt::QueuedConnection);
    connect(m_worker, &LinkWorker::openError, this, &MainWindow::openSucess, Qt::QueuedConnection);
    connect(m_worker, &LinkWorker::errOccurred, this, &MainWindow::errorOccurred, Qt::QueuedConnection);
    connect(this, &MainWindow::sendData2Uart, m_worker, &LinkWorker::writeData, Qt::QueuedConnection);
    connect(this, &MainWindow::upCfg2Uart, m_worker, &LinkWorker::updateComCfg, Qt::QueuedConnection);
    connect(this, &MainWindow::startWork, m_worker, &LinkWorker::updateComCfg, Qt::QueuedConnection);
    connect(this, &MainWindow::closeUart, m_worker, &LinkWorker::stopThread, Qt::QueuedConnection);
}

// A configuration of the other kind of link: the present worker closes its
// link and ends before the other kind's worker starts, so that only one
// thread ever steps the SDO engine.  The link is replaced without a report,
// as a serial port is closed and reopened with a new configuration.
void MainWindow::useLinkKindOf(const comcfg_t &cfg)
{
    if (!m_worker || m_worker->linkKind() == cfg.linkKind)
        return;
    disconnect(m_worker, nullptr, this, nullptr);
    disconnect(this, nullptr, m_worker, nullptr);
    if (m_worker->shutdown(1000))
        delete m_worker;
    else
        qWarning() << "link worker did not stop in time";
    m_worker = nullptr;
    workerThread = nullptr;
    setPortOpen(false);
    startLinkWorker(cfg);
}

void MainWindow::shutDownSerialSide()
{
    if (!m_worker)
        return;
    // No frame may start towards the log once the window is going away, and
    // the worker's last reports have nobody left to read them.
    m_closing.store(true);
    SdoClient::setLinkChangeHandler(nullptr, nullptr);
    SdoClient::setTransferEndHandler(nullptr, nullptr);
    disconnect(m_worker, nullptr, this, nullptr);
    // Detached before the wait: a worker that does not stop in time must not
    // keep a way into this window.
    setFrameSink(nullptr);
    if (m_worker->shutdown(1000)) {
        delete m_worker;
    } else {
        qWarning() << "serial worker did not stop in time";
    }
    m_worker = nullptr;
    workerThread = nullptr;
}

void MainWindow::openPortAtStart(const QString &portName, uint32_t baudRate)
{
    comcfg_t cfg = m_cfg;
    cfg.linkKind = LinkSerial;
    cfg.portName = portName;
    cfg.portNumber = portNumberFromName(portName);
    cfg.baudRate = baudRate;
    openLinkAtStart(cfg);
}

void MainWindow::openLinkAtStart(const comcfg_t &cfg)
{
    uartCfgDialog->setConfig(cfg);
    setCurrentUartCfg(cfg);
}

// ---- frames out -----------------------------------------------------------

bool MainWindow::portIsOpen() const
{
    return isPortOpen() && !m_closing.load(std::memory_order_relaxed);
}

void MainWindow::frameOut(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    writeData(copy.data(), copy.size());
    // The log waits for the GUI thread; when the engine is stepped in the GUI
    // thread itself (tests) a blocking connection would deadlock, so log directly.
    if (QThread::currentThread() == thread()) {
        Display_textBrowser_2(bytes, uint32_t(bytes.size()));
    } else {
        m_framesToLog.fetch_add(1, std::memory_order_release);
        emit Display_textBrowser_send(bytes, uint32_t(bytes.size()));
    }
}

void MainWindow::writeData(char *data, int size)
{
    if (!data || size < 1)
        return;
    emit sendData2Uart(QByteArray(data, size));
}

// ---- serial side ------------------------------------------------------------

void MainWindow::setPortOpen(bool open)
{
    m_portOpen.store(open, std::memory_order_relaxed);
}

void MainWindow::showPortOpened()
{
    m_log.appendText(QStringLiteral("\r\n"));
    m_log.appendText(tr("串口打开成功"));
    setPortOpen(true);
    portStateLabel->setText(QStringLiteral("Open"));
    m_log.appendText(QStringLiteral("\r\n"));
    updatePortUi();
}

void MainWindow::openSucess(bool open)
{
    if (open) {
        showPortOpened();
        return;
    }
    m_log.appendText(QStringLiteral("\r\n"));
    m_log.appendText(QStringLiteral("\r\n") + tr("串口关闭成功"));
    setPortOpen(false);
    portStateLabel->setText(QStringLiteral("Close"));
    m_log.appendText(QStringLiteral("\r\n"));
    updatePortUi();
}

void MainWindow::errorOccurred(const QString &msg)
{
    if (!msg.isEmpty()) {
        m_log.appendText(QStringLiteral("\r\n") + msg + QStringLiteral("\r\n"));
        setPortOpen(false);
        MessageBoxes::post(MessageBoxes::Kind::Warning, QString(), msg);
    }
    updatePortUi();
}

void MainWindow::setCurrentUartCfg1(comcfg_t cfg)
{
    m_cfg = cfg;
    portLabel->setText(linkLabelText(m_cfg));
}

void MainWindow::setCurrentUartCfg(comcfg_t cfg)
{
    m_cfg = cfg;
    // candump logs name the interface: can0 of socketcan:can0 or of virtualcan's tcp://HOST:PORT/can0.
    m_log.setChannelName(cfg.linkKind == LinkCan ? cfg.canInterface.section(QLatin1Char('/'), -1) : QStringLiteral("can0"));
    useLinkKindOf(cfg);
    m_worker->stageConfig(cfg);
    emit upCfg2Uart(cfg);
    showPortOpened();
    portLabel->setText(linkLabelText(m_cfg));
}

void MainWindow::readFromCom(QByteArray data)
{
    m_log.logReceive(data);
}

void MainWindow::Display_textBrowser_2(const QByteArray &data, uint32_t count)
{
    m_framesToLog.load(std::memory_order_acquire);
    m_log.logTransmit(data, count);
}

void MainWindow::on_actionComCfg_triggered()
{
    if (uartCfgDialog->isVisible())
        uartCfgDialog->hide();
    uartCfgDialog->show();
    uartCfgDialog->raise();
    uartCfgDialog->activateWindow();
}

void MainWindow::on_actionComOpen_triggered()
{
    if (isPortOpen()) {
        emit closeUart();
    } else {
        useLinkKindOf(m_cfg);
        m_worker->stageConfig(m_cfg);
        emit upCfg2Uart(m_cfg);
    }
}
