#pragma once
// Device configuration files (DCF) and electronic data sheets (EDS) of
// CiA 306: the drive objects the tool knows, written from the values the
// pages hold and read back into values for them.  The pages are not touched
// here; ParamFile puts the values in through the same operation the XML file
// uses.

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>

namespace Dcf {

// One object value read from a file, as the pages hold it: the bit pattern
// of the object's width (a negative INTEGER32 as its two's complement).
struct Value {
    uint16_t index = 0;
    uint8_t subIndex = 0;
    uint32_t value = 0;
    int line = 0;  // of the value's key
};

struct Problem {
    int line = 0;
    QString text;  // in the window's language
};

struct ReadResult {
    // False: nothing may be applied (not a well-formed INI file, or no
    // device description at all); `fault` says where and why.
    bool usable = false;
    Problem fault;
    int nodeId = 0;         // [DeviceComissioning] NodeID; 0 when the file has none
    QVector<Value> values;  // the objects the pages hold, each with a good value, in file order
    int damaged = 0;         // entries skipped
    Problem firstDamaged;    // the one of them nearest the file's start
    int notHeld = 0;        // writable objects the tool does not know, skipped
};

// `defaultNode` resolves $NODEID where the file gives no NodeID of its own (an EDS).
ReadResult read(const QByteArray &bytes, int defaultNode);

struct Content {
    int nodeId = 1;
    int baudrateKbit = 0;  // 0: not known
    QString fileName;      // the file's own name, for [FileInfo]
    QDateTime written;
    // The value the pages hold for an object; false where they hold none.
    std::function<bool(uint16_t index, uint8_t subIndex, uint32_t &value)> valueOf;
};
// The whole file, CRLF line ends, ASCII.
QByteArray write(const Content &content);

// A value of CiA 306: decimal, hexadecimal (0x) or octal (leading 0), an
// optional minus sign ("0x-28" as some writers put it too), or $NODEID plus a
// number (either order).  False for anything else.
bool parseInteger(const QString &text, int nodeId, int64_t &value);

} // namespace Dcf
