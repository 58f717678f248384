#pragma once
// Every drive object the tool reads or writes as a parameter, with what a
// standard device description says of it (data type, access, default, PDO
// mapping) and the one-key group it belongs to.  The DCF file and the
// comparison with a drive both take their object lists from here.

#include <QCoreApplication>
#include <QString>
#include <QVector>
#include <cstdint>

namespace DriveObjects {

// CiA 301 data types of the objects the tool knows (the DataType of a DCF).
enum DataType : uint16_t {
    Integer8 = 0x0002,
    Integer16 = 0x0003,
    Integer32 = 0x0004,
    Unsigned8 = 0x0005,
    Unsigned16 = 0x0006,
    Unsigned32 = 0x0007,
};
// Width in bits and signedness of an integer type; false for any other type.
bool integerType(uint16_t dataType, int &bits, bool &isSigned);

// The one-key groups, as the command line names them: 1 basic, 2 mode-group1,
// 3 homing, 4 io, 5 pdo; 0 the operating mode, which takes part in every run.
constexpr int kModeGroup = 0;
constexpr int kGroupCount = 5;
const char *groupName(int group);

struct DriveObject {
    uint16_t index = 0;
    uint8_t subIndex = 0;
    uint16_t dataType = Unsigned16;
    bool writable = true;
    // The factory value as a DCF writes it ("0x0F", "$NODEID").
    QString defaultValue;
    bool pdoMapping = false;
    // One-key group; -1 for an object the pages show or derive but no file
    // entry writes (the drive's own node number, the count of a mapping).
    int group = -1;
    QString name;     // in the window's language
    QString dcfName;  // ParameterName of the DCF, always English
    int bits() const;
    bool isSigned() const;
    // "2005:00"
    QString address() const;
    // The value as the user reads it: signed where the type is, mapping values in hexadecimal.
    QString valueText(uint32_t value) const;
};

// A record or array object (0x1600, 0x2030, 0x6099 ...): the section that
// heads its subindex sections.
struct DriveRecord {
    uint16_t index = 0;
    uint8_t objectType = 0x9;  // 0x8 array, 0x9 record
    QString dcfName;
};

// Every object, in index and subindex order.  Names follow the translator
// installed when the table is asked for.
QVector<DriveObject> all();
const QVector<DriveRecord> &records();
// Nullptr when the tool does not know the object.
const DriveObject *find(uint16_t index, uint8_t subIndex);
// The objects of one-key group g (1..5, or kModeGroup), in the order the pages transfer them.
QVector<DriveObject> ofGroup(int group);

} // namespace DriveObjects
