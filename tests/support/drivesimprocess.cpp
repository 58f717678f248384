/*
 * Runs drive-sim as a child process, sends it stdin command lines and scans its output for answer
 * lines; the first line it prints is kept as the slave path.
 */
#include "tests/support/drivesimprocess.h"

#include <QRegularExpression>

DriveSimProcess::DriveSimProcess(const QStringList &options)
{
    m_process.start(QStringLiteral(DRIVE_SIM_PATH), options);
    // If either 5 s wait fails, m_path stays empty and isRunning() is false.
    if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000))
        m_path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

DriveSimProcess::~DriveSimProcess()
{
    m_process.terminate();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
}

void DriveSimProcess::command(const QString &line)
{
    m_process.write((line + QLatin1Char('\n')).toLocal8Bit());
    m_process.waitForBytesWritten(1000);
}

QByteArray DriveSimProcess::readUntil(const QByteArray &lineStart)
{
    QByteArray out;
    // 50 rounds of up to 100 ms make the 5 s limit.
    for (int i = 0; i < 50; ++i) {
        out += m_process.readAll();
        for (const QByteArray &line : out.split('\n')) {
            if (line.startsWith(lineStart))
                return line;
        }
        m_process.waitForReadyRead(100);
    }
    return QByteArray();
}

QString DriveSimProcess::status()
{
    // Drops stale output so the line read is the answer to this command.
    m_process.readAll();
    command(QStringLiteral("status"));
    return QString::fromLocal8Bit(readUntil("node ")).trimmed();
}

uint32_t DriveSimProcess::get(uint16_t index, uint8_t subIndex)
{
    // drive-sim answers its commands in order: once the answer to "status"
    // is in, whatever earlier commands printed (a "set" echoes the same
    // object) has been read and can be dropped.
    command(QStringLiteral("status"));
    readUntil("node ");
    command(QStringLiteral("get %1:%2").arg(index, 4, 16, QLatin1Char('0')).arg(subIndex, 0, 16));
    // Index 0x60ff with subindex 1 sends "get 60ff:1" and waits for "60FF:01 =", with a two-digit
    // upper-case subindex.
    const QByteArray line = readUntil(QStringLiteral("%1:%2 =").arg(index, 4, 16, QLatin1Char('0')).arg(subIndex, 2, 16, QLatin1Char('0')).toUpper().toLatin1());
    static const QRegularExpression value(QStringLiteral("= 0x([0-9A-Fa-f]+)"));
    const auto match = value.match(QString::fromLocal8Bit(line));
    // 0xDEADBEEF comes back when no hex value is found, also on timeout.
    return match.hasMatch() ? match.captured(1).toUInt(nullptr, 16) : 0xDEADBEEF;
}
