// A run without a window: its arguments (groups, nodes, the file of each
// node) and its files, checked before anything reaches the drive.

#include "app/headlesscommissioning.h"

#include "app/mainwindow.h"
#include "paramfile/driveobjects.h"
#include "paramfile/onekeypage.h"
#include "paramfile/paramfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstring>

// Scans the raw arguments, before any parser exists, for a run without a window: a --node value
// holding a comma or a dash, or one of the five options given bare or with '='. So '--node=1,5'
// and '--node 7-9' count, while '--node 3' does not.
bool HeadlessCommissioning::requested(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        // A list of nodes too: it goes with a run without a window, or is refused without a display.
        const char *node = std::strncmp(argv[i], "--node=", 7) == 0 ? argv[i] + 7
                           : (std::strcmp(argv[i], "--node") == 0 && i + 1 < argc) ? argv[i + 1] : nullptr;
        if (node && (std::strchr(node, ',') || std::strchr(node, '-')))
            return true;
        // --groups and --store too: without a display their misuse is still reported, not a crash.
        for (const char *option : {"--read-config", "--write-config", "--verify-config", "--groups", "--store"}) {
            const std::size_t n = std::strlen(option);
            // The character after the name must end the argument or be '=', so '--store=x' matches
            // but '--stored' does not.
            if (std::strncmp(argv[i], option, n) == 0 && (argv[i][n] == '\0' || argv[i][n] == '='))
                return true;
        }
    }
    return false;
}

// Each trimmed name is looked up among DriveObjects::groupName(1) to (5), and group g sets bit
// g-1, so the name of group 3 adds 4. A repeated name just sets its bit again. The first empty or
// unknown name stops the parse and leaves the bits set so far.
bool HeadlessCommissioning::parseGroups(const QString &list, uint8_t &groups, QString &error)
{
    groups = 0;
    const QStringList names = list.split(QLatin1Char(','));
    for (const QString &raw : names) {
        const QString name = raw.trimmed();
        int group = 0;
        for (int g = 1; g <= 5; ++g) {
            if (name == QLatin1String(DriveObjects::groupName(g)))
                group = g;
        }
        // An empty piece, from two commas in a row or an empty list, gets its own message.
        if (group == 0) {
            error = name.isEmpty() ? QStringLiteral("empty group name in '%1'").arg(list)
                                   : QStringLiteral("unknown group '%1'").arg(name);
            return false;
        }
        groups |= uint8_t(1u << (group - 1));
    }
    return true;
}

// Turns '1,5,7-9' into 1, 5, 7, 8, 9 in the order given, without sorting. A backwards range such
// as '9-7' fails, and so does a node reached twice, as in '5,3-6'; nodes then holds what was added
// before.
bool HeadlessCommissioning::parseNodeList(const QString &list, QVector<int> &nodes, QString &error)
{
    nodes.clear();
    auto number = [](const QString &text, int &n) {
        bool ok = false;
        n = text.trimmed().toInt(&ok, 10);
        // Spaces around a number are allowed, while '+5', 0 and 128 are refused.
        return ok && !text.trimmed().startsWith(QLatin1Char('+')) && n >= 1 && n <= 127;
    };
    for (const QString &item : list.split(QLatin1Char(','))) {
        const int dash = item.indexOf(QLatin1Char('-'));
        int first = 0;
        int last = 0;
        // A range is split at its first dash and both sides must be numbers, so '7-', '-3' and
        // '1-2-3' all fail here.
        if (dash < 0 ? !number(item, first) : !(number(item.left(dash), first) && number(item.mid(dash + 1), last))) {
            error = item.trimmed().isEmpty() ? QStringLiteral("empty node number in '%1'").arg(list)
                                             : QStringLiteral("'%1' is no node number from 1 to 127 nor a range of them").arg(item.trimmed());
            return false;
        }
        if (dash < 0)
            last = first;
        if (last < first) {
            error = QStringLiteral("the range '%1' runs backwards").arg(item.trimmed());
            return false;
        }
        for (int n = first; n <= last; ++n) {
            if (nodes.contains(n)) {
                error = QStringLiteral("node %1 is given twice").arg(n);
                return false;
            }
            nodes << n;
        }
    }
    return true;
}

// Every '{node}' becomes the number, so 'drive-{node}.xml' for node 5 gives 'drive-5.xml'; a name
// without it stays the same for every node.
QString HeadlessCommissioning::fileForNode(const QString &file, int node)
{
    QString name = file;
    return name.replace(QLatin1String("{node}"), QString::number(node));
}

