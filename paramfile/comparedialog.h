#pragma once
// The table a comparison with the drive ends in: object, name, the file's
// value and the drive's, the differing rows marked, and how many differ.

#include "paramfile/drivecompare.h"

#include <QDialog>

class QLabel;
class QTableWidget;

class CompareDialog : public QDialog {
    Q_OBJECT
public:
    explicit CompareDialog(QWidget *parent = nullptr);

    void showResult(const QVector<CompareRow> &rows, int node, const QString &fileName);
    void retranslate();

    QTableWidget *table() const { return m_table; }
    QLabel *summary() const { return m_summary; }

private:
    QLabel *m_summary = nullptr;
    QTableWidget *m_table = nullptr;
    // What the texts were made from, to make them again in another language.
    int m_node = 0;
    QString m_fileName;
    int m_count = 0;
    int m_differing = 0;
};
