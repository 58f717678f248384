#pragma once
// The INI text of device description files (EDS, DCF): sections of
// key=value lines, comments after ';'.  Names of sections and keys are
// compared without regard to case.  Every section and entry keeps its line
// number, so that whoever reads the values can say where a fault stands.
// UTF-8, or Latin-1 where the bytes are not UTF-8; CRLF, LF or CR line ends.

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QVector>

namespace Ini {

struct Entry {
    QString key;
    QString value;  // trimmed
    int line = 0;
};

struct Section {
    QString name;
    int line = 0;
    QVector<Entry> entries;
    const Entry *entry(const QString &key) const;
};

struct Document {
    QVector<Section> sections;  // in file order
    int lineCount = 0;
    const Section *section(const QString &name) const;

    QHash<QString, int> byName;  // lower-case name -> position in `sections`
};

struct Fault {
    int line = 0;
    QString text;  // in the window's language
};

// False, and the first fault, for a text that is not a well-formed INI file:
// a control character, an entry before the first section, a section line
// without its bracket or name, a line that is neither section nor key=value,
// an empty key, or a section or key given twice.
bool parse(const QByteArray &bytes, Document &document, Fault &fault);

// The text of the bytes: UTF-8 when they are valid UTF-8 (a byte-order mark
// is dropped), Latin-1 otherwise.
QString decode(const QByteArray &bytes);

} // namespace Ini