// Nothing reaches the drive unless the file is good: a configure or compare
// file must be read whole, and a read must be able to write its files in the end.
bool HeadlessCommissioning::prepareFile()
{
    // Configure and compare runs check their one file by reading it; only a read checks one file
    // per node, for writing.
    if (m_options.direction == HeadlessOptions::Direction::Write)
        return prepareConfigureFile();
    if (m_options.direction == HeadlessOptions::Direction::Verify)
        return prepareCompareFile();
    for (int node : m_options.nodes) {
        const QString file = fileForNode(m_options.file, node);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so opening
        // and then cancelling tests the name without touching a file that is already there.
        QSaveFile probe(file);
        // A directory is tested first so that it gets its own wording.
        if (QFileInfo(file).isDir() || !probe.open(QIODevice::WriteOnly)) {
            writeLine(QStringLiteral("error: %1: cannot be written%2")
                          .arg(file, QFileInfo(file).isDir() ? QStringLiteral(": a directory")
                                                             : QStringLiteral(": ") + probe.errorString()));
            return false;
        }
        probe.cancelWriting();
    }
    return true;
}

// Imports the whole file into the window's pages, as DCF or XML according to its name. It refuses
// the run on an import error, on any skipped entry, or for XML on a missing page, and then parses
// the same bytes again for the node setting.
bool HeadlessCommissioning::prepareConfigureFile()
{
    const QString &file = m_options.file;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        writeLine(QStringLiteral("error: %1: cannot be read: %2").arg(file, in.errorString()));
        return false;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    ParamFile &paramFile = m_window->paramFile();
    const bool dcf = ParamFile::isDcfName(file);
    if (dcf) {
        const ParamFileResult result = paramFile.importDcfDocument(bytes, false);
        if (!result.succeeded()) {
            writeLine(QStringLiteral("error: %1: DCF file error, %2; nothing is sent").arg(file, result.problem));
            return false;
        }
        if (result.skipped > 0) {
            writeLine(QStringLiteral("error: %1: %2 invalid entries were skipped (the first: %3); nothing is sent")
                          .arg(file, QString::number(result.skipped), result.problem));
            return false;
        }
        // Objects the pages have no place for are only noted, and the run goes on.
        if (result.notHeld > 0)
            writeLine(QStringLiteral("note: %1: %2 objects the pages do not hold were skipped").arg(file).arg(result.notHeld));
    } else {
        const ParamFileResult result = paramFile.importDocument(bytes);
        if (!result.succeeded() || result.skipped > 0)
            return false;  // the box said why
        // pagesFound counts the pages found in order, so it also indexes the first one missing:
        // with 3 found, paramFilePages[3] is the one named.
        if (result.pagesFound < kParamFilePageCount) {
            writeLine(QStringLiteral("error: %1: element %2 is missing or out of place; the file is not used")
                          .arg(file, QLatin1String(paramFilePages[result.pagesFound].name)));
            return false;
        }
    }
    // For 0x2008 sub-index 0 the last entry wins; without one, the member keeps its earlier value.
    for (const ParamEntry &e : paramFile.readFileValues(bytes, dcf).entries) {
        if (e.index == 0x2008 && e.subIndex == 0)
            m_fileNodeSetting = e.value;
    }
    return true;
}

// Reads the values straight from the file rather than through the pages, then lets the comparison
// pick the rows of the chosen groups. An unreadable or malformed file, a skipped entry, a missing
// page or no row at all refuses the run.
bool HeadlessCommissioning::prepareCompareFile()
{
    const QString &file = m_options.file;
    const bool dcf = ParamFile::isDcfName(file);
    const ParamFileValues values = m_window->paramFile().readFileValues(file);
    const ParamFileResult &result = values.result;
    // Any other outcome goes on to the checks on skipped entries and pages.
    switch (result.outcome) {
    case ParamFileResult::Outcome::CannotOpen:
        writeLine(QStringLiteral("error: %1: cannot be read: %2").arg(file, result.problem));
        return false;
    case ParamFileResult::Outcome::NotWellFormed:
        writeLine(dcf ? QStringLiteral("error: %1: DCF file error, %2").arg(file, result.problem)
                      : QStringLiteral("error: %1: XML 文件错误 (not a well-formed XML file)").arg(file));
        return false;
    default:
        break;
    }
    if (result.skipped > 0) {
        writeLine(QStringLiteral("error: %1: %2 invalid entries were skipped%3")
                      .arg(file, QString::number(result.skipped),
                           result.problem.isEmpty() ? QString() : QStringLiteral(" (the first: %1)").arg(result.problem)));
        return false;
    }
    if (result.pagesFound < kParamFilePageCount) {
        writeLine(QStringLiteral("error: %1: element %2 is missing or out of place; the file is not used")
                      .arg(file, QLatin1String(paramFilePages[result.pagesFound].name)));
        return false;
    }
    m_fileValues = values.entries;
    m_comparison->prepare(m_fileValues, m_options.groups);
    if (m_comparison->rows().isEmpty()) {
        writeLine(QStringLiteral("error: %1: holds no value of the chosen groups").arg(file));
        return false;
    }
    return true;
}

