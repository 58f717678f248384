/*
 * Reads and writes CANopen DCF/EDS parameter files in INI form. read parses the bytes with
 * Ini::parse and requires [DeviceInfo] and at least one object list. It then lets a Reader take
 * the node ID, check each list against the sections present, and turn every section that
 * DriveObjects knows into a Value checked against both the file's data type and the object's type.
 * Damaged entries are counted, and only the one on the earliest line keeps its text. write emits
 * fixed header sections, then each of the three lists with a section for every object, taking
 * values from content.valueOf.
 */
#include "paramfile/dcffile.h"

#include "paramfile/driveobjects.h"
#include "paramfile/inifile.h"

#include <QHash>
#include <QLocale>
#include <QSet>

// The texts of faults and skipped entries, in the translation context the window's language file has for them.
class DcfFile {
    Q_DECLARE_TR_FUNCTIONS(DcfFile)
};

namespace Dcf {

namespace {

// The position in this array is the list number that write uses: 0 mandatory, 1 optional, 2
// manufacturer.
const char *const kObjectLists[3] = {"MandatoryObjects", "OptionalObjects", "ManufacturerObjects"};

// Accepts hexadecimal letters in any case but rejects any digit not below base, so "777" in base 8
// gives 511 while "8" in base 8 fails. Empty text fails, which makes a bare "-" or "0x" invalid.
bool digitsValue(const QStringRef &digits, int base, int64_t &value)
{
    if (digits.isEmpty() || digits.size() > 24)
        return false;
    int64_t v = 0;
    for (const QChar c : digits) {
        int d = -1;
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        if (d < 0 || d >= base)
            return false;
        v = v * base + d;
        // Stopping past 2^40 keeps v * base far from int64 overflow on the next digit.
        if (v > (int64_t(1) << 40))
            return false;  // far beyond every data type; no overflow below
    }
    value = v;
    return true;
}

// One number without $NODEID: [-]digits, [-]0x digits, 0x-digits, [-]0 octal.
bool plainInteger(QStringRef text, int64_t &value)
{
    // Example: "-0x28" sets negative, switches to base 16 and reads "28" as 40, giving -40; "010"
    // is octal 8; a lone "0" stays decimal because octal needs more than one character.
    text = text.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        text = text.mid(1);
    } else if (text.startsWith(QLatin1Char('+'))) {
        text = text.mid(1);
    }
    int base = 10;
    // "0x" needs at least one character after it; "0x" alone falls to the octal branch and fails
    // on 'x'.
    if (text.size() > 2 && text.at(0) == QLatin1Char('0') && (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X'))) {
        base = 16;
        text = text.mid(2);
        if (!negative && text.startsWith(QLatin1Char('-'))) {
            negative = true;  // "0x-28": a writer's way of putting -0x28
            text = text.mid(1);
        }
    } else if (text.size() > 1 && text.at(0) == QLatin1Char('0')) {
        base = 8;
        text = text.mid(1);
    }
    int64_t v = 0;
    if (!digitsValue(text, base, v))
        return false;
    value = negative ? -v : v;
    return true;
}

// A section's name as an object address: "2005" or "1600sub2" (hexadecimal).
bool objectAddress(const QString &name, uint16_t &index, int &subIndex)
{
    // "1600sub2" gives index 0x1600 and subindex 2, and "2005" gives subindex -1. The index must
    // be 1–4 hex digits and the subindex 1–2, so names such as "DeviceInfo" are rejected by length
    // or by their letters.
    const int sub = name.indexOf(QLatin1String("sub"), 0, Qt::CaseInsensitive);
    const QStringRef indexText = sub < 0 ? QStringRef(&name) : name.leftRef(sub);
    int64_t i = 0;
    if (indexText.size() < 1 || indexText.size() > 4 || !digitsValue(indexText, 16, i))
        return false;
    index = uint16_t(i);
    subIndex = -1;
    if (sub >= 0) {
        const QStringRef subText = name.midRef(sub + 3);
        int64_t s = 0;
        if (subText.size() < 1 || subText.size() > 2 || !digitsValue(subText, 16, s))
            return false;
        subIndex = int(s);
    }
    return true;
}

// The comparison ignores case. A section without AccessType counts as writable.
bool writableAccess(const Ini::Section &section)
{
    const Ini::Entry *access = section.entry(QStringLiteral("AccessType"));
    if (!access)
        return true;  // unknown: counted as a setting the pages could have held
    const QString a = access->value.toLower();
    return a == QLatin1String("rw") || a == QLatin1String("wo") || a == QLatin1String("rww")
        || a == QLatin1String("rwr");
}

// At least two upper-case hex digits after a lower-case "0x": 5 gives "0x05" and 300 gives
// "0x12C".
QString hexText(uint32_t value) { return QStringLiteral("0x") + QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); }
QString hex4(uint16_t value) { return QStringLiteral("0x") + QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper(); }

// The value of an object of type (bits, signed) as a DCF writes it.
QString valueText(uint32_t pattern, int bits, bool isSigned)
{
    // Example: a 16-bit signed pattern 0xFFD8 has its top bit set, so it is written as 65496 −
    // 65536 = −40. Unsigned values and non-negative signed ones are written in hex.
    const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << bits) - 1;
    pattern &= mask;
    if (isSigned && (pattern & (uint32_t(1) << (bits - 1))))
        return QString::number(int64_t(pattern) - (int64_t(1) << bits));
    return hexText(pattern);
}

