// The window: builds the shell, the status tabs and the pages from the page
// table, and wires them to the scheduler, the link and the parameter files.
// The link side lives in windowlink.cpp, the menus in windowmenus.cpp, the
// tick loop in tickloop.cpp.

#include "app/mainwindow.h"

#include "base/tickcounter.h"
#include "pages/basicparampage.h"
#include "pages/buspage.h"
#include "pages/iopage.h"
#include "pages/modecontrolpage.h"
#include "pages/page.h"
#include "pages/pdopage.h"
#include "pages/programpage.h"
#include "pages/scopepage.h"
#include "pages/sdodebugpage.h"
#include "paramfile/comparewithdrive.h"
#include "paramfile/onekeypage.h"
#include "paramfile/paramfile.h"
#include "protocol/sdoclient.h"
#include "serial/uartcfg.h"
#include "ui_mainwindow.h"
#include "widgets/messageboxes.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

// Resources live in the static ui library; naming them keeps them in the link.
// (Q_INIT_RESOURCE may not stand inside a namespace.)
static void initResources()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(translations);
}

namespace {

Ui::MainWindow *setUpUi(QMainWindow *window)
{
    initResources();
    auto *ui = new Ui::MainWindow;
    ui->setupUi(window);
    return ui;
}

// The page table: one row per page, in the order of the page numbers.  A row
// names the page's tab in the form; a page the form has no tab for gets a new
// one with the row's title, after the tabs already there.  Adding a page is
// adding a row.
struct PageRow {
    const char *tab;
    const char *title;  // for a tab the window makes; nullptr when the form has it
    std::unique_ptr<Page> (*create)(const PageContext &context);
};

template <class P>
std::unique_ptr<Page> makePage(const PageContext &c)
{
    return std::make_unique<P>(c.tab, c.jobs);
}

std::unique_ptr<Page> makeOneKeyPage(const PageContext &c)
{
    return std::make_unique<OneKeyPage>(c.tab, c.pageTabs, c.jobs);
}

const PageRow kPageTable[] = {
    {"tab_1", nullptr, &makePage<BasicParamPage>},
    {"tab_2", nullptr, &makePage<ModeControlPage>},
    {"tab_3", nullptr, &makePage<IoPage>},
    {"tab_4", nullptr, &makePage<PdoPage>},
    {"tab_5", nullptr, &makePage<ProgramPage>},
    {"tab_6", nullptr, &makePage<SdoDebugPage>},
    {"tab_7", nullptr, &makeOneKeyPage},
    {"tab_bus", QT_TRANSLATE_NOOP("MainWindow", "总线"), &makePage<BusPage>},
    {"tab_scope", QT_TRANSLATE_NOOP("MainWindow", "示波器"), &makePage<ScopePage>},
};

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(setUpUi(this))
    , m_statusPanel(ui->tab_21, ui->tab_23, ui->tab_22)
    , m_statusMonitor(m_statusPanel)
    , m_scheduler(m_jobs, m_statusMonitor, [this]() { return nodeAddress(); })
    , m_log(ui->textBrowser, ui->HexShowBox, ui->timeShowBox)
{
    registerComcfgType();
    MessageBoxes::setShuttingDown(false);
    TickCounter::reset();
    restartTickLoop();
    SdoClient::reset();
    setLastTxTick(0);

    readSettingsFile();
    qDebug() << "app_cfg_1000_model" << ":" << m_model << "\r\n";
    qDebug() << "app_cfg_1001_language" << ":" << m_language << "\r\n";
    loadLanguage(1);

    m_scheduler.setCurrentNode(1);
    setNodeAddress(1);

    setWindowTitle(tr("Axiscope-Corvex-V1.00"));
    if (QFile::exists(QStringLiteral("res/logo.ico")))
        setWindowIcon(QIcon(QStringLiteral("res/logo.ico")));
    ui->tabWidget->setCurrentIndex(1);
    statusBar()->setSizeGripEnabled(false);
    portLabel = new QLabel(QStringLiteral("comx,38400,IDx"), this);
    portLabel->setObjectName(QStringLiteral("portLabel"));
    portStateLabel = new QLabel(QStringLiteral("Close"), this);
    portStateLabel->setObjectName(QStringLiteral("portStateLabel"));
    linkLabel = new QLabel(tr("连接状态：OFF"), this);
    linkLabel->setObjectName(QStringLiteral("linkLabel"));
    statusBar()->addWidget(portLabel);
    statusBar()->addWidget(portStateLabel);
    statusBar()->addWidget(linkLabel);

    connect(this, &MainWindow::Display_textBrowser_send, this, &MainWindow::Display_textBrowser_2,
            Qt::BlockingQueuedConnection);
    m_log.setDecodeBox(ui->common_checkBox_decode);

    buildPages();
    wirePages();
    showLinkPace();
    resetPageJobState();

    ui->menu_language->menuAction()->setVisible(false);
    ui->menu_About->menuAction()->setVisible(false);

    // The robot tab has no page behind it; the SDO debug tab comes back on request.
    ui->tabWidget->setTabEnabled(ui->tabWidget->indexOf(ui->tab_8), false);
    ui->tabWidget->removeTab(ui->tabWidget->indexOf(ui->tab_8));
    ui->tabWidget->removeTab(ui->tabWidget->indexOf(ui->tab_6));

    applyModel(m_model);

    createSerialSide();

    // The timer sleeps until the next tick that has something to do; ticks
    // are read from the clock, so the ones slept through lose nothing.
    m_tickTimer = new QTimer(this);
    m_tickTimer->setTimerType(Qt::PreciseTimer);
    connect(m_tickTimer, &QTimer::timeout, this, &MainWindow::onTickTimer);
    m_jobs.onJobRequested = [this]() { wakeTickLoop(); };
    m_tickTimer->start(1);
}

MainWindow::~MainWindow()
{
    // From here on no box may open: waiting for the worker delivers queued
    // calls, and a failure box among them would open inside this destructor.
    MessageBoxes::setShuttingDown(true);
    m_tickTimer->stop();
    shutDownSerialSide();
    m_compare.reset();
    m_paramFile.reset();
    while (!m_pages.empty())
        m_pages.pop_back();
    delete uartCfgDialog;
    delete ui;
}

// Each page is built into its tab, disabled (the port is closed), and its
// sequencer takes its place in the scheduler's order.
void MainWindow::buildPages()
{
    for (const PageRow &row : kPageTable) {
        QWidget *tab = ui->tabWidget->findChild<QWidget *>(QLatin1String(row.tab));
        if (!tab) {
            tab = new QWidget;
            tab->setObjectName(QLatin1String(row.tab));
            ui->tabWidget->addTab(tab, tr(row.title));
            m_addedTabs.emplace_back(tab, row.title);
        }
        std::unique_ptr<Page> page = row.create(PageContext{tab, ui->tabWidget, m_jobs});
        Page *p = page.get();
        m_scheduler.setPageSequencer(p->pageNumber(), [p](uint8_t node, int16_t code) { p->runSequencer(node, code); });
        m_pages.push_back(std::move(page));
    }
}

// What pages need of each other and of the window beyond their context.
void MainWindow::wirePages()
{
    m_paramFile = std::make_unique<ParamFile>(ParamFile::Pages{basicParamPage(), modeControlPage(), ioPage(),
                                                               pdoPage(), programPage(), oneKeyPage()});
    connect(&oneKeyPage(), &OneKeyPage::exportParamRequested, this, [this]() { m_paramFile->exportParamFile(); });
    connect(&oneKeyPage(), &OneKeyPage::importParamRequested, this, [this]() { m_paramFile->importParamFile(); });
    // A DCF carries the node it was read from; $NODEID in a file without one is the node in use.
    m_paramFile->setNodeSource([this]() { return nodeAddress(); });
    m_compare = std::make_unique<CompareWithDrive>(*m_paramFile, oneKeyPage(), this);
    connect(&busPage(), &BusPage::useNodeRequested, this, [this](int node) { setNodeAddress(node); });
    // The scope samples in the status monitor's place while it runs, and
    // triggers on the motion buttons when armed on motion.
    m_scheduler.setMonitorStandIn([this](uint8_t node, bool enabled) { return scopePage().runInMonitorSlot(node, enabled); });
    connect(&scopePage(), &ScopePage::runningChanged, this, [this](bool) { wakeTickLoop(); });
    connect(&modeControlPage(), &ModeControlPage::motionStarted, &scopePage(), &ScopePage::motionStarted);
    connect(&programPage(), &ProgramPage::programStarted, &scopePage(), &ScopePage::motionStarted);
}

Page &MainWindow::page(uint8_t number) const
{
    for (const std::unique_ptr<Page> &p : m_pages) {
        if (p->pageNumber() == number)
            return *p;
    }
    qFatal("no page %d", int(number));
}

BasicParamPage &MainWindow::basicParamPage() const { return static_cast<BasicParamPage &>(page(1)); }
ModeControlPage &MainWindow::modeControlPage() const { return static_cast<ModeControlPage &>(page(2)); }
IoPage &MainWindow::ioPage() const { return static_cast<IoPage &>(page(3)); }
PdoPage &MainWindow::pdoPage() const { return static_cast<PdoPage &>(page(4)); }
ProgramPage &MainWindow::programPage() const { return static_cast<ProgramPage &>(page(5)); }
SdoDebugPage &MainWindow::sdoDebugPage() const { return static_cast<SdoDebugPage &>(page(6)); }
OneKeyPage &MainWindow::oneKeyPage() const { return static_cast<OneKeyPage &>(page(7)); }
BusPage &MainWindow::busPage() const { return static_cast<BusPage &>(page(8)); }
ScopePage &MainWindow::scopePage() const { return static_cast<ScopePage &>(page(9)); }

void MainWindow::retranslatePageTabs()
{
    m_statusPanel.retranslate();
    for (const std::unique_ptr<Page> &p : m_pages)
        p->retranslate();
    if (m_compare)
        m_compare->retranslate();
    for (const auto &tab : m_addedTabs) {
        const int index = ui->tabWidget->indexOf(tab.first);
        if (index >= 0)
            ui->tabWidget->setTabText(index, tr(tab.second));
    }
}

void MainWindow::showSdoDebugTab()
{
    if (ui->tabWidget->indexOf(ui->tab_6) >= 0)
        return;
    ui->tabWidget->insertTab(ui->tabWidget->indexOf(ui->tab_5) + 1, ui->tab_6, tr("CAN调试"));
}

int MainWindow::nodeAddress() const
{
    return ui->common_spinBox_device_addr->value();
}

void MainWindow::setNodeAddress(int node)
{
    ui->common_spinBox_device_addr->setValue(node & 0xFF);
}

void MainWindow::handleResults(const QString &result)
{
    Q_UNUSED(result);
}

void MainWindow::updatePortUi()
{
    const bool open = isPortOpen();
    ui->actionComOpen->setText(open ? tr("关闭串口") : tr("打开串口"));
    m_statusPanel.hideUnusedTerminals();
    for (const std::unique_ptr<Page> &p : m_pages)
        p->setPortOpen(open);
    if (!open)
        SdoClient::clearLinkAlive();
    wakeTickLoop();
}

void MainWindow::on_BtnClear_clicked()
{
    m_log.clear();
}

void MainWindow::on_Btn_save_data_clicked()
{
    m_log.saveToFile(this);
}
