#pragma once
// The bus without a window: --scan lists every node that answers, --nmt
// sends one NMT command.  As with the commissioning commands the window is
// built but never shown, and the bus tab's own scan and NMT command run
// through the scheduler and the SDO engine exactly as its buttons would.
// Node lines go to stdout, everything else to stderr.

#include "serial/comcfg.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>

class MainWindow;
class QCommandLineParser;
class QEventLoop;

struct HeadlessBusOptions {
    enum class Action { Scan, Nmt };
    Action action = Action::Scan;
    int nmtCommand = 0;  // 0..4: start, stop, preop, reset, reset-comm
    int node = 0;        // the NMT command's node, 0 for all
    comcfg_t link;
    QString where;       // the link in the first line: "/tmp/drive at 256000 baud"
};

class HeadlessBus : public QObject {
    Q_OBJECT
public:
    enum Status { Success = 0, Failed = 1, BadInput = 2 };

    explicit HeadlessBus(const HeadlessBusOptions &options);
    ~HeadlessBus() override;

    int exec();

    // --scan and --nmt CMD.
    static void addOptions(QCommandLineParser &parser);
    // Whether the arguments name --scan or --nmt (looked at before the application exists).
    static bool requested(int argc, char **argv);
    // From the parsed command line: `given` when --scan or --nmt was; false
    // and a reason when they are misused.  `node` is --node's value (0: "all").
    static bool fromOptions(const QCommandLineParser &parser, const comcfg_t &link, bool linkGiven,
                            const QString &where, int node, bool &given, HeadlessBusOptions &options, QString &error);
    // "start", "stop", "preop", "reset", "reset-comm" as 0..4; -1 otherwise.
    static int nmtCommandIndex(const QString &name);

private:
    void onLinkOpened(bool open);
    void onScanFinished(int sweepFound);
    void onNmtSent(uint8_t command, uint8_t node);
    void onBox(const QString &title, const QString &text);
    void finish(int status);

    HeadlessBusOptions m_options;
    std::unique_ptr<MainWindow> m_window;
    QEventLoop *m_loop = nullptr;
    QElapsedTimer m_clock;
    bool m_started = false;
    bool m_finished = false;
    int m_status = Failed;
};
