/*
 * A read-only dialog that shows a comparison result as a table with one row per compared object (a
 * mark, the address, the name, the file's text and the drive's text) under a summary line.
 * showResult fills the rows and keeps the node, file name and counts, so that retranslate can
 * rebuild the header labels and the summary in the installed language. The constructor also calls
 * retranslate, so the headers exist before any result is shown.
 */
#include "paramfile/comparedialog.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Columns is the column count (five) and sizes both the table and each row's texts array; the
// order must match the header labels set in retranslate.
enum Column { Mark, Object, Name, FileValue, DriveValue, Columns };
const QColor kDiffering(255, 214, 214);
} // namespace

CompareDialog::CompareDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("t7_compare_dialog"));
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("t7_compare_summary"));
    m_table = new QTableWidget(0, Columns, this);
    m_table->setObjectName(QStringLiteral("t7_compare_table"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_summary);
    layout->addWidget(m_table);
    resize(720, 520);
    retranslate();
}

void CompareDialog::retranslate()
{
    setWindowTitle(tr("与驱动器比较"));
    m_table->setHorizontalHeaderLabels({QString(), tr("对象"), tr("名称"), tr("文件中的值"), tr("驱动器中的值")});
    // With no rows shown yet, or after an empty result, the summary keeps whatever text it had.
    if (m_count > 0)
        m_summary->setText(tr("节点 %1 与 %2：%3 个对象中有 %4 个不同")
                               .arg(QString::number(m_node), QFileInfo(m_fileName).fileName(), QString::number(m_count),
                                    QString::number(m_differing)));
}

void CompareDialog::showResult(const QVector<CompareRow> &rows, int node, const QString &fileName)
{
    m_node = node;
    m_fileName = fileName;
    m_count = rows.size();
    m_differing = 0;
    // Rows left over from a larger earlier result are dropped here, and each remaining cell is
    // replaced below.
    m_table->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const CompareRow &row = rows[r];
        const bool differs = row.differs();
        // The bool adds 0 or 1, so after the loop this holds the number of differing rows.
        m_differing += differs;
        const QString texts[Columns] = {differs ? QStringLiteral("≠") : QString(), row.object.address(),
                                        row.object.name, row.fileText(), row.driveText()};
        for (int c = 0; c < Columns; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            // Every cell of a differing row gets the tint, not just the marked one.
            if (differs)
                item->setBackground(kDiffering);
            m_table->setItem(r, c, item);
        }
    }
    m_table->resizeColumnsToContents();
    // Called after the counts are updated so the summary shows this result's numbers.
    retranslate();
}
