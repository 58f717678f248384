/*
 * Routes every message box through one shared state: a recorder that, when set, replaces each box
 * with a call, a shutdown flag that blocks boxes, and the canned answer given to questions while
 * recording. information and warning show at once through showNow, and post defers through a
 * zero-delay timer.
 */
#include "widgets/messageboxes.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

namespace {
MessageBoxes::Recorder g_recorder;
bool g_shuttingDown = false;
bool g_questionAnswer = true;

// The shutdown check comes before the recorder, so nothing is recorded during teardown either.
void showNow(MessageBoxes::Kind kind, const QString &title, const QString &text)
{
    if (g_shuttingDown)
        return;
    if (g_recorder) {
        g_recorder(kind, title, text);
        return;
    }
    if (kind == MessageBoxes::Kind::Warning)
        QMessageBox::warning(nullptr, title, text, QMessageBox::Ok);
    else
        QMessageBox::information(nullptr, title, text, QMessageBox::Ok);
}
} // namespace

namespace MessageBoxes {

void information(const QString &title, const QString &text) { showNow(Kind::Information, title, text); }
void warning(const QString &title, const QString &text) { showNow(Kind::Warning, title, text); }

void post(Kind kind, const QString &title, const QString &text, std::function<void()> after)
{
    if (g_shuttingDown)
        return;
    // With a recorder, both the call and after run before post returns, so tests need no event
    // loop.
    if (g_recorder) {
        g_recorder(kind, title, text);
        if (after)
            after();
        return;
    }
    QTimer::singleShot(0, QCoreApplication::instance(), [kind, title, text, after]() {
        // Shutdown may begin between posting and firing; returning here also skips after.
        if (g_shuttingDown)
            return;
        showNow(kind, title, text);
        if (after)
            after();
    });
}

bool question(const QString &title, const QString &text)
{
    if (g_shuttingDown)
        return false;
    if (g_recorder) {
        g_recorder(Kind::Question, title, text);
        return g_questionAnswer;
    }
    // No is the default button.
    return QMessageBox::question(nullptr, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void setQuestionAnswer(bool yes) { g_questionAnswer = yes; }

void setShuttingDown(bool shuttingDown) { g_shuttingDown = shuttingDown; }

void setRecorder(Recorder recorder) { g_recorder = std::move(recorder); }

} // namespace MessageBoxes
