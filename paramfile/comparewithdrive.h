#pragma once
// The one-key tab's "与驱动器比较": a parameter file chosen by the user, the
// drive's values of the checked groups read beside it by the one-key page's
// comparison run, and the table of both once the run has ended.  The pages
// keep what they show.

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <memory>

class CompareDialog;
class OneKeyPage;
class ParamFile;
class QWidget;

class CompareWithDrive : public QObject {
    Q_OBJECT
public:
    CompareWithDrive(ParamFile &file, OneKeyPage &page, QWidget *dialogParent);
    ~CompareWithDrive() override;

    // The button: a file dialog, then start().
    void chooseFileAndStart();
    // Reads the file (XML, DCF or EDS) and starts the run; false, and a box
    // saying why, when the file holds nothing to compare.
    bool start(const QString &fileName);
    // The table of the last run that ended; nullptr before the first.
    CompareDialog *dialog() const { return m_dialog.get(); }
    void retranslate();

private:
    void runEnded();

    ParamFile &m_file;
    OneKeyPage &m_page;
    QWidget *m_dialogParent;
    QString m_fileName;
    bool m_started = false;  // the run going on is this button's (a run without a window has its own report)
    std::unique_ptr<CompareDialog> m_dialog;
};