// Writes into the caller's ReadResult through a reference. read calls readNode, then checkLists,
// then readObjects, so a $NODEID value is resolved with the file's own node when the file gives a
// valid one.
class Reader {
public:
    Reader(const Ini::Document &doc, int defaultNode, ReadResult &result)
        : m_doc(doc)
        , m_result(result)
        , m_node(defaultNode)
    {
    }

    void readNode()
    {
        // The section name matches the one write emits.
        const Ini::Section *commissioning = m_doc.section(QStringLiteral("DeviceComissioning"));
        const Ini::Entry *id = commissioning ? commissioning->entry(QStringLiteral("NodeID")) : nullptr;
        if (!id)
            return;
        int64_t node = 0;
        // Only 1–127 is taken; anything else counts as damage, and the caller's default node stays
        // in use for $NODEID.
        if (plainInteger(QStringRef(&id->value), node) && node >= 1 && node <= 127) {
            m_result.nodeId = int(node);
            m_node = int(node);
        } else {
            damage(id->line, [id] { return DcfFile::tr("NodeID “%1”不是 1 到 127 的节点号").arg(id->value); });
        }
    }

    // Each object a list names must have its section.
    void checkLists()
    {
        // Lists that are absent are skipped; read has already made sure at least one exists.
        for (const char *list : kObjectLists) {
            const Ini::Section *section = m_doc.section(QLatin1String(list));
            if (!section)
                continue;
            const Ini::Entry *count = section->entry(QStringLiteral("SupportedObjects"));
            int64_t n = 0;
            // A missing or unusable count is one fault, and the rest of that list is not checked.
            if (!count || !plainInteger(QStringRef(&count->value), n) || n < 0 || n > 0xFFFF) {
                damage(count ? count->line : section->line,
                       [section] { return DcfFile::tr("[%1] 的 SupportedObjects 不是对象个数").arg(section->name); });
                continue;
            }
            // Entries of the list by number; a list of its own count without them is one fault.
            QHash<QString, const Ini::Entry *> items;
            // QHash::insert replaces, so with a repeated key the later entry is the one checked.
            for (const Ini::Entry &e : section->entries)
                items.insert(e.key, &e);
            int missing = 0;
            // Items are looked up by the decimal keys "1" to "n". Only the first missing number of
            // a list is reported, so a list that claims 500 objects and names none adds one
            // damaged entry.
            for (int k = 1; k <= n; ++k) {
                const Ini::Entry *item = items.value(QString::number(k));
                int64_t index = 0;
                if (!item) {
                    if (missing++ == 0)
                        damage(count->line, [section, k] { return DcfFile::tr("[%1] 缺少第 %2 项").arg(section->name, QString::number(k)); });
                } else if (!plainInteger(QStringRef(&item->value), index) || index < 0 || index > 0xFFFF) {
                    damage(item->line, [section, k, item] {
                        return DcfFile::tr("[%1] 第 %2 项“%3”不是对象索引").arg(section->name, QString::number(k), item->value);
                    });
                } else if (!hasObjectSection(uint16_t(index))) {
                    damage(item->line, [index] { return DcfFile::tr("对象 %1 已列出，但没有它的节").arg(hex4(uint16_t(index))); });
                }
            }
        }
    }

