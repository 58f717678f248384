/*
 * Maps each page's widgets to drive objects (index, subindex). paramFileEntry builds the entry for
 * one page position, and setParamByObject routes a value back to the widget that owns it after a
 * width check. Exports walk every position of the seven pages, either into XML or into a key map
 * that the DCF writer looks up. Imports parse XML or DCF/EDS bytes and feed each entry through
 * setParamByObject, counting the values it refuses. readFileValues parses and checks the same way
 * but only returns the entries, leaving the pages untouched.
 */
#include "paramfile/paramfile.h"

#include "widgets/messageboxes.h"
#include "base/savefile.h"
#include "pages/basicparampage.h"
#include "pages/iopage.h"
#include "pages/modecontrolpage.h"
#include "pages/pdopage.h"
#include "pages/programpage.h"
#include "paramfile/dcffile.h"
#include "paramfile/driveobjects.h"
#include "paramfile/onekeypage.h"

#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

// The entry counts fix the positions. Page 4 has 44 = 32 mappings + 12 TPDO parameters, and page 5
// has 202 = 1 + 5 + 4 + 16×12. Page 1 uses 11 of its 19 positions, and page 6 uses none of its 8.
const ParamFilePage paramFilePages[kParamFilePageCount] = {
    {"page1_base_param", 19}, {"page2_run_test", 16}, {"page3_io", 16},     {"page4_PDO", 44},
    {"page5_PR", 202},        {"page6_UART", 8},      {"page7_one_key", 6},
};

namespace {

// Page 2's objects in file order; entries 7 to 11 are the group-2 keys.
const uint16_t kGroup1Objects[6] = {0x200E, 0x6083, 0x6081, 0x60FF, 0x6084, 0x607A};
// TPDO communication subindices, cycled through by position on page 4.
const uint8_t kTpdoSubs[3] = {2, 3, 5};

// Width in bits of each StepRecord field 1..12.
const uint8_t kStepFieldBits[13] = {0, 8, 8, 16, 16, 32, 32, 32, 32, 16, 16, 16, 16};

// For example, fits(255, 8) holds and fits(256, 8) fails. With 32 or more bits any value is
// accepted, which also keeps the shift below the type's width.
bool fits(uint32_t value, int bits) { return bits >= 32 || value < (uint32_t(1) << bits); }

// Object 0x2009's items, in kbit/s.
const int kBitRates[6] = {50, 100, 125, 250, 500, 1000};

// The page names in table order, which the XML reader is given.
QStringList pageNames()
{
    QStringList names;
    for (const ParamFilePage &p : paramFilePages)
        names << QLatin1String(p.name);
    return names;
}

} // namespace

ParamFile::ParamFile(const Pages &pages)
    : m_pages(pages)
{
}

