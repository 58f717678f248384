#pragma once
// Every CAN frame sent and received, with the time its bytes were written to
// or read from the link, kept apart from the data window's text so that it
// can be saved in the log formats other CAN tools read.  The link worker
// stamps and collects the frames in its own thread and hands them over in
// batches; the store lives in the GUI thread and keeps the newest ones.

#include "protocol/sdodecoder.h"

#include <QByteArray>
#include <QVector>
#include <cstdint>

struct LoggedFrame {
    int64_t timeUs = 0;  // microseconds since 1970-01-01 UTC
    uint32_t id = 0;     // 11-bit COB-ID, or a 29-bit identifier when `extended`
    uint8_t length = 0;
    bool received = false;
    bool extended = false;
    uint8_t data[8] = {};
};

namespace FrameClock {
// The wall-clock time in microseconds, read from the monotonic clock: it
// never runs backwards however the system clock is set while the tool runs.
int64_t nowUs();
} // namespace FrameClock

// The frames of one link's byte stream in the serial framing (a 6-byte
// header: type 0, identifier in four big-endian bytes, length; then the
// data).  Used by the link worker, in its thread.
class FrameRecorder {
public:
    // Frames that `bytes` complete, stamped `timeUs`.  A frame left incomplete
    // for 5 ms is given up, as the receive side gives it up.
    void addSerialBytes(const QByteArray &bytes, bool received, int64_t timeUs);
    void add(const LoggedFrame &frame) { m_frames.append(frame); }
    bool isEmpty() const { return m_frames.isEmpty(); }
    int count() const { return m_frames.size(); }
    // The frames collected since the last call, oldest first.
    QVector<LoggedFrame> take();
    void clear();

private:
    SdoDecoder::FrameSplitter m_splitters[2];  // sent, received
    int64_t m_lastBytesUs[2] = {0, 0};
    QVector<LoggedFrame> m_frames;
};

// The newest frames, up to a bound (a million by default: some hours of a
// busy link); the oldest go first.  GUI thread.
class FrameStore {
public:
    explicit FrameStore(int capacity = 1000000);
    void append(const QVector<LoggedFrame> &frames);
    int size() const { return m_frames.size(); }
    // i = 0 is the oldest frame kept.
    const LoggedFrame &at(int i) const { return m_frames[(m_start + i) % m_frames.size()]; }
    // Frames that fell out of the bound since the last clear.
    int64_t dropped() const { return m_dropped; }
    void clear();

private:
    int m_capacity;
    QVector<LoggedFrame> m_frames;  // a ring once full: m_start is the oldest
    int m_start = 0;
    int64_t m_dropped = 0;
};

