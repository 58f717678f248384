#pragma once
// Commissioning without a window: the one-key read of a drive into a
// parameter file, the one-key configure of a drive from one (and the store
// command after it), or the comparison of a drive with a file; for one node
// or a series of them on the same link, one after the other.  The window is
// built but never shown, and each run goes through its scheduler, sequencers
// and SDO engine exactly as a click on the one-key tab would; progress and
// failures go to stderr, the differences a comparison finds to stdout.

#include "paramfile/drivecompare.h"
#include "paramfile/paramxml.h"
#include "serial/comcfg.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <memory>

class MainWindow;
class QEventLoop;

struct HeadlessOptions {
    enum class Direction { Read, Write, Verify };
    Direction direction = Direction::Read;
    // For a read, `{node}` in the name stands for the node number.
    QString file;
    comcfg_t link;      // the serial port or CAN interface to open
    QString port;       // the link's name in progress and failure lines
    uint32_t baud = 256000;
    QVector<int> nodes{1};  // in this order
    uint8_t groups = 0x1F;  // bit g - 1 for group g (basic, mode-group1, homing, io, pdo)
    bool store = false;
};

class HeadlessCommissioning : public QObject {
    Q_OBJECT
public:
    enum Status { Success = 0, DriveFailed = 1, BadInput = 2, Differs = 3 };

    explicit HeadlessCommissioning(const HeadlessOptions &options);
    ~HeadlessCommissioning() override;

    // Runs to the end in an event loop of its own; returns the exit status.
    int exec();

    // "basic,io" as group bits; false and a reason for anything else.
    static bool parseGroups(const QString &list, uint8_t &groups, QString &error);
    // "1,5,7-9" as node numbers 1 to 127 in that order; false and a reason
    // for anything else (a number twice included).
    static bool parseNodeList(const QString &list, QVector<int> &nodes, QString &error);
    // The file of a read of `node`: the name with `{node}` replaced.
    static QString fileForNode(const QString &file, int node);
    // Whether the arguments name an option of a run without a window (looked
    // at before the application exists, to choose the platform).
    static bool requested(int argc, char **argv);

private:
    enum class Stage { File, Opening, Running, Storing, Between, Done };

    // One line on stderr, at once.
    static void writeLine(const QString &text);

    bool prepareFile();
    bool prepareConfigureFile();
    bool prepareCompareFile();
    // The one place the drive's link is opened.
    void openLink(const comcfg_t &link);
    void onLinkOpened(bool open);
    void startNode();
    void afterSchedulerRun();
    void watchRun();
    void watchStore();
    void watchComparison();
    void onBox(const QString &title, const QString &text);
    // The present node's run ended; the next one starts once the tool is idle.
    void nodeDone(int status, const QString &summary);
    void finish();
    int progress() const;
    void progressLine(const QString &what) const;
    QString direction() const;
    bool reading() const { return m_options.direction == HeadlessOptions::Direction::Read; }

    HeadlessOptions m_options;
    std::unique_ptr<MainWindow> m_window;
    QEventLoop *m_loop = nullptr;
    Stage m_stage = Stage::File;
    bool m_finished = false;
    bool m_linkLost = false;
    // The node whose run is going on: its position in m_options.nodes.
    int m_nodeIndex = 0;
    QVector<int> m_statuses;    // per node run so far
    QStringList m_summaries;    // per node run so far
    QString m_failure;          // the present node's failure line, for its summary
    bool m_failureReported = false;
    bool m_runTaken = false;  // the one-key sequencer has taken the job in
    // What the one-key sequencer showed after the previous scheduler run.
    uint8_t m_lastPhase = 0;
    bool m_lastWaiting = false;
    bool m_storeTaken = false;  // the mode-control page has taken the store job in
    // A comparison: the file's values, and the run over them.
    QVector<ParamEntry> m_fileValues;
    uint32_t m_fileNodeSetting = 0;  // 0x2008 in a configure file, 0 when it has none
    DriveComparison *m_comparison = nullptr;  // the one-key page's
    bool m_comparisonTaken = false;
};