ParamEntry ParamFile::paramFileEntry(int page, int n) const
{
    ParamEntry e;
    // An out-of-range page or position gives the all-zero entry, the same as a position with no
    // object behind it.
    if (page < 1 || page > kParamFilePageCount || n < 1 || n > paramFilePages[page - 1].entries)
        return e;
    switch (page) {
    case 1:
        if (n == 1) {
            e.index = 0x2000;  // row 1.1 only shows the drive's node number
        } else if (n <= 9) {
            e.index = uint16_t(0x2003 + n);
            e.value = m_pages.basic.basicParamValue(1, n);
        } else if (n <= 11) {
            // Positions 10 and 11 give 0x2040 and 0x2041, which are basic group 2, items 1 and 2.
            e.index = uint16_t(0x2040 + n - 10);
            e.value = m_pages.basic.basicParamValue(2, n - 9);
        }
        break;
    case 2:
        if (n <= 6) {
            e.index = kGroup1Objects[n - 1];
            e.value = uint32_t(m_pages.modeControl.paramGroup1Value(e.index));
        } else if (n <= 11) {
            e.index = uint16_t(0x5201 + n - 7);
            e.value = uint32_t(m_pages.modeControl.paramGroup2Value(e.index));
        } else {
            static const ParamEntry homing[5] = {{0x6098, 0, 0}, {0x6099, 1, 0}, {0x6099, 2, 0}, {0x609A, 0, 0}, {0x607C, 0, 0}};
            // Positions 12..16 take the homing objects in table order, with homing values 1..5.
            e = homing[n - 12];
            e.value = uint32_t(m_pages.modeControl.homingParamValue(n - 11));
        }
        break;
    case 3:
        e.index = IoPage::kTerminalObject;
        e.subIndex = uint8_t(n);
        e.value = m_pages.io.ioTerminalValue(uint8_t(n));
        break;
    case 4:
        if (n <= 32) {
            const bool receive = n <= 16;
            // Positions 1..16 are receive mappings and 17..32 are transmit mappings, four
            // subindices per object. For example, n = 22 gives k = 5, object 0x1A01, subindex 2.
            const int k = receive ? n - 1 : n - 17;
            e.index = uint16_t((receive ? 0x1600 : 0x1A00) + k / 4);
            e.subIndex = uint8_t(k % 4 + 1);
            e.value = m_pages.pdo.pdoMapping(receive ? PdoPage::PdoKind::Receive : PdoPage::PdoKind::Transmit, k / 4,
                                             e.subIndex);
        } else {
            // For example, n = 40 gives k = 7, object 0x1802, subindex 3.
            const int k = n - 33;
            e.index = uint16_t(0x1800 + k / 3);
            e.subIndex = kTpdoSubs[k % 3];
            e.value = m_pages.pdo.tpdoParameter(k / 3, e.subIndex);
        }
        break;
    case 5:
        if (n == 1) {
            e.index = 0x5501;
        } else if (n <= 6) {
            e.index = 0x5502;
            e.subIndex = uint8_t(n - 1);
        } else if (n <= 10) {
            e.index = 0x5503;
            e.subIndex = uint8_t(n - 6);
        } else {
            // Twelve positions make one step object. For example, n = 35 gives 0x5506 subindex 1,
            // and n = 202 gives 0x5513 subindex 12.
            e.index = uint16_t(0x5504 + (n - 11) / 12);
            e.subIndex = uint8_t((n - 11) % 12 + 1);
        }
        e.value = m_pages.program.programValue(e.index, e.subIndex);
        break;
    case 7:
        if (n == 1) {
            e.index = 0x6060;
            e.value = m_pages.oneKey.oneKeyModeValue();
        } else {
            e.index = 0x5701;
            // Positions 2..6 are groups 1..5 under subindices 1..5.
            e.subIndex = uint8_t(n - 1);
            e.value = m_pages.oneKey.oneKeyGroupValue(n - 1);
        }
        break;
    default:  // page 6 has no parameters
        break;
    }
    return e;
}

