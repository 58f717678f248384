#include "sim/virtualdrive.h"

#include "sim/drivecontrol.h"

#include <algorithm>
#include <deque>

namespace sim {

namespace {
constexpr std::size_t kHeader = 6;
constexpr std::size_t kSdoFrame = kHeader + 8;
// A frame still incomplete after this pause is given up, so that a frame cut
// short on the line cannot swallow the start of the tool's retransmission.
constexpr uint32_t kStalePartialMs = 25;
// drive-sim runs for hours: keep the request history bounded.
constexpr std::size_t kMaxRequestHistory = 100000;

using TraceFn = std::function<void(char, const uint8_t *, std::size_t, uint32_t)>;

uint32_t readLe32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void writeLe32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

bool isExpeditedDownload(uint8_t command)
{
    return (command & 0xF2) == 0x22;
}

unsigned downloadSize(uint8_t command)
{
    // Size bit set: n counts the unused bytes.  Size bit clear: all four count.
    return (command & 0x01) ? 4 - ((command >> 2) & 0x03) : 4;
}

bool isUploadSegment(uint8_t command)
{
    return (command & 0xEF) == 0x60;   // 011t 0000
}

// NMT commands (CiA 301).
constexpr uint8_t kNmtStart = 0x01;
constexpr uint8_t kNmtStop = 0x02;
constexpr uint8_t kNmtPreOperational = 0x80;
constexpr uint8_t kNmtResetNode = 0x81;
constexpr uint8_t kNmtResetCommunication = 0x82;
} // namespace

struct VirtualDrive::Impl {
    explicit Impl(uint8_t node) : drive(node) {}

    struct Piece {
        uint32_t dueMs;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> frame;   // on the first piece of an answer: the frame for the trace
        bool last = true;             // the answer's last piece: another frame may follow it
        char trace = 'A';
    };

    // A segmented upload in progress (or just finished: its last answer can be repeated).
    struct Upload {
        bool active = false;
        uint16_t index = 0;
        uint8_t subIndex = 0;
        std::string data;
        std::size_t offset = 0;
        uint8_t toggle = 0;           // 0x00 or 0x10: expected in the next segment request
        bool hasLast = false;
        uint8_t lastToggle = 0;
        uint8_t lastReply[8] = {};
    };

    void takeFrames(uint32_t nowMs, const TraceFn &trace);
    void handleFrame(const uint8_t *frame, std::size_t length, uint32_t nowMs,
                     const TraceFn &trace);
    uint32_t execute(uint8_t command, uint16_t index, uint8_t subIndex, uint32_t value,
                     uint8_t *reply);
    uint32_t startUpload(uint16_t index, uint8_t subIndex, const std::string &text, uint8_t *reply);
    uint32_t uploadSegment(uint8_t command, uint8_t *reply);
    void handleNmt(uint8_t command, uint8_t target);
    void queueAnswer(const uint8_t *reply, uint32_t nowMs);
    void queueOwnFrame(uint16_t cobId, const uint8_t *data, uint8_t length);
    void bootUp();
    void checkEmergency();
    void sendHeartbeat(uint32_t nowMs, const std::function<void(const uint8_t *, std::size_t)> &transmit);
    void sendOwnHeartbeat(uint32_t nowMs, const std::function<void(const uint8_t *, std::size_t)> &transmit);

    DriveControl drive;
    FaultConfig faults;
    std::vector<uint8_t> rx;
    uint32_t lastRxMs = 0;
    std::deque<Piece> outbox;
    bool midAnswer = false;       // pieces of a split answer are on the line: no other frame fits in
    bool heartbeatStarted = false;
    uint32_t nextHeartbeatMs = 0;
    std::vector<Request> requests;
    uint64_t requestCount = 0;

