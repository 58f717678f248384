#pragma once
// Emergencies in words: the error codes of CiA 301 (classes) and the common
// drive codes of CiA 402, the error register's bits, the manufacturer bytes.
// Fixed English texts of the standards, like the SDO abort texts: the data
// window, the bus tab and the status tab's fault code show the same words.

#include <QString>
#include <cstdint>

namespace EmergencyText {

// "continuous over-current": the most specific entry for the code (the exact
// code, else its group of 256, else its class); "unknown error code" outside them.
QString codeText(uint16_t code);
// "generic, current": the bits set in the error register; "none" for 0.
QString registerText(uint8_t errorRegister);
// One emergency frame's eight data bytes in words:
// "0x2310 continuous over-current, register 0x03 (generic, current), manufacturer 18 06 00 00 00".
QString frameText(const uint8_t *data);
// A code alone, as the status tab and the error history show it: "0x2310 continuous over-current".
QString codeLine(uint16_t code);

} // namespace EmergencyText
