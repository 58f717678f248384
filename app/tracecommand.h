#pragma once
// The scope without a window: --trace LIST --seconds S --out FILE.csv samples
// the listed objects for S seconds and writes the scope's CSV export.  The
// window is built but never shown; the samples go through its tick loop,
// scheduler and scope page exactly as with the scope tab's Run button, on the
// pace --pace chose.  Progress and failures go to stderr.

#include "pages/scopechannel.h"
#include "serial/comcfg.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <memory>

class MainWindow;
class QCommandLineParser;
class QEventLoop;

struct TraceOptions {
    QVector<ScopeChannel> channels;
    double seconds = 0;
    QString out;
    comcfg_t link;
    QString where;  // the link's name in progress and failure lines
    int node = 1;
};

class TraceCommand : public QObject {
    Q_OBJECT
public:
    enum Status { Success = 0, DriveFailed = 1, BadInput = 2 };

    explicit TraceCommand(const TraceOptions &options);
    ~TraceCommand() override;

    // --trace, --seconds and --out.
    static void addOptions(QCommandLineParser &parser);
    // Whether --trace was given; then the options it needs, checked: false
    // with a message for stderr (exit status 2) for anything missing or bad.
    static bool isSet(const QCommandLineParser &parser);
    static bool fromParser(const QCommandLineParser &parser, TraceOptions &options, QString &error);
    // Looked at before the application exists, to choose the platform.
    static bool requested(int argc, char **argv);

    // Runs to the end in an event loop of its own; returns the exit status.
    int exec();

private:
    void onLinkOpened(bool open);
    void watch();
    void finish(int status);
    void line(const QString &text) const;

    TraceOptions m_options;
    std::unique_ptr<MainWindow> m_window;
    QEventLoop *m_loop = nullptr;
    bool m_started = false;
    bool m_finished = false;
    int m_status = Success;
};
