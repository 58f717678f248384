/*
 * Holds one static table of every drive object the tool knows, built once by buildObjectRows in
 * index and subindex order, with a hash from the packed key index << 8 | subindex to the row's
 * position. Rows keep untranslated name patterns; objectOf turns a row into a DriveObject, filling
 * the pattern's numbers and translating the name when asked. find() keeps its own copy with
 * source-language names and returns pointers into it, while all() and ofGroup() build fresh
 * translated copies on every call. ofGroup follows fixed lists for groups 2, 3 and 5 and table
 * order for the others.
 */
#include "paramfile/driveobjects.h"

#include <QHash>

namespace DriveObjects {

namespace {

// Objects no one-key group writes; the -1 reaches DriveObject::group unchanged.
constexpr int kNoGroup = -1;
constexpr int kBasic = 1, kModeGroup1 = 2, kHoming = 3, kIo = 4, kPdo = 5;

// Indexed by group number 0 to kGroupCount, so entry 0 is the operating mode group; groupName
// returns "" for any other number.
const char *const kGroupNames[kGroupCount + 1] = {"mode", "basic", "mode-group1", "homing", "io", "pdo"};

// One object without its names.  `name` and `dcfName` are patterns where
// `arg1`/`arg2` are >= 0 (the PDO and terminal objects are numbered).
struct ObjectRow {
    uint16_t index;
    uint8_t subIndex;
    // One of the DataType values; bits() and isSigned() treat any type integerType does not know
    // as 32 bits unsigned.
    uint16_t dataType;
    bool writable;
    // The DCF text of the factory value, a hexadecimal literal or "$NODEID", kept as a pointer to
    // a string literal.
    const char *defaultValue;
    bool pdoMapping;
    int group;
    const char *name;
    const char *dcfName;
    // The numbers of a numbered object: `word` (RPDO, TPDO) and n1, n2 fill
    // the name's %1, %2, %3 in this order; the DCF name takes the last number.
    const char *word = nullptr;
    // -1 means the name has no such number; nameOf and dcfNameOf skip it.
    int n1 = -1;
    int n2 = -1;
};

// At least two hexadecimal digits, upper case after the "0x" prefix: 5 gives "0x05", 0xdc gives
// "0xDC".
QString hexValue(uint32_t value) { return QStringLiteral("0x") + QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); }

// The factory values are those the drive leaves the factory with (the
// virtual drive has the same).
QVector<ObjectRow> buildObjectRows()
{
    QVector<ObjectRow> s;
    // Factory values of subindices 1 and 2 for each of the four PDOs; subindices 3 and 4 always
    // default to "0x00".
    static const char *const rpdoDefaults[4][2] = {
        {"0x60400010", "0x60600008"}, {"0x60400010", "0x607A0020"}, {"0x60400010", "0x60FF0020"}, {"0x00", "0x00"}};
    static const char *const tpdoDefaults[4][2] = {
        {"0x60410010", "0x60640020"}, {"0x60410010", "0x606C0020"}, {"0x603F0010", "0x60FD0020"}, {"0x00", "0x00"}};
    // Pass 0 builds the RPDO mappings 0x1600 to 0x1603, pass 1 the TPDO mappings 0x1A00 to 0x1A03.
    for (int kind = 0; kind < 2; ++kind) {
        const uint16_t base = kind == 0 ? 0x1600 : 0x1A00;
        for (int pdo = 0; pdo < 4; ++pdo) {
            s.append({uint16_t(base + pdo), 0, Unsigned8, true, "0x00", false, kNoGroup,
                      QT_TRANSLATE_NOOP("DriveObjects", "%1-%2-映射数量"), "Number of mapped objects",
                      kind == 0 ? "RPDO" : "TPDO", pdo});
            // n2 is the subindex, so the DCF name takes it: subindex 3 gives "Mapped object 3".
            for (int sub = 1; sub <= 4; ++sub)
                s.append({uint16_t(base + pdo), uint8_t(sub), Unsigned32, true,
                          sub <= 2 ? (kind == 0 ? rpdoDefaults : tpdoDefaults)[pdo][sub - 1] : "0x00", false, kPdo,
                          QT_TRANSLATE_NOOP("DriveObjects", "%1-%2-映射%3"), "Mapped object %1", kind == 0 ? "RPDO" : "TPDO",
                          pdo, sub});
        }
        // Added during the RPDO pass so rows run 0x1600.., 0x1800.., 0x1A00..; all() hands the
        // rows out in exactly this order.
        if (kind == 0) {
            // The TPDO communication parameters sort between the two mappings.
            for (int pdo = 0; pdo < 4; ++pdo) {
                const uint16_t index = uint16_t(0x1800 + pdo);
                // Only subindices 0, 2, 3 and 5 are listed, so find() returns nullptr for
                // subindices 1 and 4 of these objects.
                s.append({index, 0, Unsigned8, false, "0x05", false, kNoGroup,
                          QT_TRANSLATE_NOOP("DriveObjects", "最大子索引"), "Highest sub-index supported"});
                // With no word, n1 fills the name's %1; the DCF names here have no %1 and stay as
                // written.
                s.append({index, 2, Unsigned8, true, "0xFF", false, kPdo,
                          QT_TRANSLATE_NOOP("DriveObjects", "TPDO-%1-传输类型"), "Transmission type", nullptr, pdo});
                s.append({index, 3, Unsigned16, true, "0x00", false, kPdo,
                          QT_TRANSLATE_NOOP("DriveObjects", "TPDO-%1-禁止时间"), "Inhibit time", nullptr, pdo});
                s.append({index, 5, Unsigned16, true, "0x00", false, kPdo,
                          QT_TRANSLATE_NOOP("DriveObjects", "TPDO-%1-事件定时器"), "Event timer", nullptr, pdo});
            }
        }
    }
    // Read-only and in no group, so no file entry writes it; 0x2008 is the writable setting with
    // the same default.
    s.append({0x2000, 0, Unsigned16, false, "$NODEID", false, kNoGroup,
              QT_TRANSLATE_NOOP("DriveObjects", "驱动器节点号"), "Drive node number"});
    s.append({0x2005, 0, Unsigned16, true, "0x0F", false, kBasic, QT_TRANSLATE_NOOP("DriveObjects", "电流设置 0.1A"),
              "Phase current 0.1 A"});
    s.append({0x2006, 0, Unsigned16, true, "0x0D", false, kBasic, QT_TRANSLATE_NOOP("DriveObjects", "细分设置"),
              "Microstep setting"});
    s.append({0x2007, 0, Unsigned16, true, "0x00", false, kBasic, QT_TRANSLATE_NOOP("DriveObjects", "锁机电流"),
              "Standstill current"});
    s.append({0x2008, 0, Unsigned16, true, "$NODEID", false, kBasic,
              QT_TRANSLATE_NOOP("DriveObjects", "设置驱动器节点号"), "Node number setting"});
    s.append({0x2009, 0, Unsigned16, true, "0x02", false, kBasic,
              QT_TRANSLATE_NOOP("DriveObjects", "设置通讯波特率"), "CAN bit rate"});
    s.append({0x200A, 0, Unsigned16, true, "0x00", false, kBasic, QT_TRANSLATE_NOOP("DriveObjects", "超程停车方式"),
              "Limit stop mode"});
    s.append({0x200B, 0, Unsigned16, true, "0x00", false, kBasic, QT_TRANSLATE_NOOP("DriveObjects", "控制方式"),
              "Control source"});
    s.append({0x200C, 0, Unsigned16, true, "0x01", false, kBasic,
              QT_TRANSLATE_NOOP("DriveObjects", "参数是否更新到EEPROM"), "EEPROM update"});
    s.append({0x200E, 0, Unsigned16, true, "0x00", false, kModeGroup1, QT_TRANSLATE_NOOP("DriveObjects", "起始速度"),
              "Start speed"});
    s.append({0x2030, 0, Unsigned8, false, "0x10", false, kNoGroup, QT_TRANSLATE_NOOP("DriveObjects", "最大子索引"),
              "Highest sub-index supported"});
    // Indexed by subindex; entry 0 is never read because the loop starts at 1, subindex 0 being
    // the count row above with default 0x10, i.e. 16 entries.
    static const char *const terminalDefaults[17] = {"",     "0x00", "0x01", "0x02", "0x03", "0x00",
                                                     "0x00", "0x00", "0x00", "0x00", "0x00", "0x00",
                                                     "0x00", "0x01", "0x04", "0x00", "0x00"};
    // n1 is the subindex, so both names take it: subindex 5 gives "Terminal 5".
    for (int sub = 1; sub <= 16; ++sub)
        s.append({0x2030, uint8_t(sub), Unsigned16, true, terminalDefaults[sub], false, kIo,
                  QT_TRANSLATE_NOOP("DriveObjects", "端子配置 %1"), "Terminal %1", nullptr, sub});
    s.append({0x2040, 0, Unsigned16, true, "0xDC", false, kBasic, QT_TRANSLATE_NOOP("DriveObjects", "电流环比例系数"),
              "Current loop proportional"});
    s.append({0x2041, 0, Unsigned16, true, "0x03", false, kBasic, QT_TRANSLATE_NOOP("DriveObjects", "电流环积分增益"),
              "Current loop integral"});
    // The only row in kModeGroup, which every one-key run includes.
    s.append({0x6060, 0, Integer8, true, "0x01", true, kModeGroup, QT_TRANSLATE_NOOP("DriveObjects", "运行模式"),
              "Modes of operation"});
    s.append({0x607A, 0, Integer32, true, "0x00", true, kModeGroup1, QT_TRANSLATE_NOOP("DriveObjects", "脉冲位置"),
              "Target position"});
    s.append({0x607C, 0, Integer32, true, "0x00", false, kHoming, QT_TRANSLATE_NOOP("DriveObjects", "回零补偿值"),
              "Home offset"});
    s.append({0x6081, 0, Unsigned32, true, "0x32", true, kModeGroup1,
              QT_TRANSLATE_NOOP("DriveObjects", "位置模式运行速度"), "Profile velocity"});
    s.append({0x6083, 0, Unsigned32, true, "0x64", true, kModeGroup1, QT_TRANSLATE_NOOP("DriveObjects", "加速时间"),
              "Profile acceleration"});
    s.append({0x6084, 0, Unsigned32, true, "0x64", true, kModeGroup1, QT_TRANSLATE_NOOP("DriveObjects", "减速时间"),
              "Profile deceleration"});
    s.append({0x6098, 0, Integer8, true, "0x11", false, kHoming, QT_TRANSLATE_NOOP("DriveObjects", "回零模式"),
              "Homing method"});
    s.append({0x6099, 0, Unsigned8, false, "0x02", false, kNoGroup, QT_TRANSLATE_NOOP("DriveObjects", "最大子索引"),
              "Highest sub-index supported"});
    s.append({0x6099, 1, Unsigned32, true, "0x96", false, kHoming, QT_TRANSLATE_NOOP("DriveObjects", "回零速度"),
              "Speed during search for switch"});
    s.append({0x6099, 2, Unsigned32, true, "0x32", false, kHoming, QT_TRANSLATE_NOOP("DriveObjects", "查询速度"),
              "Speed during search for zero"});
    s.append({0x609A, 0, Unsigned32, true, "0x64", false, kHoming, QT_TRANSLATE_NOOP("DriveObjects", "回零加减速时间"),
              "Homing acceleration"});
    s.append({0x60FF, 0, Integer32, true, "0x00", true, kModeGroup1,
              QT_TRANSLATE_NOOP("DriveObjects", "速度模式运行速度"), "Target velocity"});
    return s;
}

const QVector<ObjectRow> &objectRows()
{
    // A function-local static: built on the first call, with the initialisation thread-safe by the
    // language rules, and never changed afterwards.
    static const QVector<ObjectRow> table = buildObjectRows();
    return table;
}

const QHash<uint32_t, int> &positions()
{
    // Maps each packed key to its row, e.g. 0x2030 sub 5 to key 0x203005; if a pair were listed
    // twice, the later row would win.
    static const QHash<uint32_t, int> table = [] {
        QHash<uint32_t, int> t;
        for (int i = 0; i < objectRows().size(); ++i)
            t.insert((uint32_t(objectRows()[i].index) << 8) | objectRows()[i].subIndex, i);
        return t;
    }();
    return table;
}

QString nameOf(const ObjectRow &s, bool translated)
{
    // Translated names use the "DriveObjects" context that the QT_TRANSLATE_NOOP marks register;
    // untranslated ones are the UTF-8 source text.
    QString name = translated ? QCoreApplication::translate("DriveObjects", s.name) : QString::fromUtf8(s.name);
    // Each arg() fills the lowest-numbered placeholder left, so word, n1 and n2 take %1, %2 and %3
    // in turn: "%1-%2-映射%3" with "RPDO", 1, 3 gives "RPDO-1-映射3".
    if (s.word)
        name = name.arg(QLatin1String(s.word));
    if (s.n1 >= 0)
        name = name.arg(s.n1);
    if (s.n2 >= 0)
        name = name.arg(s.n2);
    return name;
}

QString dcfNameOf(const ObjectRow &s)
{
    // The last number set wins, n2 before n1; a name without %1, such as "Inhibit time", comes
    // back unchanged.
    const int last = s.n2 >= 0 ? s.n2 : s.n1;
    const QString name = QString::fromLatin1(s.dcfName);
    return last >= 0 && name.contains(QLatin1String("%1")) ? name.arg(last) : name;
}

DriveObject objectOf(const ObjectRow &s, bool translated = true)
{
    DriveObject o;
    o.index = s.index;
    o.subIndex = s.subIndex;
    o.dataType = s.dataType;
    o.writable = s.writable;
    o.defaultValue = QLatin1String(s.defaultValue);
    o.pdoMapping = s.pdoMapping;
    o.group = s.group;
    o.name = nameOf(s, translated);
    o.dcfName = dcfNameOf(s);
    return o;
}

} // namespace

