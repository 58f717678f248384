/*
 * Keeps the previous Qt message handler in a file-local pointer: the constructor swaps in a filter
 * that drops debug messages and passes the rest on to that handler, and the destructor puts it
 * back.
 */
#include "app/headlessrun.h"

namespace {

QtMessageHandler g_previousHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg)
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

namespace HeadlessRun {

void writeLine(std::FILE *to, const QString &text)
{
    std::fprintf(to, "%s\n", text.toUtf8().constData());
    std::fflush(to);
}

QuietDiagnostics::QuietDiagnostics() { g_previousHandler = qInstallMessageHandler(quietHandler); }

QuietDiagnostics::~QuietDiagnostics() { qInstallMessageHandler(g_previousHandler); }

} // namespace HeadlessRun
