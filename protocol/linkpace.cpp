#include "protocol/linkpace.h"

#include <atomic>
#include <cstring>

namespace {
// Changed from the GUI thread between transfers; a transfer that is open when
// the pace changes ends by the rule it started under or by the new one, both
// of which are sound.
std::atomic<uint8_t> g_pace{uint8_t(LinkPace::Pace::Ticks50)};
} // namespace

namespace LinkPace {

void set(Pace pace) { g_pace.store(uint8_t(pace), std::memory_order_relaxed); }
Pace current() { return Pace(g_pace.load(std::memory_order_relaxed)); }

const char *name(Pace pace) { return pace == Pace::OnAnswer ? "answer" : "50"; }

bool fromName(const char *text, Pace &pace)
{
    if (!text)
        return false;
    if (std::strcmp(text, "50") == 0) {
        pace = Pace::Ticks50;
        return true;
    }
    if (std::strcmp(text, "answer") == 0) {
        pace = Pace::OnAnswer;
        return true;
    }
    return false;
}

} // namespace LinkPace