// On false, `bits` and `isSigned` are left as the caller set them; bits() and isSigned() rely on
// that for their defaults.
bool integerType(uint16_t dataType, int &bits, bool &isSigned)
{
    switch (dataType) {
    case Integer8: bits = 8; isSigned = true; return true;
    case Integer16: bits = 16; isSigned = true; return true;
    case Integer32: bits = 32; isSigned = true; return true;
    case Unsigned8: bits = 8; isSigned = false; return true;
    case Unsigned16: bits = 16; isSigned = false; return true;
    case Unsigned32: bits = 32; isSigned = false; return true;
    default: return false;
    }
}

const char *groupName(int group)
{
    return group >= 0 && group <= kGroupCount ? kGroupNames[group] : "";
}

int DriveObject::bits() const
{
    // Stays 32 and unsigned for a type integerType does not know.
    int b = 32;
    bool s = false;
    integerType(dataType, b, s);
    return b;
}

bool DriveObject::isSigned() const
{
    int b = 32;
    bool s = false;
    integerType(dataType, b, s);
    return s;
}

QString DriveObject::address() const
{
    // Four and two upper-case hexadecimal digits: 0x607A sub 0 gives "607A:00".
    return QStringLiteral("%1:%2").arg(index, 4, 16, QLatin1Char('0')).arg(subIndex, 2, 16, QLatin1Char('0')).toUpper();
}

