#pragma once
// One channel of the scope: an object of the drive (index, subindex), how
// wide it is and whether it is signed.  The channel turns what an answer
// carried into the value plotted and exported.

#include <QString>
#include <QVector>
#include <cstdint>

struct ScopeChannel {
    uint16_t index = 0;
    uint8_t subIndex = 0;
    uint8_t width = 32;  // 8, 16 or 32 bits
    bool isSigned = true;

    bool operator==(const ScopeChannel &o) const
    {
        return index == o.index && subIndex == o.subIndex && width == o.width && isSigned == o.isSigned;
    }

    // The answer's value (zero-extended from the answer's own width), cut to
    // the channel's width and read with its signedness.
    double valueOf(uint32_t raw) const;
    // "0x6064:00"
    QString key() const;
    // What the export's header calls the column: the key and the object's
    // English name from the list, or the key and the type ("u16") for others.
    QString columnName() const;
    // Bits, not a quantity (statusword, inputs, terminals): drawn as steps.
    bool isBits() const;

    // "6064" (subindex 0, 32-bit signed), "6064:0", or "INDEX:SUB:WIDTH[s|u]"
    // such as "6077:0:16s" or "2003:00:16u"; hexadecimal index and subindex, an
    // optional 0x.  False with a reason for anything else.
    static bool parse(const QString &text, ScopeChannel &channel, QString &error);
    // A comma-separated list of the above (at least one).
    static bool parseList(const QString &text, QVector<ScopeChannel> &channels, QString &error);
};

// The objects the channel lists offer, in their order.
struct ScopeObject {
    ScopeChannel channel;
    bool bits;
    const char *name;     // Chinese source text (context "ScopePage")
    const char *english;  // the export's column name
};
constexpr int kScopeObjectCount = 9;
extern const ScopeObject kScopeObjects[kScopeObjectCount];
// The listed object with this index and subindex, or nullptr.
const ScopeObject *findScopeObject(uint16_t index, uint8_t subIndex);
