/*
 * Holds the table of objects that the channel lists offer, and turns a channel to and from text.
 * parse and parseList read typed channels, key and columnName name a channel, and valueOf
 * sign-extends a raw answer to the channel's width. findScopeObject is the one lookup into the
 * table, and it matches on index and subindex only. So columnName compares the whole channel
 * before it uses a listed English name, while isBits does not.
 */
#include "pages/scopechannel.h"

#include <QCoreApplication>
#include <QStringList>

// Each entry is a channel (index, subindex, width, signedness), then the bits flag that the plot
// turns into steps, then the two names. Entry i becomes combo item i + 1.
const ScopeObject kScopeObjects[kScopeObjectCount] = {
    {{0x6064, 0, 32, true}, false, QT_TRANSLATE_NOOP("ScopePage", "实际位置"), "position actual"},
    {{0x606C, 0, 32, true}, false, QT_TRANSLATE_NOOP("ScopePage", "实际速度"), "velocity actual"},
    {{0x6041, 0, 16, false}, true, QT_TRANSLATE_NOOP("ScopePage", "状态字"), "statusword"},
    {{0x60FD, 0, 32, false}, true, QT_TRANSLATE_NOOP("ScopePage", "数字输入"), "digital inputs"},
    {{0x6062, 0, 32, true}, false, QT_TRANSLATE_NOOP("ScopePage", "位置指令"), "position demand"},
    {{0x60F4, 0, 32, true}, false, QT_TRANSLATE_NOOP("ScopePage", "跟随误差"), "following error"},
    {{0x6077, 0, 16, true}, false, QT_TRANSLATE_NOOP("ScopePage", "实际转矩"), "torque actual"},
    {{0x2003, 0, 16, false}, true, QT_TRANSLATE_NOOP("ScopePage", "输入端子"), "input terminals"},
    {{0x2004, 0, 16, false}, true, QT_TRANSLATE_NOOP("ScopePage", "输出端子"), "output terminals"},
};

const ScopeObject *findScopeObject(uint16_t index, uint8_t subIndex)
{
    // A linear search where the first match wins; width and sign are not compared.
    for (const ScopeObject &o : kScopeObjects) {
        if (o.channel.index == index && o.channel.subIndex == subIndex)
            return &o;
    }
    return nullptr;
}

double ScopeChannel::valueOf(uint32_t raw) const
{
    // Keeps the low `width` bits. Width 32 takes its own branch because shifting a 32-bit one by
    // 32 is undefined.
    const uint32_t mask = width >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << width) - 1;
    const uint32_t v = raw & mask;
    if (!isSigned || width >= 32)
        return isSigned ? double(int32_t(v)) : double(v);
    // Sign extension by xor and subtract. For width 16, raw 0xFFFF gives 0x7FFF - 0x8000 = -1, and
    // raw 0x7FFF gives 0xFFFF - 0x8000 = 32767.
    const uint32_t sign = uint32_t(1) << (width - 1);
    return double(int32_t(v ^ sign) - int32_t(sign));
}

QString ScopeChannel::key() const
{
    return QStringLiteral("0x") + QString::number(index, 16).rightJustified(4, QLatin1Char('0')).toUpper()
        + QLatin1Char(':') + QString::number(subIndex, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

QString ScopeChannel::columnName() const
{
    const ScopeObject *o = findScopeObject(index, subIndex);
    // A typed channel with a listed index but another width or sign is named by its type, not by
    // the listed name.
    if (o && o->channel == *this)
        return key() + QLatin1Char(' ') + QLatin1String(o->english);
    return key() + QLatin1Char(' ') + QLatin1Char(isSigned ? 's' : 'u') + QString::number(width);
}

bool ScopeChannel::isBits() const
{
    const ScopeObject *o = findScopeObject(index, subIndex);
    return o && o->bits;
}

namespace {
// An optional 0x in either case is stripped first, so "0x" alone leaves an empty text and is
// refused, as is anything above `limit`.
bool hexNumber(QString text, uint32_t limit, uint32_t &value)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    bool ok = false;
    value = text.toUInt(&ok, 16);
    return ok && !text.isEmpty() && value <= limit;
}
} // namespace

bool ScopeChannel::parse(const QString &text, ScopeChannel &channel, QString &error)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    ScopeChannel c;
    uint32_t index = 0;
    uint32_t sub = 0;
    // One part is the index, two add the subindex, three add the type, and more fail. Missing
    // fields keep c's defaults: subindex 0, 32 bits, signed.
    if (parts.size() > 3 || !hexNumber(parts[0], 0xFFFF, index)
        || (parts.size() >= 2 && !hexNumber(parts[1], 0xFF, sub))) {
        error = QStringLiteral("'%1': expected INDEX or INDEX:SUB:WIDTH[s|u] (hexadecimal index and subindex)")
                    .arg(text.trimmed());
        return false;
    }
    c.index = uint16_t(index);
    c.subIndex = uint8_t(sub);
    if (parts.size() == 3) {
        QString type = parts[2].trimmed().toLower();
        // Only a trailing u makes the channel unsigned, so "16" and "16s" give the same channel.
        c.isSigned = !type.endsWith(QLatin1Char('u'));
        if (type.endsWith(QLatin1Char('u')) || type.endsWith(QLatin1Char('s')))
            type.chop(1);
        if (type != QLatin1String("8") && type != QLatin1String("16") && type != QLatin1String("32")) {
            error = QStringLiteral("'%1': the width is 8, 16 or 32, followed by s (signed, the default) or u")
                        .arg(text.trimmed());
            return false;
        }
        c.width = uint8_t(type.toUInt());
    }
    // `channel` is written only on success.
    channel = c;
    return true;
}

bool ScopeChannel::parseList(const QString &text, QVector<ScopeChannel> &channels, QString &error)
{
    QVector<ScopeChannel> out;
    // An empty text or a trailing comma yields an empty part, which parse refuses. The first bad
    // part returns its error and leaves `channels` untouched.
    for (const QString &part : text.split(QLatin1Char(','))) {
        ScopeChannel c;
        if (!parse(part, c, error))
            return false;
        out << c;
    }
    channels = out;
    return true;
}