QString DriveObject::valueText(uint32_t value) const
{
    const int b = bits();
    const uint32_t masked = b >= 32 ? value : value & ((uint32_t(1) << b) - 1);
    // Mapping objects: the count at subindex 0 in decimal, mapped entries in hexadecimal, e.g.
    // 0x60400010 gives "0x60400010".
    if ((index >= 0x1600 && index <= 0x1603) || (index >= 0x1A00 && index <= 0x1A03))
        return subIndex == 0 ? QString::number(masked) : hexValue(masked);
    if (isSigned()) {
        // Two's complement within the width: Integer8 0xF0 gives 240 - 256 = -16; int64_t lets
        // Integer32 0x80000000 come out as -2147483648 without overflow.
        const int64_t signedValue = (masked & (uint32_t(1) << (b - 1))) ? int64_t(masked) - (int64_t(1) << b) : int64_t(masked);
        return QString::number(signedValue);
    }
    return QString::number(masked);
}

QVector<DriveObject> all()
{
    QVector<DriveObject> out;
    out.reserve(objectRows().size());
    // Translated with the translator installed at this call, so a later language change shows in
    // the next call.
    for (const ObjectRow &s : objectRows())
        out.append(objectOf(s));
    return out;
}

const QVector<DriveRecord> &records()
{
    static const QVector<DriveRecord> table = [] {
        QVector<DriveRecord> r;
        // DCF names count the PDOs from 1 while the indices start at 0x1600: 0x1602 is "RPDO 3
        // mapping".
        for (int pdo = 0; pdo < 4; ++pdo)
            r.append({uint16_t(0x1600 + pdo), 0x9, QStringLiteral("RPDO %1 mapping").arg(pdo + 1)});
        for (int pdo = 0; pdo < 4; ++pdo)
            r.append({uint16_t(0x1800 + pdo), 0x9, QStringLiteral("TPDO %1 communication").arg(pdo + 1)});
        for (int pdo = 0; pdo < 4; ++pdo)
            r.append({uint16_t(0x1A00 + pdo), 0x9, QStringLiteral("TPDO %1 mapping").arg(pdo + 1)});
        r.append({0x2030, 0x8, QStringLiteral("Terminal configuration")});
        r.append({0x6099, 0x8, QStringLiteral("Homing speeds")});
        return r;
    }();
    return table;
}