    void readObjects()
    {
        // Sections whose names are not object addresses (FileInfo, the lists and so on) are
        // skipped here.
        for (const Ini::Section &section : m_doc.sections) {
            uint16_t index = 0;
            int sub = -1;
            if (!objectAddress(section.name, index, sub))
                continue;
            if (sub < 0) {
                // With no ObjectType, or one that cannot be read, the section is treated as a
                // single value at subindex 0.
                const Ini::Entry *type = section.entry(QStringLiteral("ObjectType"));
                int64_t objectType = 7;
                if (type && plainInteger(QStringRef(&type->value), objectType) && (objectType == 8 || objectType == 9))
                    continue;  // the head of a record: its values stand in its subindex sections
                sub = 0;
            }
            // A name with "sub" marks a subindex section, which readObject uses to leave a
            // record's subindex 0 out of the not-held count.
            readObject(section, index, uint8_t(sub), section.name.contains(QLatin1String("sub"), Qt::CaseInsensitive));
        }
    }

private:
    // The set of indexes is built on the first call only and reused for every later list item.
    bool hasObjectSection(uint16_t index)
    {
        if (!m_indexesKnown) {
            for (const Ini::Section &s : m_doc.sections) {
                uint16_t i = 0;
                int sub = -1;
                if (objectAddress(s.name, i, sub))
                    m_indexes.insert(i);
            }
            m_indexesKnown = true;
        }
        return m_indexes.contains(index);
    }

    // The text is made only for the entry that stands first: a file may hold thousands of damaged ones.
    void damage(int line, const std::function<QString()> &text)
    {
        // Because checkLists runs before readObjects, a later damage can sit on an earlier line,
        // so the kept text follows the smallest line and not the first call.
        if (m_result.damaged++ == 0 || line < m_result.firstDamaged.line)
            m_result.firstDamaged = Problem{line, text()};
    }

    // Sections the tool does not know, or objects with a negative group, produce no value. An
    // unknown section counts as not held only when it is writable and is not a record's subindex
    // 0.
    void readObject(const Ini::Section &section, uint16_t index, uint8_t subIndex, bool inRecord)
    {
        const DriveObjects::DriveObject *object = DriveObjects::find(index, subIndex);
        if (!object || object->group < 0) {
            // A record's subindex 0 describes the record; read-only objects are no settings.
            if (!object && !(inRecord && subIndex == 0) && writableAccess(section))
                ++m_result.notHeld;
            return;
        }
        // One key per object: index 0x1600, subindex 2 gives 0x160002.
        const uint32_t key = (uint32_t(index) << 8) | subIndex;
        const auto seen = m_seen.constFind(key);
        // For a repeated section the first one's value stands and the repeat is counted as damage,
        // with its text pointing at the first one's line.
        if (seen != m_seen.constEnd()) {
            const int first = seen.value();
            damage(section.line, [&section, object, first] {
                return DcfFile::tr("[%1] 是 %2 的第二个节（第 %3 行已有）").arg(section.name, object->address(), QString::number(first));
            });
            return;
        }
        m_seen.insert(key, section.line);

        // ParameterValue takes precedence; DefaultValue is used only when it is absent.
        const Ini::Entry *value = section.entry(QStringLiteral("ParameterValue"));
        if (!value)
            value = section.entry(QStringLiteral("DefaultValue"));
        if (!value) {
            damage(section.line, [&section] { return DcfFile::tr("[%1] 没有 ParameterValue 或 DefaultValue").arg(section.name); });
            return;
        }
        // Without a DataType entry the file's type is taken to be the object's own.
        int fileBits = object->bits();
        bool fileSigned = object->isSigned();
        if (const Ini::Entry *type = section.entry(QStringLiteral("DataType"))) {
            int64_t dataType = 0;
            if (!plainInteger(QStringRef(&type->value), dataType) || dataType < 0 || dataType > 0xFFFF
                || !DriveObjects::integerType(uint16_t(dataType), fileBits, fileSigned)) {
                damage(type->line, [&section, type] { return DcfFile::tr("[%1] 的 DataType %2 不是整数类型").arg(section.name, type->value); });
                return;
            }
        }
        int64_t v = 0;
        if (!parseInteger(value->value, m_node, v)) {
            damage(value->line, [&section, value] { return DcfFile::tr("[%1] 的 %2“%3”不是数值").arg(section.name, value->key, value->value); });
            return;
        }
        // Inside the file's own type: a signed type also takes its bit pattern (0xFF for -1).
        const int64_t fileTop = (int64_t(1) << fileBits) - 1;
        const int64_t fileBottom = fileSigned ? -(int64_t(1) << (fileBits - 1)) : 0;
        if (v < fileBottom || v > fileTop) {
            damage(value->line, [&section, value] {
                return DcfFile::tr("[%1] 的 %2 %3 超出其 DataType 的范围").arg(section.name, value->key, value->value);
            });
            return;
        }
        if (fileSigned && v > (fileTop >> 1))
            v -= fileTop + 1;
        // Then inside the object's type, as the pages hold it.
        const int bits = object->bits();
        // Example: −1 from a signed file type is out of range for an unsigned 16-bit object and
        // counts as damage.
        const int64_t top = object->isSigned() ? (int64_t(1) << (bits - 1)) - 1 : (int64_t(1) << bits) - 1;
        const int64_t bottom = object->isSigned() ? -(int64_t(1) << (bits - 1)) : 0;
        if (v < bottom || v > top) {
            damage(value->line, [&section, value, object] {
                return DcfFile::tr("[%1] 的 %2 %3 超出对象 %4 的范围").arg(section.name, value->key, value->value, object->address());
            });
            return;
        }
        // Negative values are stored as their two's-complement pattern in the object's width: −40
        // in 16 bits becomes 0xFFD8.
        const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << bits) - 1;
        m_result.values.append(Value{index, subIndex, uint32_t(v) & mask, value->line});
    }

    const Ini::Document &m_doc;
    ReadResult &m_result;
    int m_node;
    QHash<uint32_t, int> m_seen;  // object key -> line of its section
    QSet<uint16_t> m_indexes;     // of every object section
    bool m_indexesKnown = false;
};

