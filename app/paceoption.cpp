/*
 * Registers the --pace option and turns its value into the process-wide link pace. add must run
 * before the parser processes the command line, and apply after it.
 */
#include "app/paceoption.h"

#include "protocol/linkpace.h"

#include <QCommandLineParser>

namespace PaceOption {

void add(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(
        QStringLiteral("pace"),
        QStringLiteral("Link pace: 50 (a transfer every 50 ms, the default) or answer (the next transfer as soon as "
                       "the previous one has ended)."),
        QStringLiteral("50|answer")));
}

bool apply(const QCommandLineParser &parser, QString &error)
{
    // Starts at the 50-tick pace so that LinkPace::set is still reached when --pace is absent.
    LinkPace::Pace pace = LinkPace::Pace::Ticks50;
    if (parser.isSet(QStringLiteral("pace"))) {
        const QString value = parser.value(QStringLiteral("pace")).trimmed();
        // fromName takes a C string, so the trimmed value goes through Latin-1. A name it rejects
        // returns early and leaves the pace unset.
        if (!LinkPace::fromName(value.toLatin1().constData(), pace)) {
            error = QStringLiteral("invalid --pace '%1': expected 50 or answer").arg(value);
            return false;
        }
    }
    LinkPace::set(pace);
    return true;
}

} // namespace PaceOption