ParamFile::SetResult ParamFile::setParamByObject(uint16_t index, uint8_t subIndex, uint32_t value)
{
    // Each branch checks the value against the object's width first: a
    // value cut down would show, and be sent to the drive, as another one.
    auto apply = [value](int bits, auto &&set) {
        if (!fits(value, bits))
            return SetResult::Invalid;
        set();
        return SetResult::Applied;
    };
    // Each object range states its width here. Indices outside every range, and subindices a range
    // does not list, fall through to Ignored.
    ModeControlPage &mode = m_pages.modeControl;
    if (index >= 0x2005 && index <= 0x200C)
        return apply(16, [&] { m_pages.basic.setBasicParamValue(1, index - 0x2003, uint16_t(value)); });
    if (index == 0x2040 || index == 0x2041)
        return apply(16, [&] { m_pages.basic.setBasicParamValue(2, index - 0x203F, uint16_t(value)); });
    if (index == 0x200E)
        return apply(16, [&] { mode.setParamGroup1Value(index, value); });
    if (index == 0x6081 || index == 0x6083 || index == 0x6084 || index == 0x607A || index == 0x60FF)
        return apply(32, [&] { mode.setParamGroup1Value(index, value); });
    if (index >= 0x5201 && index <= 0x5205)
        return apply(32, [&] { mode.setParamGroup2Value(index, value); });
    if (index == 0x6098)
        return apply(8, [&] { mode.setHomingParamValue(1, value); });
    // Subindices 1 and 2 become homing values 2 and 3.
    if (index == 0x6099 && (subIndex == 1 || subIndex == 2))
        return apply(32, [&] { mode.setHomingParamValue(subIndex + 1, value); });
    if (index == 0x609A)
        return apply(32, [&] { mode.setHomingParamValue(4, value); });
    if (index == 0x607C)
        return apply(32, [&] { mode.setHomingParamValue(5, value); });
    if (index == IoPage::kTerminalObject && subIndex >= 1 && subIndex <= 16)
        return apply(16, [&] { m_pages.io.setIoTerminalValue(subIndex, uint16_t(value)); });
    // Any subindex is passed on to the PDO page.
    if (index >= 0x1600 && index <= 0x1603)
        return apply(32, [&] { m_pages.pdo.setPdoMapping(PdoPage::PdoKind::Receive, index - 0x1600, subIndex, value); });
    if (index >= 0x1A00 && index <= 0x1A03)
        return apply(32, [&] { m_pages.pdo.setPdoMapping(PdoPage::PdoKind::Transmit, index - 0x1A00, subIndex, value); });
    if (index >= 0x1800 && index <= 0x1803 && (subIndex == 2 || subIndex == 3 || subIndex == 5))
        return apply(subIndex == 2 ? 8 : 16, [&] { m_pages.pdo.setTpdoParameter(index - 0x1800, subIndex, value); });
    if (index >= 0x5501 && index <= 0x5503)
        return apply(8, [&] { m_pages.program.setProgramValue(index, subIndex, value); });
    if (index >= 0x5504 && index <= 0x5513 && subIndex >= 1 && subIndex <= 12)
        return apply(kStepFieldBits[subIndex], [&] { m_pages.program.setProgramValue(index, subIndex, value); });
    if (index == 0x6060)
        return apply(8, [&] { m_pages.oneKey.setOneKeyModeValue(uint8_t(value)); });
    if (index == 0x5701 && subIndex >= 1 && subIndex <= 5)
        return apply(8, [&] { m_pages.oneKey.setOneKeyGroupValue(subIndex, value != 0); });
    // The imports do not count Ignored as skipped.
    return SetResult::Ignored;
}

QByteArray ParamFile::exportDocument() const
{
    QVector<ParamXml::Page> pages;
    for (int p = 1; p <= kParamFilePageCount; ++p) {
        ParamXml::Page page{QLatin1String(paramFilePages[p - 1].name), {}};
        // Positions without an object are written too, as zero entries, so each page keeps its
        // full count.
        for (int n = 1; n <= paramFilePages[p - 1].entries; ++n)
            page.entries.append(paramFileEntry(p, n));
        pages.append(page);
    }
    return ParamXml::write(pages);
}

QByteArray ParamFile::exportDcfDocument(const QString &fileName, const QDateTime &written) const
{
    Dcf::Content content;
    // Unless setNodeSource replaced it, m_node gives 1.
    content.nodeId = m_node();
    content.fileName = QFileInfo(fileName).fileName();
    content.written = written;
    const uint32_t rate = m_pages.basic.basicParamValue(1, 6);  // 0x2009
    // An item outside 0..5 gives 0 kbit/s.
    content.baudrateKbit = rate < 6 ? kBitRates[rate] : 0;
    // Every value through the XML file's own entries, so both files carry the same.
    QHash<uint32_t, uint32_t> values;
    for (int p = 1; p <= kParamFilePageCount; ++p) {
        for (int n = 1; n <= paramFilePages[p - 1].entries; ++n) {
            const ParamEntry e = paramFileEntry(p, n);
            // Index 0 and the node-number row are left out. The key packs index and subindex; for
            // example, 0x1A01 subindex 2 becomes 0x1A0102.
            if (e.index != 0 && e.index != 0x2000)
                values.insert((uint32_t(e.index) << 8) | e.subIndex, e.value);
        }
    }
    // The lambda holds a reference to the local map, so it must not be called after this function
    // returns. It returns false for any object not in the map.
    content.valueOf = [&values](uint16_t index, uint8_t subIndex, uint32_t &value) {
        const auto it = values.constFind((uint32_t(index) << 8) | subIndex);
        if (it == values.constEnd())
            return false;
        value = it.value();
        return true;
    };
    return Dcf::write(content);
}

bool ParamFile::isDcfName(const QString &fileName)
{
    // Case is ignored, so "A.EDS" counts as a DCF name.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("dcf") || suffix == QLatin1String("eds");
}

// ---- export and import ------------------------------------------------------------