    uint32_t nowMs = 0;                      // the latest time the host gave
    uint8_t nmt = NmtPreOperational;
    uint16_t announcedFault = 0;             // the code the last emergency reported
    uint32_t ownHeartbeatMs = 0;             // 0x1017 as the producer last saw it
    uint32_t nextOwnHeartbeatMs = 0;
    Upload upload;
    std::map<uint16_t, std::string> texts = {
        {0x1008, "Lynx42 CANopen stepper drive"},
        {0x1009, "HW 1.2"},
        {0x100A, "FW 2.05 drive-sim"},
    };
};

void VirtualDrive::Impl::queueOwnFrame(uint16_t cobId, const uint8_t *data, uint8_t length)
{
    std::vector<uint8_t> frame = {0x00, 0x00, 0x00, uint8_t(cobId >> 8), uint8_t(cobId), length};
    frame.insert(frame.end(), data, data + length);
    // One transmitter: it goes out behind whatever answer is already queued.
    const uint32_t due = outbox.empty() ? nowMs : outbox.back().dueMs;
    outbox.push_back(Piece{due, frame, frame, true, 'N'});
}

void VirtualDrive::Impl::bootUp()
{
    nmt = NmtPreOperational;
    upload = Upload();
    announcedFault = drive.faultCode();
    const uint8_t state = NmtBootUp;
    queueOwnFrame(uint16_t(0x700 + drive.node()), &state, 1);
    ownHeartbeatMs = drive.value(0x1017, 0);
    nextOwnHeartbeatMs = nowMs + ownHeartbeatMs;
}

void VirtualDrive::Impl::handleNmt(uint8_t command, uint8_t target)
{
    if (target != 0 && target != drive.node())
        return;
    switch (command) {
    case kNmtStart: nmt = NmtOperational; break;
    case kNmtStop: nmt = NmtStopped; upload = Upload(); break;
    case kNmtPreOperational: nmt = NmtPreOperational; break;
    case kNmtResetNode:
        drive.powerCycle();
        outbox.clear();
        midAnswer = false;
        bootUp();
        break;
    case kNmtResetCommunication:
        // The communication objects start afresh; the application keeps its state.
        drive.resetCommunication();
        outbox.clear();
        midAnswer = false;
        bootUp();
        break;
    default:
        break;
    }
}

// An emergency when the fault code changes, 0x0000 (error reset) when it is
// cleared: code, error register, five manufacturer bytes (here the statusword
// at the time and zeros).  A stopped node sends none.
void VirtualDrive::Impl::checkEmergency()
{
    const uint16_t code = drive.faultCode();
    if (code == announcedFault)
        return;
    announcedFault = code;
    if (nmt == NmtStopped)
        return;
    const uint16_t sw = drive.statusword();
    const uint8_t data[8] = {uint8_t(code), uint8_t(code >> 8), DriveControl::errorRegister(code),
                             uint8_t(sw), uint8_t(sw >> 8), 0, 0, 0};
    queueOwnFrame(uint16_t(0x80 + drive.node()), data, 8);
}

void VirtualDrive::Impl::sendOwnHeartbeat(uint32_t nowMs,
                                          const std::function<void(const uint8_t *, std::size_t)> &transmit)
{
    const uint32_t period = drive.value(0x1017, 0);
    if (period != ownHeartbeatMs) {
        // A new producer time starts its rhythm from now.
        ownHeartbeatMs = period;
        nextOwnHeartbeatMs = nowMs + period;
    }
    if (period == 0 || midAnswer || int32_t(nowMs - nextOwnHeartbeatMs) < 0)
        return;
    nextOwnHeartbeatMs += period;
    if (int32_t(nowMs - nextOwnHeartbeatMs) >= 0)
        nextOwnHeartbeatMs = nowMs + period;
    const uint16_t cobId = uint16_t(0x700 + drive.node());
    const uint8_t frame[7] = {0x00, 0x00, 0x00, uint8_t(cobId >> 8), uint8_t(cobId), 1, nmt};
    if (transmit)
        transmit(frame, sizeof frame);
}

void VirtualDrive::Impl::sendHeartbeat(uint32_t nowMs,
                                       const std::function<void(const uint8_t *, std::size_t)> &transmit)
{
    if (faults.heartbeatMs == 0) {
        heartbeatStarted = false;
        return;
    }
    if (!heartbeatStarted) {
        heartbeatStarted = true;
        nextHeartbeatMs = nowMs;
    }
    if (midAnswer || int32_t(nowMs - nextHeartbeatMs) < 0)
        return;
    nextHeartbeatMs += faults.heartbeatMs;
    if (int32_t(nowMs - nextHeartbeatMs) >= 0)
        nextHeartbeatMs = nowMs + faults.heartbeatMs;   // a late caller does not get a backlog
    const uint16_t cobId = uint16_t(0x700 + (faults.heartbeatNode & 0x7F));
    const uint8_t frame[7] = {0x00, 0x00, 0x00, uint8_t(cobId >> 8), uint8_t(cobId), 1, 0x05};
    if (transmit)
        transmit(frame, sizeof frame);
}

void VirtualDrive::Impl::takeFrames(uint32_t nowMs, const TraceFn &trace)
{
    std::size_t pos = 0;
    while (pos < rx.size()) {
        if (rx[pos] != 0x00) {
            ++pos;
            continue;
        }
        if (rx.size() - pos < kHeader)
            break;
        const std::size_t length = rx[pos + 5];
        if (length > 8) {
            ++pos;
            continue;
        }
        if (rx.size() - pos < kHeader + length)
            break;
        handleFrame(&rx[pos], kHeader + length, nowMs, trace);
        pos += kHeader + length;
    }
    rx.erase(rx.begin(), rx.begin() + std::ptrdiff_t(pos));
}

void VirtualDrive::Impl::handleFrame(const uint8_t *frame, std::size_t length, uint32_t nowMs,
                                     const TraceFn &trace)
{
    if (trace)
        trace('Q', frame, length, nowMs);
    const uint16_t cobId = uint16_t(frame[3] << 8 | frame[4]);
    if (cobId == 0 && length == kHeader + 2) {
        handleNmt(frame[kHeader], frame[kHeader + 1]);
        return;
    }
    if (cobId != 0x600 + drive.node() || length != kSdoFrame)
        return;

    const uint8_t *data = frame + kHeader;
    const uint8_t command = data[0];
    const uint16_t index = uint16_t(data[1] | data[2] << 8);
    const uint8_t subIndex = data[3];
    const uint32_t value = readLe32(data + 4);

    if (requests.size() >= kMaxRequestHistory)
        requests.erase(requests.begin(), requests.begin() + kMaxRequestHistory / 2);
    requests.push_back(Request{command, index, subIndex, value, nowMs});
    ++requestCount;

    if (command == 0x80) {
        upload = Upload();
        return;   // the client gave up the transfer; a server does not answer an abort
    }
    if (nmt == NmtStopped)
        return;   // no SDO in the stopped state

    const uint32_t key = objectKey(index, subIndex);
    uint8_t reply[8] = {0, data[1], data[2], subIndex, 0, 0, 0, 0};
    uint32_t abortCode = AbortGeneral;
    // An injected abort refuses the request: a refused write changes nothing.
    if (!faults.abortObjects.count(key))
        abortCode = execute(command, index, subIndex, value, reply);
    if (abortCode) {
        if (isUploadSegment(command) && upload.active) {
            // An abort names the transfer's object, which a segment request does not carry.
            reply[1] = uint8_t(upload.index);
            reply[2] = uint8_t(upload.index >> 8);
            reply[3] = upload.subIndex;
            upload = Upload();
        }
        reply[0] = 0x80;
        writeLe32(reply + 4, abortCode);
    }

    // Suppressed answers are lost on the way back: the request itself was carried out.
    const bool dropped = faults.dropEveryNth != 0 && requestCount % faults.dropEveryNth == 0;
    if (faults.silent || faults.silentObjects.count(key) || dropped)
        return;
    queueAnswer(reply, nowMs);
}

uint32_t VirtualDrive::Impl::execute(uint8_t command, uint16_t index, uint8_t subIndex,
                                     uint32_t value, uint8_t *reply)
{
    if (isUploadSegment(command))
        return uploadSegment(command, reply);
    if (command == 0x40) {
        // A new transfer ends any upload that was still running.
        upload = Upload();
        const auto text = texts.find(index);
        if (text != texts.end())
            return subIndex == 0 ? startUpload(index, subIndex, text->second, reply) : AbortNoSubindex;
        uint32_t result = 0;
        unsigned bits = 0;
        const uint32_t abortCode = drive.read(index, subIndex, result, bits);
        if (abortCode)
            return abortCode;
        reply[0] = bits == 8 ? 0x4F : bits == 16 ? 0x4B : 0x43;
        writeLe32(reply + 4, truncateToWidth(result, bits));
        return 0;
    }
    if (isExpeditedDownload(command)) {
        if (texts.count(index))
            return AbortReadOnly;
        // The width the tool chose need not match the object's: the value is taken
        // as sent and cut to the object's width.
        const uint32_t abortCode =
            drive.write(index, subIndex, truncateToWidth(value, 8 * downloadSize(command)));
        if (abortCode)
            return abortCode;
        reply[0] = 0x60;
        return 0;
    }
    return AbortUnknownCommand;
}

uint32_t VirtualDrive::Impl::startUpload(uint16_t index, uint8_t subIndex, const std::string &text,
                                         uint8_t *reply)
{
    const std::size_t size = text.size();
    if (size >= 1 && size <= 4) {
        // Short enough for an expedited answer with its size: n counts the unused bytes.
        reply[0] = uint8_t(0x43 | ((4 - size) << 2));
        std::copy(text.begin(), text.end(), reply + 4);
        return 0;
    }
    reply[0] = 0x41;
    writeLe32(reply + 4, uint32_t(size));
    upload = Upload();
    upload.active = true;
    upload.index = index;
    upload.subIndex = subIndex;
    upload.data = text;
    return 0;
}

// Seven bytes a segment, the toggle bit alternating from 0.  A request that
// repeats the previous toggle asks again for an answer that was lost: it is sent again.
uint32_t VirtualDrive::Impl::uploadSegment(uint8_t command, uint8_t *reply)
{
    const uint8_t toggle = command & 0x10;
    if (upload.hasLast && toggle == upload.lastToggle) {
        std::copy(upload.lastReply, upload.lastReply + 8, reply);
        return 0;
    }
    if (!upload.active)
        return AbortUnknownCommand;
    if (toggle != upload.toggle)
        return AbortToggle;
    const std::size_t n = std::min<std::size_t>(7, upload.data.size() - upload.offset);
    const bool last = upload.offset + n == upload.data.size();
    std::fill(reply, reply + 8, 0);
    reply[0] = uint8_t(toggle | ((7 - n) << 1) | (last ? 1 : 0));
    std::copy(upload.data.begin() + std::ptrdiff_t(upload.offset),
              upload.data.begin() + std::ptrdiff_t(upload.offset + n), reply + 1);
    upload.offset += n;
    upload.toggle ^= 0x10;
    upload.active = !last;
    upload.hasLast = true;
    upload.lastToggle = toggle;
    std::copy(reply, reply + 8, upload.lastReply);
    return 0;
}

void VirtualDrive::Impl::queueAnswer(const uint8_t *reply, uint32_t nowMs)
{
    const int answerNode = faults.answerFromNode >= 0 ? faults.answerFromNode : drive.node();
    const uint16_t cobId = uint16_t(0x580 + answerNode);
    std::vector<uint8_t> frame = {0x00, 0x00, 0x00, uint8_t(cobId >> 8), uint8_t(cobId), 8};
    frame.insert(frame.end(), reply, reply + 8);

    std::vector<uint8_t> burst = faults.garbageBefore;
    burst.insert(burst.end(), frame.begin(), frame.end());
    burst.insert(burst.end(), faults.garbageAfter.begin(), faults.garbageAfter.end());

    // One line, one transmitter: an answer waits for the previous one's last piece,
    // and split answers keep their gap between each other too.
    uint32_t start = nowMs + faults.delayMs;
    if (!outbox.empty()) {
        const uint32_t free = outbox.back().dueMs + faults.chunkGapMs;
        if (int32_t(free - start) > 0)
            start = free;
    }

    const std::size_t chunk = faults.chunkSize ? faults.chunkSize : burst.size();
    uint32_t due = start;
    for (std::size_t offset = 0; offset < burst.size(); offset += chunk) {
        const std::size_t end = std::min(burst.size(), offset + chunk);
        Piece piece{due, std::vector<uint8_t>(burst.begin() + std::ptrdiff_t(offset),
                                              burst.begin() + std::ptrdiff_t(end)),
                    {}, true, 'A'};
        if (offset == 0)
            piece.frame = frame;
        piece.last = end == burst.size();
        outbox.push_back(std::move(piece));
        due += faults.chunkGapMs;
    }
}

VirtualDrive::VirtualDrive(uint8_t node) : d(std::make_shared<Impl>(node)) {}

void VirtualDrive::receive(const uint8_t *data, std::size_t count, uint32_t nowMs)
{
    d->nowMs = nowMs;
    d->drive.advanceTo(nowMs);
    if (!data || count == 0)
        return;
    if (!d->rx.empty() && nowMs - d->lastRxMs > kStalePartialMs)
        d->rx.clear();
    d->lastRxMs = nowMs;
    d->rx.insert(d->rx.end(), data, data + count);
    d->takeFrames(nowMs, onTrace);
    d->checkEmergency();
}

void VirtualDrive::advance(uint32_t nowMs)
{
    d->nowMs = nowMs;
    d->drive.advanceTo(nowMs);
    d->checkEmergency();
    d->sendHeartbeat(nowMs, onTransmit);
    d->sendOwnHeartbeat(nowMs, onTransmit);
    while (!d->outbox.empty() && int32_t(nowMs - d->outbox.front().dueMs) >= 0) {
        Impl::Piece piece = std::move(d->outbox.front());
        d->outbox.pop_front();
        d->midAnswer = !piece.last;
        if (!piece.frame.empty() && onTrace)
            onTrace(piece.trace, piece.frame.data(), piece.frame.size(), nowMs);
        if (onTransmit)
            onTransmit(piece.bytes.data(), piece.bytes.size());
    }
}

uint8_t VirtualDrive::node() const { return d->drive.node(); }
void VirtualDrive::setNode(uint8_t node) { d->drive.setNode(node); }
FaultConfig &VirtualDrive::faults() { return d->faults; }
void VirtualDrive::setInputs(uint16_t bits) { d->drive.setInputs(bits); }
void VirtualDrive::setFaultCode(uint16_t code)
{
    d->drive.setFaultCode(code);
    d->checkEmergency();
}
void VirtualDrive::setOutputs(uint16_t bits) { d->drive.setOutputs(bits); }

void VirtualDrive::powerCycle()
{
    d->drive.powerCycle();
    d->rx.clear();
    d->outbox.clear();
    d->midAnswer = false;
    d->bootUp();
}

uint8_t VirtualDrive::nmtState() const { return d->nmt; }

std::string VirtualDrive::text(uint16_t index) const
{
    const auto it = d->texts.find(index);
    return it == d->texts.end() ? std::string() : it->second;
}

bool VirtualDrive::setText(uint16_t index, const std::string &text)
{
    const auto it = d->texts.find(index);
    if (it == d->texts.end())
        return false;
    it->second = text;
    return true;
}

bool VirtualDrive::hasObject(uint16_t index, uint8_t subIndex) const
{
    return d->drive.has(index, subIndex);
}

uint32_t VirtualDrive::value(uint16_t index, uint8_t subIndex) const
{
    return d->drive.value(index, subIndex);
}

void VirtualDrive::setValue(uint16_t index, uint8_t subIndex, uint32_t value)
{
    d->drive.setValue(index, subIndex, value);
    d->checkEmergency();
}

const std::vector<VirtualDrive::Request> &VirtualDrive::requests() const { return d->requests; }

void VirtualDrive::clearRequests()
{
    d->requests.clear();
    d->requestCount = 0;
}

int32_t VirtualDrive::position() const { return d->drive.position(); }
int32_t VirtualDrive::velocity() const { return d->drive.velocityRpm(); }
uint16_t VirtualDrive::statusword() const { return d->drive.statusword(); }

} // namespace sim
