#pragma once
// The frame store as the log files other CAN tools read: candump -L (.log,
// with the T/R direction mark python-can's reader takes), Vector ASC (.asc,
// Tx/Rx) and PEAK TRC 2.1 (.trc, Tx/Rx).  Times are the frames' own, in local
// time where a format writes a date.

#include "protocol/framelog.h"

#include <QByteArray>
#include <QString>

namespace CanLog {

enum class Format { Text, Candump, Asc, Trc };

// The format a file name's extension names (.txt, .log, .asc, .trc, any
// case); `otherwise` for any other name.
Format formatOfName(const QString &fileName, Format otherwise);
bool hasLogExtension(const QString &fileName);
// The extension of a format, with its dot.
QString extensionOf(Format format);

// `channel`: the interface name candump writes (can0 when the link has none).
QByteArray write(Format format, const FrameStore &frames, const QString &channel = QStringLiteral("can0"));

} // namespace CanLog