void ParamFile::exportParamFile()
{
    const QString xmlFilter = QObject::tr("xml File(*.xml)");
    const QString dcfFilter = QObject::tr("DCF File(*.dcf)");
    QString chosen;
    QString fileName = QFileDialog::getSaveFileName(nullptr, QObject::tr("Save As"), QStringLiteral("./"),
                                                    xmlFilter + QStringLiteral(";;") + dcfFilter, &chosen);
    // An empty name means the dialog was cancelled, and nothing is written.
    if (fileName.isEmpty())
        return;
    // A typed name's own extension decides; a name without one takes the filter's.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += chosen == dcfFilter ? QStringLiteral(".dcf") : QStringLiteral(".xml");
    exportToFile(fileName);
}

bool ParamFile::importParamFile()
{
    const QString filters = QObject::tr("xml File(*.xml)") + QStringLiteral(";;") + QObject::tr("DCF File(*.dcf)")
        + QStringLiteral(";;") + QObject::tr("EDS File(*.eds)");
    const QString fileName = QFileDialog::getOpenFileName(nullptr, QObject::tr("Read As"), QStringLiteral("./"), filters);
    if (fileName.isEmpty())
        return false;
    // Returns false on cancel, open failure or parse failure. An import that skipped entries still
    // counts as success.
    return importFromFile(fileName).succeeded();
}

ParamFileResult ParamFile::exportToFile(const QString &fileName)
{
    qDebug() << "WriteXml: 1"
             << "\r\n";
    qDebug() << "WriteXml: 2"
             << "\r\n";
    const QByteArray document =
        isDcfName(fileName) ? exportDcfDocument(fileName, QDateTime::currentDateTime()) : exportDocument();
    qDebug() << "WriteXml: 4"
             << "\r\n";
    ParamFileResult result;
    // Written beside the old file and renamed over it only when complete.
    if (!saveFileAtomically(fileName, document)) {
        result.outcome = ParamFileResult::Outcome::CannotWrite;
        MessageBoxes::warning(QStringLiteral("Error"), QStringLiteral("保存xml错误"));
        return result;
    }
    qDebug() << "WriteXml: 5"
             << "\r\n";
    return result;
}

ParamFileResult ParamFile::importFromFile(const QString &fileName)
{
    QFile file(fileName);
    // The file is opened in text mode here, unlike readFileValues.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        MessageBoxes::warning(QStringLiteral("Error"), QStringLiteral("打开xml错误"));
        ParamFileResult result;
        result.outcome = ParamFileResult::Outcome::CannotOpen;
        return result;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    return isDcfName(fileName) ? importDcfDocument(bytes) : importDocument(bytes);
}

ParamFileResult ParamFile::importDocument(const QByteArray &xml)
{
    ParamFileResult result;
    const ParamXml::ReadResult read = ParamXml::read(xml, pageNames());
    // A document that is not well-formed changes no widget.
    if (!read.wellFormed) {
        qDebug() << "xml parse error:" << read.error;
        MessageBoxes::information(QStringLiteral("错误提示"), QStringLiteral("XML 文件错误"));
        result.outcome = ParamFileResult::Outcome::NotWellFormed;
        return result;
    }
    // The reader's invalid count comes first, then each refused value is added. Ignored objects
    // are not counted.
    result.skipped = read.invalid;
    result.pagesFound = read.pagesFound;
    for (const ParamEntry &e : read.entries) {
        if (setParamByObject(e.index, e.subIndex, e.value) == SetResult::Invalid)
            ++result.skipped;
    }
    if (result.skipped > 0)
        MessageBoxes::information(QStringLiteral("错误提示"), tr("%1 项参数无效，已跳过").arg(result.skipped));
    return result;
}

