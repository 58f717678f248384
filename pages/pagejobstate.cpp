#include "pages/pagejobstate.h"

#include "base/tickcounter.h"
#include "protocol/framecodec.h"
#include "protocol/linkpace.h"
#include "protocol/sdoclient.h"

namespace {
constexpr uint32_t kTurnTicks = 50;
} // namespace

bool turnIsEligible()
{
    // The request first: the engine publishes it as sent only after
    // lastTxTick has moved, so the stamp read next is never older than it.
    if (SdoClient::requestPending())
        return false;
    if (LinkPace::onAnswer())
        return !SdoClient::transferOpen();
    // Past its 50 ticks an exchange is normally answered or given up; one
    // that is not (the worker held up by a loaded machine) is waited for, so
    // that its result is not read before it exists.
    return TickCounter::elapsed(lastTxTick(), kTurnTicks) && !SdoClient::exchangeUnsettled();
}
