#pragma once
// How closely transfers follow one another on the link.  By default a turn
// comes 50 ticks after the last frame went out, answered or not.  On the
// answer, the next turn comes as soon as the previous transfer has ended:
// answered, or given up after its three transmissions (which keep their
// 40-tick time-outs).  The same frames go out in the same order either way;
// only the spacing changes.  One setting for the whole process, read by the
// SDO engine (worker thread) and by the pages' turn rule (GUI thread); chosen
// anew at every start, like the serial settings.

#include <cstdint>

namespace LinkPace {

enum class Pace : uint8_t { Ticks50 = 0, OnAnswer = 1 };

void set(Pace pace);
Pace current();
inline bool onAnswer() { return current() == Pace::OnAnswer; }

// "50" and "answer", as the command line writes them.
const char *name(Pace pace);
bool fromName(const char *text, Pace &pace);

} // namespace LinkPace