ParamFileResult ParamFile::importDcfDocument(const QByteArray &dcf, bool boxes)
{
    ParamFileResult result;
    // m_node stands in for $NODEID in a file that has no NodeID of its own.
    const Dcf::ReadResult read = Dcf::read(dcf, m_node());
    if (!read.usable) {
        result.outcome = ParamFileResult::Outcome::NotWellFormed;
        result.problem = tr("第 %1 行：%2").arg(QString::number(read.fault.line), read.fault.text);
        if (boxes)
            MessageBoxes::information(QStringLiteral("错误提示"), tr("DCF 文件错误，%1").arg(result.problem));
        return result;
    }
    // The reader's damaged entries count first, and its first damaged entry is the starting
    // problem.
    result.skipped = read.damaged;
    Dcf::Problem first = read.firstDamaged;
    for (const Dcf::Value &v : read.values) {
        // The reader has checked the value against the object's type; a page
        // refuses it only where its field is narrower.
        if (setParamByObject(v.index, v.subIndex, v.value) != SetResult::Invalid)
            continue;
        // skipped is incremented on every refusal. A refusal replaces the kept problem only if it
        // is the first skip overall or lies on an earlier line. The object appears as four
        // lowercase hex digits and a decimal subindex; for example, 0x1A00 subindex 10 shows as
        // "1a00:10".
        if (result.skipped++ == 0 || v.line < first.line)
            first = Dcf::Problem{v.line, tr("数值 %1 超出 %2 的范围").arg(QString::number(v.value),
                                                 QStringLiteral("%1:%2").arg(v.index, 4, 16, QLatin1Char('0')).arg(v.subIndex))};
    }
    result.notHeld = read.notHeld;
    // A DCF has no page elements, so all pages are reported as found.
    result.pagesFound = kParamFilePageCount;
    if (result.skipped > 0)
        result.problem = tr("第 %1 行：%2").arg(QString::number(first.line), first.text);
    // No box is shown when boxes is false or when nothing was skipped and nothing was missing from
    // the pages.
    if (!boxes || (result.skipped == 0 && result.notHeld == 0))
        return result;
    QStringList lines;
    if (result.skipped > 0)
        lines << tr("%1 项参数无效，已跳过（第一项：%2）").arg(QString::number(result.skipped), result.problem);
    if (result.notHeld > 0)
        lines << tr("%1 个对象不在页面中，已跳过").arg(result.notHeld);
    // The error title is used only when something was skipped; otherwise the box uses the import
    // title.
    MessageBoxes::information(result.skipped > 0 ? QStringLiteral("错误提示") : tr("导入参数"), lines.join(QLatin1Char('\n')));
    return result;
}

ParamFileValues ParamFile::readFileValues(const QString &fileName) const
{
    QFile file(fileName);
    // Opened without text mode, and the system's error string becomes the problem text.
    if (!file.open(QIODevice::ReadOnly)) {
        ParamFileValues values;
        values.result.outcome = ParamFileResult::Outcome::CannotOpen;
        values.result.problem = file.errorString();
        return values;
    }
    return readFileValues(file.readAll(), isDcfName(fileName));
}

ParamFileValues ParamFile::readFileValues(const QByteArray &bytes, bool dcf) const
{
    ParamFileValues values;
    ParamFileResult &result = values.result;
    if (dcf) {
        const Dcf::ReadResult read = Dcf::read(bytes, m_node());
        if (!read.usable) {
            result.outcome = ParamFileResult::Outcome::NotWellFormed;
            result.problem = tr("第 %1 行：%2").arg(QString::number(read.fault.line), read.fault.text);
            return values;
        }
        // The DCF branch keeps every value the reader returns, without asking the pages or
        // DriveObjects.
        for (const Dcf::Value &v : read.values)
            values.entries.append(ParamEntry{v.index, v.subIndex, v.value});
        result.skipped = read.damaged;
        result.notHeld = read.notHeld;
        result.pagesFound = kParamFilePageCount;
        if (read.damaged > 0)
            result.problem = tr("第 %1 行：%2").arg(QString::number(read.firstDamaged.line), read.firstDamaged.text);
        return values;
    }
    const ParamXml::ReadResult read = ParamXml::read(bytes, pageNames());
    if (!read.wellFormed) {
        result.outcome = ParamFileResult::Outcome::NotWellFormed;
        result.problem = read.error;
        return values;
    }
    result.skipped = read.invalid;
    result.pagesFound = read.pagesFound;
    for (const ParamEntry &e : read.entries) {
        const DriveObjects::DriveObject *object = DriveObjects::find(e.index, e.subIndex);
        // Objects DriveObjects does not know, or whose group is below 0, are dropped without being
        // counted.
        if (!object || object->group < 0)
            continue;
        // As the import: a value wider than the object's field is damaged, not cut.
        if (object->bits() < 32 && e.value >> object->bits()) {
            ++result.skipped;
            continue;
        }
        values.entries.append(e);
    }
    return values;
}
