/*
 * Runs the "compare with drive" action. The page's compareRequested signal leads to
 * chooseFileAndStart, which asks for a file and calls start. start reads the file through
 * ParamFile, reports files it cannot open or parse, and hands the entries and the page's checked
 * groups to the page's DriveComparison before starting the run. The page's comparisonEnded signal
 * leads to runEnded, which shows the rows in a CompareDialog that is made on first use and reused
 * afterwards. m_started links an end signal to a run that this object started.
 */
#include "paramfile/comparewithdrive.h"

#include "paramfile/comparedialog.h"
#include "paramfile/onekeypage.h"
#include "paramfile/paramfile.h"
#include "widgets/messageboxes.h"

#include <QFileDialog>

CompareWithDrive::CompareWithDrive(ParamFile &file, OneKeyPage &page, QWidget *dialogParent)
    : m_file(file)
    , m_page(page)
    , m_dialogParent(dialogParent)
{
    connect(&m_page, &OneKeyPage::compareRequested, this, &CompareWithDrive::chooseFileAndStart);
    connect(&m_page, &OneKeyPage::comparisonEnded, this, &CompareWithDrive::runEnded);
}

CompareWithDrive::~CompareWithDrive() = default;

void CompareWithDrive::chooseFileAndStart()
{
    // One run on the drive at a time.
    if (m_page.sequencer().isRunning() || m_page.comparison().isRunning())
        return;
    const QString filters = QObject::tr("xml File(*.xml)") + QStringLiteral(";;") + QObject::tr("DCF File(*.dcf)")
        + QStringLiteral(";;") + QObject::tr("EDS File(*.eds)");
    // A cancelled dialog returns an empty name, and then nothing happens.
    const QString fileName = QFileDialog::getOpenFileName(nullptr, QObject::tr("Read As"), QStringLiteral("./"), filters);
    if (!fileName.isEmpty())
        start(fileName);
}

bool CompareWithDrive::start(const QString &fileName)
{
    const ParamFileValues values = m_file.readFileValues(fileName);
    const ParamFileResult &r = values.result;
    // Outcomes other than these two failures fall through, including files that had some entries
    // skipped.
    switch (r.outcome) {
    case ParamFileResult::Outcome::CannotOpen:
        MessageBoxes::warning(QStringLiteral("Error"), tr("无法读取文件：%1").arg(r.problem));
        return false;
    case ParamFileResult::Outcome::NotWellFormed:
        // For DCF names the box carries the parser's problem text; other files get a fixed
        // message.
        if (ParamFile::isDcfName(fileName))
            MessageBoxes::information(QStringLiteral("错误提示"), ParamFile::tr("DCF 文件错误，%1").arg(r.problem));
        else
            MessageBoxes::information(QStringLiteral("错误提示"), QStringLiteral("XML 文件错误"));
        return false;
    default:
        break;
    }
    DriveComparison &comparison = m_page.comparison();
    // prepare keeps only the entries of the checked groups, so empty rows mean the file has
    // nothing in those groups, not that the file is empty.
    comparison.prepare(values.entries, m_page.checkedGroups());
    if (comparison.rows().isEmpty()) {
        MessageBoxes::information(QStringLiteral("错误提示"), tr("文件中没有所选参数组的参数"));
        return false;
    }
    // Damaged entries are left out, as an import leaves them out; the rest is compared.
    if (r.skipped > 0)
        MessageBoxes::information(QStringLiteral("错误提示"),
                                  r.problem.isEmpty() ? tr("%1 项参数无效，已跳过").arg(r.skipped)
                                                      : ParamFile::tr("%1 项参数无效，已跳过（第一项：%2）")
                                                            .arg(QString::number(r.skipped), r.problem));
    // Both are set before the run starts: runEnded needs the name for the summary, and it ignores
    // any end while m_started is false.
    m_fileName = fileName;
    m_started = true;
    m_page.startComparison();
    return true;
}

void CompareWithDrive::runEnded()
{
    const DriveComparison &comparison = m_page.comparison();
    // Ends of runs this object did not start are ignored.
    if (!m_started)
        return;
    // Cleared before the state is checked, so a failed run also frees the flag for the next start.
    m_started = false;
    if (comparison.state() != DriveComparison::State::Done)
        return;  // the failure box has said why
    if (!m_dialog)
        m_dialog = std::make_unique<CompareDialog>(m_dialogParent);
    m_dialog->showResult(comparison.rows(), comparison.node(), m_fileName);
    // Not modal: the tick loop goes on while the user reads it.
    m_dialog->show();
    // raise brings an already open dialog in front again when a later run ends.
    m_dialog->raise();
}

void CompareWithDrive::retranslate()
{
    if (m_dialog)
        m_dialog->retranslate();
}
