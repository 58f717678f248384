/*
 * FrameRecorder turns each direction's raw serial bytes into stamped LoggedFrames in the link
 * worker's thread, and take hands the batch over. FrameStore appends batches into a bounded ring
 * in which the newest frames replace the oldest.
 */
#include "protocol/framelog.h"

#include <chrono>
#include <cstring>

namespace {
constexpr int kHeaderBytes = 6;
constexpr int64_t kGiveUpUs = 5000;
} // namespace

namespace FrameClock {

int64_t nowUs()
{
    using namespace std::chrono;
    // Where the monotonic clock stood against the wall clock when first asked (thread-safe static).
    static const int64_t offset = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()
        - duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    return offset + duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace FrameClock

void FrameRecorder::addSerialBytes(const QByteArray &bytes, bool received, int64_t timeUs)
{
    const int side = received ? 1 : 0;
    SdoDecoder::FrameSplitter &splitter = m_splitters[side];
    // Bytes left pending on this side for over 5000 microseconds are discarded before the new ones
    // are fed.
    if (!splitter.pending().isEmpty() && timeUs - m_lastBytesUs[side] > kGiveUpUs)
        splitter.reset();
    m_lastBytesUs[side] = timeUs;
    const QVector<SdoDecoder::FrameSplitter::Piece> pieces = splitter.feed(bytes);
    for (const SdoDecoder::FrameSplitter::Piece &piece : pieces) {
        if (!piece.frame)
            continue;
        const auto *b = reinterpret_cast<const uint8_t *>(piece.bytes.constData());
        LoggedFrame f;
        f.timeUs = timeUs;
        f.id = (uint32_t(b[1]) << 24) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 8) | b[4];
        // Any identifier above 0x7FF counts as extended before the mask keeps its 29 bits.
        f.extended = f.id > 0x7FF;
        f.id &= 0x1FFFFFFF;
        f.length = b[5];
        f.received = received;
        std::memcpy(f.data, b + kHeaderBytes, f.length);
        m_frames.append(f);
    }
}

QVector<LoggedFrame> FrameRecorder::take()
{
    // Swapped out: the vector handed on is never touched here again.
    QVector<LoggedFrame> frames;
    frames.swap(m_frames);
    return frames;
}

void FrameRecorder::clear()
{
    m_frames = QVector<LoggedFrame>();
    m_splitters[0].reset();
    m_splitters[1].reset();
}

FrameStore::FrameStore(int capacity)
    : m_capacity(capacity > 0 ? capacity : 1)
{
}

void FrameStore::append(const QVector<LoggedFrame> &frames)
{
    for (const LoggedFrame &f : frames) {
        if (m_frames.size() < m_capacity) {
            m_frames.append(f);
        } else {
            // Once the ring is full, the oldest slot is overwritten: with capacity 3, after four
            // frames m_start is 1, so at(0) is the second frame.
            m_frames[m_start] = f;
            m_start = (m_start + 1) % m_capacity;
            ++m_dropped;
        }
    }
}

void FrameStore::clear()
{
    m_frames = QVector<LoggedFrame>();
    m_start = 0;
    m_dropped = 0;
}
