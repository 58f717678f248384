// The window's menus: exit, the status monitor's refresh, the device model
// and the language, and the settings file that remembers the last two.

#include "app/mainwindow.h"

#include "app/settingsfile.h"
#include "pages/basicparampage.h"
#include "pages/scopepage.h"
#include "protocol/linkpace.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QTranslator>
#include <QUrl>

// Leaves the application's event loop with status 0 rather than closing the window directly.
void MainWindow::on_actionExit_triggered()
{
    QCoreApplication::exit(0);
}

void MainWindow::on_actionHomepage_triggered()
{
    QDesktopServices::openUrl(QUrl(ui->actionHomepage->text().startsWith(QLatin1String("http"))
                                       ? ui->actionHomepage->text()
                                       : QStringLiteral("http://") + ui->actionHomepage->text()));
}

void MainWindow::on_actionAuto_triggered()
{
    // The flag is set before the wake, so the loop woken at once already runs in the automatic
    // mode.
    m_autoRefresh = true;
    wakeTickLoop();
    ui->actionAuto->setChecked(true);
    ui->actionManual->setChecked(false);
}

void MainWindow::on_actionManual_triggered()
{
    // Unlike the automatic mode, no wake follows here.
    m_autoRefresh = false;
    ui->actionAuto->setChecked(false);
    ui->actionManual->setChecked(true);
}

void MainWindow::on_actionPace50_triggered()
{
    // The pace is stored first, so that both the menu and the woken tick loop see the new pace.
    LinkPace::set(LinkPace::Pace::Ticks50);
    showLinkPace();
    wakeTickLoop();
}

void MainWindow::on_actionPaceAnswer_triggered()
{
    LinkPace::set(LinkPace::Pace::OnAnswer);
    showLinkPace();
    wakeTickLoop();
}

void MainWindow::showLinkPace()
{
    // The checks come from the stored pace rather than from the action that fired, so the two
    // items never disagree with LinkPace; the scope page's rate label is refreshed along with
    // them.
    const bool onAnswer = LinkPace::onAnswer();
    ui->actionPace50->setChecked(!onAnswer);
    ui->actionPaceAnswer->setChecked(onAnswer);
    scopePage().updateRateLabel();
}

void MainWindow::applyModel(uint32_t model)
{
    // Only the low 16 bits are kept, so 0x10001 becomes 1 and checks Orca57. Any other result
    // checks Lynx42, and m_model keeps that value, for example 2.
    m_model = model & 0xFFFF;
    const bool orca = m_model == 1;
    ui->actionLynx42->setChecked(!orca);
    ui->actionOrca57->setChecked(orca);
    basicParamPage().applyCurrentRange(m_model);
}

// The model is re-applied every time (the phase-current editor goes back to
// the model's default); the file is rewritten only when the value changes.
void MainWindow::on_actionLynx42_triggered()
{
    // Compared before applyModel, because applyModel overwrites m_model.
    const bool changed = m_model != 0;
    applyModel(0);
    if (changed)
        writeSettingsFile();
    qDebug() << "on_actionLynx42_triggered";
}

void MainWindow::on_actionOrca57_triggered()
{
    const bool changed = m_model != 1;
    applyModel(1);
    if (changed)
        writeSettingsFile();
    qDebug() << "on_actionOrca57_triggered";
}

void MainWindow::loadLanguage(uint32_t language)
{
    m_language = language;
    // The previous translator is removed and deleted before the new one is made, so only one of
    // them is ever installed.
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
    }
    m_translator = new QTranslator(this);
    // Only 1 means English; every other value selects Chinese.
    const bool english = language == 1;
    ui->action_English->setChecked(english);
    ui->action_Chinese->setChecked(!english);
    // Installed even when loading failed: it then translates nothing.
    m_translator->load(english ? QStringLiteral(":/language/lang_en.qm") : QStringLiteral(":/language/lang_zh_CN.qm"));
    QCoreApplication::installTranslator(m_translator);
    // retranslateUi refreshes only the main form's texts, so the page tabs are retranslated
    // separately after it.
    ui->retranslateUi(this);
    retranslatePageTabs();
}

void MainWindow::on_action_English_triggered()
{
    // Compared before loadLanguage, which overwrites m_language.
    const bool changed = m_language != 1;
    loadLanguage(1);
    if (changed)
        writeSettingsFile();
    qDebug() << "on_action_English_triggered";
}

void MainWindow::on_action_Chinese_triggered()
{
    const bool changed = m_language != 0;
    loadLanguage(0);
    if (changed)
        writeSettingsFile();
    qDebug() << "on_action_Chinese_triggered";
}

bool MainWindow::readSettingsFile()
{
    SettingsFile::Values values;
    const bool read = SettingsFile::readSettingsFile(SettingsFile::defaultPath(), values);
    // Both members take what values holds even when the read failed; the caller learns of the
    // failure only from the result.
    m_model = values.model;
    m_language = values.language;
    return read;
}

void MainWindow::writeSettingsFile()
{
    // A file that cannot be written is passed over; the menus keep their new state.
    SettingsFile::writeSettingsFile(SettingsFile::defaultPath(), ui->actionOrca57->isChecked(),
                                    ui->action_English->isChecked());
}