// Every line is Latin-1 text ended by CRLF.
void line(QByteArray &out, const QString &text)
{
    out += text.toLatin1();
    out += "\r\n";
}

void keyValue(QByteArray &out, const char *key, const QString &value)
{
    line(out, QLatin1String(key) + QLatin1Char('=') + value);
}

// Hex in upper case: (0x1600, 10) gives "1600subA", and subIndex −1 gives the bare "1600".
QString sectionName(uint16_t index, int subIndex)
{
    QString name = QStringLiteral("%1").arg(index, 4, 16, QLatin1Char('0')).toUpper();
    if (subIndex >= 0)
        name += QStringLiteral("sub") + QString::number(subIndex, 16).toUpper();
    return name;
}

// Every object is written as a plain value (ObjectType 0x7) with its definition. ParameterValue is
// added only for a mapping count, or for an object with a group when content.valueOf is set and
// returns a value.
void writeObject(QByteArray &out, const DriveObjects::DriveObject &o, int subIndex, const Content &content,
                 const QVector<DriveObjects::DriveObject> &objects)
{
    line(out, QLatin1Char('[') + sectionName(o.index, subIndex) + QLatin1Char(']'));
    keyValue(out, "ParameterName", o.dcfName);
    keyValue(out, "ObjectType", QStringLiteral("0x7"));
    keyValue(out, "DataType", QStringLiteral("0x%1").arg(o.dataType, 4, 16, QLatin1Char('0')));
    keyValue(out, "AccessType", o.writable ? QStringLiteral("rw") : QStringLiteral("ro"));
    keyValue(out, "DefaultValue", o.defaultValue);
    keyValue(out, "PDOMapping", o.pdoMapping ? QStringLiteral("1") : QStringLiteral("0"));
    uint32_t value = 0;
    // Subindex 0 of 0x1600–0x1603 and 0x1A00–0x1A03 holds how many mapping entries are used, and
    // it is derived rather than read.
    const bool mappingCount = subIndex == 0 && ((o.index >= 0x1600 && o.index <= 0x1603) || (o.index >= 0x1A00 && o.index <= 0x1A03));
    if (mappingCount) {
        // The entries the mapping's own values make up: those before the first empty one.
        uint32_t count = 0;
        // A single pass that advances only on subindex count + 1, so with subindexes listed in
        // ascending order, nonzero subs 1 and 2 followed by a zero sub 3 give 0x02.
        for (const DriveObjects::DriveObject &entry : objects) {
            uint32_t v = 0;
            if (entry.index == o.index && entry.subIndex == count + 1 && content.valueOf
                && content.valueOf(entry.index, entry.subIndex, v) && v != 0)
                ++count;
        }
        keyValue(out, "ParameterValue", hexText(count));
    } else if (o.group >= 0 && content.valueOf && content.valueOf(o.index, o.subIndex, value)) {
        keyValue(out, "ParameterValue", valueText(value, o.bits(), o.isSigned()));
    }
    line(out, QString());
}

} // namespace

