#pragma once
// Expedited SDO transfers with one drive, one request at a time.
//
// Pages (GUI thread) place a request and later read the result; the engine
// (serial worker thread, SdoClient::poll every 1 ms) frames it, retransmits it
// up to three times more than 40 ticks apart and decodes the answer.  How soon
// the engine is free again after an answer is the link's pace (linkpace.h).  The
// request is published through a sequence number and the result fields by
// writing the status last, so neither side sees half a record.
//
// Besides the expedited transfers of the pages, the same single request can
// be an upload of any length (expedited or segmented, each exchange with its
// own three transmissions), an NMT command (one frame, no answer) or a sweep
// that reads one object from a range of nodes, one frame a tick, whose answers
// only the bus monitor takes.  Each of them takes one turn like any transfer.

#include <QByteArray>
#include <cstdint>

enum class SdoStatus : uint8_t { None = 0, Confirmed = 1, Aborted = 2 };
enum class SdoEngineState : uint8_t { Idle = 0, Resend = 1, Waiting = 2, Answered = 3, Sweeping = 4 };

namespace SdoClient {

enum : uint8_t { KindRead = 0x40, KindWrite8 = 0x2F, KindWrite16 = 0x2B, KindWrite32 = 0x23,
                 KindReadBytes = 0x01, KindNmt = 0x02, KindSweep = 0x03 };

// NMT commands (CiA 301).
enum : uint8_t { NmtStart = 0x01, NmtStop = 0x02, NmtPreOperational = 0x80, NmtResetNode = 0x81,
                 NmtResetCommunication = 0x82 };

// The most an upload keeps: a longer answer is refused with abort 0x05040005.
constexpr int kMaxUploadBytes = 1024;

// Placing requests (never blocks, never sends by itself).
void requestRead(uint8_t node, uint16_t index, uint8_t subIndex);
void requestWrite8(uint8_t node, uint16_t index, uint8_t subIndex, uint8_t value);
void requestWrite16(uint8_t node, uint16_t index, uint8_t subIndex, uint16_t value);
void requestWrite32(uint8_t node, uint16_t index, uint8_t subIndex, uint32_t value);
// Upload of any length up to kMaxUploadBytes: the server's expedited answer,
// or its segments (toggle alternating from 0).  A toggle out of turn aborts
// with 0x05030000, more bytes than announced or kept with 0x05040005.  The
// result: Confirmed with resultBytes(), Aborted with resultAbortCode() (either
// side's), or None when an exchange went unanswered three times.
void requestReadBytes(uint8_t node, uint16_t index, uint8_t subIndex);
// COB-ID 0, two bytes: the command, the node (0: all nodes).  Confirmed once sent.
void requestNmt(uint8_t command, uint8_t node);
// Expedited reads of index:subIndex from nodes first..last, one frame each
// tick and no retransmission; Confirmed once the last is out.  The engine
// takes none of the answers: they reach the bus monitor.
void requestSweep(uint8_t first, uint8_t last, uint16_t index, uint8_t subIndex);

// Results.
uint8_t resultStatus();
void clearResultStatus();
uint16_t resultIndex();
uint8_t resultSubIndex();
uint8_t resultBitWidth();
uint8_t resultValue8();
uint16_t resultValue16();
uint32_t resultValue32();
// When the confirmed answer's last bytes were read (TickCounter::nowMicros).
int64_t resultMicros();
// After a Confirmed requestReadBytes: the bytes read.
QByteArray resultBytes();
// After an Aborted requestReadBytes: the abort code (the server's, or the one the engine sent).
uint32_t resultAbortCode();
bool linkAlive();
void clearLinkAlive();

// Engine, stepped by the serial worker's cycle.
void poll();
// Worker thread, after poll() or feedReceived(): how many ticks until the
// engine next has something to do (0: at once), or -1 when it has nothing
// at all until a request is placed or bytes arrive.  The worker sleeps that long.
int32_t ticksUntilNextStep();
// Called (GUI thread) each time a request is placed, so that a sleeping
// worker wakes to take it.  One handler at a time; nullptr removes it.
using WakeHandler = void (*)(void *context);
void setWakeHandler(WakeHandler handler, void *context);
// Called (engine's thread) when linkAlive changes through an answer or a time-out.
void setLinkChangeHandler(WakeHandler handler, void *context);
// Called (engine's thread) on the answer pace each time a transfer ends: the
// engine is free for the next request (see protocol/linkpace.h).
void setTransferEndHandler(WakeHandler handler, void *context);
// A transfer is under way: a request taken and not yet answered or given up
// (on the 50-tick pace also the rest of an answered transfer's turn).
bool transferOpen();
// A frame of the transfer is out (or due) whose answer has not settled it
// yet: a retransmission, the next segment or the rest of a sweep may follow.
// On the 50-tick pace this is over long before a turn is due, unless the
// worker was held up (a loaded machine) while the turn's ticks ran on.
bool exchangeUnsettled();
// How many transfers have ended since start-up (any pace; wraps).
uint32_t transfersEnded();
// Every chunk the serial worker reads.  Each frame is taken as soon as it is
// complete; only an SDO answer from the node of the active request (on the
// answer pace: for its object) reaches the result, everything else on the bus
// is passed over.  Bytes that cannot start
// a frame are skipped, and a frame left incomplete for 5 ticks is dropped.
void feedReceived(const char *bytes, int count);

// Called (engine's thread) with every complete frame received, whatever it
// is: the identifier (header bytes 1 to 4), the length and the data.  The
// bus monitor takes heartbeats, emergencies and SDO answers from here.
using FrameObserver = void (*)(void *context, uint32_t identifier, int length, const uint8_t *data);
void setFrameObserver(FrameObserver observer, void *context);
// Removes the observer if it is the one with this context (another may have taken its place).
void removeFrameObserver(void *context);

// For diagnostics and tests.
SdoEngineState engineState();
// A request has been placed that the engine has not yet put on the wire.
bool requestPending();
int receivedCount();  // bytes of an incomplete frame waiting in the receive buffer
// Everything back to its start value (engine Idle, nothing pending, results 0).
void reset();

} // namespace SdoClient
