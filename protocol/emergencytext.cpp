/*
 * Maps CANopen emergency data to English text. codeText picks the most specific table entry for a
 * code, and registerText names the error-register bits that are set. codeLine and frameText
 * combine these with upper-case hex from hex() into the lines the tabs show.
 */
#include "protocol/emergencytext.h"

#include <QStringList>

namespace EmergencyText {

namespace {

// One table row: a code matches when code & mask equals the row's code, so the mask says how many
// leading hex digits must agree.
struct Entry {
    uint16_t code;
    uint16_t mask;  // 0xFFFF the code itself, 0xFF00 its group, 0xF000 its class
    const char *text;
};

// CiA 301 error code classes and groups, and the drive codes of CiA 402.
// The most specific match wins, so the order within the table does not matter.
const Entry kEntries[] = {
    {0x0000, 0xFFFF, "error reset or no error"},
    {0x1000, 0xFF00, "generic error"},

    {0x2000, 0xF000, "current"},
    {0x2100, 0xFF00, "current, device input side"},
    {0x2200, 0xFF00, "current inside the device"},
    {0x2300, 0xFF00, "current, device output side"},
    {0x2110, 0xFFFF, "short circuit or earth leakage, input"},
    {0x2211, 0xFFFF, "internal current no. 1"},
    {0x2213, 0xFFFF, "over-current in the ramp function"},
    {0x2220, 0xFFFF, "continuous over-current, device internal"},
    {0x2230, 0xFFFF, "short circuit or earth leakage, device internal"},
    {0x2310, 0xFFFF, "continuous over-current"},
    {0x2311, 0xFFFF, "continuous over-current no. 1"},
    {0x2312, 0xFFFF, "continuous over-current no. 2"},
    {0x2320, 0xFFFF, "short circuit or earth leakage, motor side"},
    {0x2330, 0xFFFF, "earth leakage, motor side"},
    {0x2340, 0xFFFF, "short circuit, motor side"},

    {0x3000, 0xF000, "voltage"},
    {0x3100, 0xFF00, "mains voltage"},
    {0x3200, 0xFF00, "voltage inside the device"},
    {0x3300, 0xFF00, "output voltage"},
    {0x3110, 0xFFFF, "mains over-voltage"},
    {0x3120, 0xFFFF, "mains under-voltage"},
    {0x3130, 0xFFFF, "phase failure"},
    {0x3210, 0xFFFF, "DC link over-voltage"},
    {0x3220, 0xFFFF, "DC link under-voltage"},
    {0x3230, 0xFFFF, "load error"},
    {0x3310, 0xFFFF, "output over-voltage"},

    {0x4000, 0xF000, "temperature"},
    {0x4100, 0xFF00, "ambient temperature"},
    {0x4200, 0xFF00, "device temperature"},
    {0x4300, 0xFF00, "drive temperature"},
    {0x4400, 0xFF00, "supply temperature"},
    {0x4110, 0xFFFF, "excess ambient temperature"},
    {0x4120, 0xFFFF, "too low ambient temperature"},
    {0x4210, 0xFFFF, "excess device temperature"},
    {0x4310, 0xFFFF, "excess drive temperature"},
    {0x4320, 0xFFFF, "too low drive temperature"},
    {0x4410, 0xFFFF, "excess supply temperature"},

    {0x5000, 0xF000, "device hardware"},
    {0x5100, 0xFF00, "supply"},
    {0x5110, 0xFFFF, "supply low voltage"},
    {0x5200, 0xFF00, "control"},
    {0x5300, 0xFF00, "operating unit"},
    {0x5400, 0xFF00, "power section"},
    {0x5410, 0xFFFF, "output stages"},
    {0x5500, 0xFF00, "data storage"},
    {0x5530, 0xFFFF, "non-volatile data memory"},

    {0x6000, 0xF000, "device software"},
    {0x6010, 0xFFFF, "software reset (watchdog)"},
    {0x6100, 0xFF00, "internal software"},
    {0x6200, 0xFF00, "user software"},
    {0x6300, 0xFF00, "data set"},
    {0x6320, 0xFFFF, "parameter error"},

    {0x7000, 0xF000, "additional modules"},
    {0x7100, 0xFF00, "power"},
    {0x7110, 0xFFFF, "brake chopper"},
    {0x7120, 0xFFFF, "motor"},
    {0x7121, 0xFFFF, "motor blocked"},
    {0x7122, 0xFFFF, "motor error or commutation malfunction"},
    {0x7123, 0xFFFF, "motor tilted"},
    {0x7200, 0xFF00, "measurement circuit"},
    {0x7300, 0xFF00, "sensor"},
    {0x7301, 0xFFFF, "tacho fault"},
    {0x7303, 0xFFFF, "resolver 1 fault"},
    {0x7305, 0xFFFF, "incremental sensor 1 fault"},
    {0x7306, 0xFFFF, "incremental sensor 2 fault"},
    {0x7310, 0xFFFF, "speed"},
    {0x7320, 0xFFFF, "position"},
    {0x7400, 0xFF00, "computation circuit"},
    {0x7500, 0xFF00, "communication"},
    {0x7600, 0xFF00, "data storage"},

    {0x8000, 0xF000, "monitoring"},
    {0x8100, 0xFF00, "communication"},
    {0x8110, 0xFFFF, "CAN overrun (objects lost)"},
    {0x8120, 0xFFFF, "CAN in error passive mode"},
    {0x8130, 0xFFFF, "life guard error or heartbeat error"},
    {0x8140, 0xFFFF, "recovered from bus off"},
    {0x8150, 0xFFFF, "CAN-ID collision"},
    {0x8200, 0xFF00, "protocol error"},
    {0x8210, 0xFFFF, "PDO not processed due to length error"},
    {0x8220, 0xFFFF, "PDO length exceeded"},
    {0x8250, 0xFFFF, "RPDO timeout"},
    {0x8300, 0xFF00, "torque control"},
    {0x8311, 0xFFFF, "excess torque"},
    {0x8400, 0xFF00, "velocity speed controller"},
    {0x8500, 0xFF00, "position controller"},
    {0x8600, 0xFF00, "positioning controller"},
    {0x8611, 0xFFFF, "following error"},
    {0x8612, 0xFFFF, "reference limit"},
    {0x8700, 0xFF00, "sync controller"},

    {0x9000, 0xF000, "external error"},
    {0xF000, 0xFF00, "additional functions"},
    {0xF001, 0xFFFF, "deceleration"},
    {0xFF00, 0xFF00, "device specific"},
};

// Error register bits 0 to 7 (bit 6 is reserved).
const char *const kRegisterBits[8] = {"generic", "current", "voltage", "temperature",
                                      "communication", "device profile", "reserved", "manufacturer"};

// Upper-case hex, zero-padded to at least digits characters: 3 with 2 digits gives 03, and a
// longer value is not cut.
QString hex(uint32_t value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString codeText(uint16_t code)
{
    // Keeps the matching row with the widest mask, so an exact code beats its group and a group
    // beats its class.
    const Entry *best = nullptr;
    for (const Entry &e : kEntries) {
        // For 0x2312 the class 0x2000, the group 0x2300 and the code 0x2312 all match, and the
        // code's text wins; for 0x2350 only the class and the group match, so the group's text is
        // used.
        if ((code & e.mask) == e.code && (!best || e.mask > best->mask))
            best = &e;
    }
    // A code outside every row, such as 0xA000, gets the fallback; so does 0xF123, since 0xF000 is
    // listed only as a group.
    return best ? QLatin1String(best->text) : QStringLiteral("unknown error code");
}

QString registerText(uint8_t errorRegister)
{
    QStringList bits;
    // Bit i names kRegisterBits[i]: 0x90 sets bits 4 and 7 and gives communication, manufacturer.
    for (int i = 0; i < 8; ++i) {
        if (errorRegister & (1u << i))
            bits << QLatin1String(kRegisterBits[i]);
    }
    // Zero sets no bit and gives none.
    return bits.isEmpty() ? QStringLiteral("none") : bits.join(QStringLiteral(", "));
}

QString codeLine(uint16_t code)
{
    // Four hex digits, so 0x0010 keeps its leading zeros.
    return QStringLiteral("0x") + hex(code, 4) + QLatin1Char(' ') + codeText(code);
}

QString frameText(const uint8_t *data)
{
    // The code is little-endian in bytes 0 and 1: bytes 10 23 give 0x2310.
    const uint16_t code = uint16_t(data[0] | (data[1] << 8));
    // Byte 2 is the error register, shown both as hex and as bit names.
    QString text = codeLine(code) + QStringLiteral(", register 0x") + hex(data[2], 2) + QStringLiteral(" (")
        + registerText(data[2]) + QStringLiteral("), manufacturer");
    // Bytes 3 to 7 follow as two-digit hex each, so data must point at eight readable bytes.
    for (int i = 3; i < 8; ++i)
        text += QLatin1Char(' ') + hex(data[i], 2);
    return text;
}

} // namespace EmergencyText