const DriveObject *find(uint16_t index, uint8_t subIndex)
{
    // Names in the source language: callers that show a name take it from all() or ofGroup().
    static const QVector<DriveObject> table = [] {
        QVector<DriveObject> t;
        for (const ObjectRow &s : objectRows())
            t.append(objectOf(s, false));
        return t;
    }();
    // positions() holds row positions of objectRows(), and `table` has one entry per row in the
    // same order, so the position indexes `table` too.
    const auto pos = positions().constFind((uint32_t(index) << 8) | subIndex);
    return pos == positions().constEnd() ? nullptr : &table[pos.value()];
}

namespace {
DriveObject translatedCopy(uint16_t index, uint8_t subIndex)
{
    // positions().value gives 0 for a key it lacks; ofGroup passes only pairs the table holds.
    return objectOf(objectRows()[positions().value((uint32_t(index) << 8) | subIndex)]);
}
} // namespace

QVector<DriveObject> ofGroup(int group)
{
    // The order of the pages' own transfers.
    static const uint16_t group1Order[6] = {0x200E, 0x6083, 0x6081, 0x60FF, 0x6084, 0x607A};
    static const uint16_t homingOrder[5][2] = {{0x6098, 0}, {0x6099, 1}, {0x6099, 2}, {0x609A, 0}, {0x607C, 0}};
    QVector<DriveObject> out;
    // Not table order: the table runs 200E, 607A, 6081, 6083, 6084, 60FF.
    if (group == kModeGroup1) {
        for (uint16_t index : group1Order)
            out.append(translatedCopy(index, 0));
        return out;
    }
    if (group == kHoming) {
        for (const auto &o : homingOrder)
            out.append(translatedCopy(o[0], uint8_t(o[1])));
        return out;
    }
    // Mappings first, RPDO then TPDO, then the TPDO communication parameters, whereas the table
    // puts those between the two mappings; mapping counts at subindex 0 are left out.
    if (group == kPdo) {
        for (uint16_t base : {uint16_t(0x1600), uint16_t(0x1A00)})
            for (int pdo = 0; pdo < 4; ++pdo)
                for (int sub = 1; sub <= 4; ++sub)
                    out.append(translatedCopy(uint16_t(base + pdo), uint8_t(sub)));
        for (int pdo = 0; pdo < 4; ++pdo)
            for (int sub : {2, 3, 5})
                out.append(translatedCopy(uint16_t(0x1800 + pdo), uint8_t(sub)));
        return out;
    }
    // Groups 1, 4 and kModeGroup come in table order; a number no row carries gives an empty list.
    for (const ObjectRow &s : objectRows()) {
        if (s.group == group)
            out.append(objectOf(s));
    }
    return out;
}

} // namespace DriveObjects