// Example: with node 5, "$NODEID+0x180" and "0x180+$NODEID" both give 389, and "$NODEID" alone
// gives 5. The match ignores case, 7 is the length of "$NODEID", and text on both sides, or a side
// without '+', fails.
bool parseInteger(const QString &text, int nodeId, int64_t &value)
{
    const QStringRef t = QStringRef(&text).trimmed();
    const int at = t.indexOf(QLatin1String("$NODEID"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return plainInteger(t, value);
    // $NODEID alone, or with one number added before or after it.
    const QStringRef before = t.left(at).trimmed();
    const QStringRef after = t.mid(at + 7).trimmed();
    int64_t offset = 0;
    if (!before.isEmpty() && !after.isEmpty())
        return false;
    if (!before.isEmpty()) {
        if (!before.endsWith(QLatin1Char('+')) || !plainInteger(before.left(before.size() - 1), offset))
            return false;
    } else if (!after.isEmpty()) {
        if (!after.startsWith(QLatin1Char('+')) || !plainInteger(after.mid(1), offset))
            return false;
    }
    value = nodeId + offset;
    return true;
}

// Each structural failure sets fault and returns before usable is set; damaged entries inside a
// usable file only add to the counts.
ReadResult read(const QByteArray &bytes, int defaultNode)
{
    ReadResult result;
    Ini::Document doc;
    Ini::Fault fault;
    if (!Ini::parse(bytes, doc, fault)) {
        result.fault = Problem{fault.line, fault.text};
        return result;
    }
    if (!doc.section(QStringLiteral("DeviceInfo"))) {
        // No single line is at fault, so the file's line count is reported.
        result.fault = Problem{doc.lineCount, DcfFile::tr("没有 [DeviceInfo] 节：不是 DCF 或 EDS 文件")};
        return result;
    }
    bool anyList = false;
    for (const char *list : kObjectLists)
        anyList = anyList || doc.section(QLatin1String(list));
    if (!anyList) {
        result.fault = Problem{doc.lineCount, DcfFile::tr("没有对象列表（[MandatoryObjects]、[OptionalObjects]、[ManufacturerObjects]）")};
        return result;
    }
    result.usable = true;
    Reader reader(doc, defaultNode, result);
    reader.readNode();
    reader.checkLists();
    reader.readObjects();
    return result;
}

QByteArray write(const Content &content)
{
    const QVector<DriveObjects::DriveObject> objects = DriveObjects::all();
    const QLocale c = QLocale::c();
    // The C locale keeps month and AM/PM texts the same whatever the user's language.
    const QString date = c.toString(content.written.date(), QStringLiteral("MM-dd-yyyy"));
    const QString time = c.toString(content.written.time(), QStringLiteral("hh:mmAP"));
    QByteArray out;
    line(out, QStringLiteral("[FileInfo]"));
    keyValue(out, "FileName", content.fileName);
    keyValue(out, "FileVersion", QStringLiteral("1"));
    keyValue(out, "FileRevision", QStringLiteral("0"));
    keyValue(out, "EDSVersion", QStringLiteral("4.0"));
    keyValue(out, "Description", QStringLiteral("Parameters of node %1").arg(content.nodeId));
    keyValue(out, "CreationTime", time);
    keyValue(out, "CreationDate", date);
    keyValue(out, "CreatedBy", QStringLiteral("Axiscope-Corvex"));
    keyValue(out, "ModificationTime", time);
    keyValue(out, "ModificationDate", date);
    keyValue(out, "ModifiedBy", QStringLiteral("Axiscope-Corvex"));
    line(out, QString());

    line(out, QStringLiteral("[DeviceInfo]"));
    keyValue(out, "VendorName", QString());
    keyValue(out, "VendorNumber", QStringLiteral("0x0"));
    keyValue(out, "ProductName", QStringLiteral("CiA 402 stepper drive"));
    keyValue(out, "ProductNumber", QStringLiteral("0x0"));
    keyValue(out, "RevisionNumber", QStringLiteral("0x0"));
    keyValue(out, "OrderCode", QString());
    // The bit rates object 0x2009 offers, as far as CiA 301 names them.
    for (int rate : {10, 20, 50, 125, 250, 500, 800, 1000})
        line(out, QStringLiteral("BaudRate_%1=%2").arg(rate).arg((rate == 10 || rate == 20 || rate == 800) ? 0 : 1));
    keyValue(out, "SimpleBootUpMaster", QStringLiteral("0"));
    keyValue(out, "SimpleBootUpSlave", QStringLiteral("0"));
    keyValue(out, "Granularity", QStringLiteral("8"));
    keyValue(out, "DynamicChannelsSupported", QStringLiteral("0"));
    keyValue(out, "GroupMessaging", QStringLiteral("0"));
    keyValue(out, "NrOfRXPDO", QStringLiteral("4"));
    keyValue(out, "NrOfTXPDO", QStringLiteral("4"));
    keyValue(out, "LSS_Supported", QStringLiteral("0"));
    line(out, QString());

    line(out, QStringLiteral("[DummyUsage]"));
    for (int d = 1; d <= 7; ++d)
        line(out, QStringLiteral("Dummy000%1=0").arg(d));
    line(out, QString());
    line(out, QStringLiteral("[Comments]"));
    keyValue(out, "Lines", QStringLiteral("0"));
    line(out, QString());

    line(out, QStringLiteral("[DeviceComissioning]"));
    keyValue(out, "NodeID", QString::number(content.nodeId));
    keyValue(out, "NodeName", QString());
    // The Baudrate key is omitted when no rate is known (zero or negative).
    if (content.baudrateKbit > 0)
        keyValue(out, "Baudrate", QString::number(content.baudrateKbit));
    keyValue(out, "NetNumber", QStringLiteral("0"));
    keyValue(out, "NetworkName", QString());
    keyValue(out, "CANopenManager", QStringLiteral("0"));
    keyValue(out, "LSS_SerialNumber", QStringLiteral("0"));
    line(out, QString());

    // Object indexes by list: none of the mandatory ones is a parameter of the tool's.
    QVector<uint16_t> lists[3];
    // Indexes 0x2000–0x5FFF go to the manufacturer list and all others to the optional list, so
    // the mandatory list is written with SupportedObjects=0. An index is appended only when it
    // differs from the previous one, which gives one entry per index when DriveObjects lists each
    // index's subindexes together.
    for (const DriveObjects::DriveObject &o : objects) {
        const int list = (o.index >= 0x2000 && o.index < 0x6000) ? 2 : 1;
        if (lists[list].isEmpty() || lists[list].last() != o.index)
            lists[list].append(o.index);
    }
    for (int l = 0; l < 3; ++l) {
        line(out, QLatin1Char('[') + QLatin1String(kObjectLists[l]) + QLatin1Char(']'));
        keyValue(out, "SupportedObjects", QString::number(lists[l].size()));
        // The keys are numbered from 1, matching the "1" to "n" that checkLists looks up.
        for (int k = 0; k < lists[l].size(); ++k)
            line(out, QStringLiteral("%1=%2").arg(k + 1).arg(hex4(lists[l][k])));
        line(out, QString());
        for (uint16_t index : lists[l]) {
            const DriveObjects::DriveRecord *record = nullptr;
            // A plain scan; if several records share an index, the last one is used.
            for (const DriveObjects::DriveRecord &r : DriveObjects::records()) {
                if (r.index == index)
                    record = &r;
            }
            int subs = 0;
            for (const DriveObjects::DriveObject &o : objects)
                subs += o.index == index;
            // Records get a head section whose SubNumber counts the objects with that index, and
            // their entries are named "XXXXsubN". Other objects are written under the bare index,
            // which readObjects reads back as subindex 0.
            if (record) {
                line(out, QLatin1Char('[') + sectionName(index, -1) + QLatin1Char(']'));
                keyValue(out, "ParameterName", record->dcfName);
                keyValue(out, "ObjectType", QStringLiteral("0x%1").arg(record->objectType));
                keyValue(out, "SubNumber", hexText(uint32_t(subs)));
                line(out, QString());
            }
            for (const DriveObjects::DriveObject &o : objects) {
                if (o.index == index)
                    writeObject(out, o, record ? o.subIndex : -1, content, objects);
            }
        }
    }
    return out;
}

} // namespace Dcf
