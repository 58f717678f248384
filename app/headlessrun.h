#pragma once
// What every run without a window shares: its lines go out one at a time and
// at once, and while it runs the tool's diagnostic lines (Qt debug messages)
// stay off stderr, which carries the run's own lines.

#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace HeadlessRun {

// One line on `to`, flushed.
void writeLine(std::FILE *to, const QString &text);

// From construction to destruction debug messages are dropped; warnings and
// worse still reach the handler that was installed before.
class QuietDiagnostics {
public:
    QuietDiagnostics();
    ~QuietDiagnostics();
    QuietDiagnostics(const QuietDiagnostics &) = delete;
    QuietDiagnostics &operator=(const QuietDiagnostics &) = delete;
};

} // namespace HeadlessRun
