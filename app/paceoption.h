#pragma once
// --pace 50|answer on the command line: the link's pace for this run, for the
// window and for the runs without a window alike (see protocol/linkpace.h).

class QCommandLineParser;
class QString;

namespace PaceOption {

void add(QCommandLineParser &parser);
// Sets the process's pace from the parsed options (the 50-tick pace when
// --pace is not given).  False, with a message for stderr, for another value.
bool apply(const QCommandLineParser &parser, QString &error);

} // namespace PaceOption
