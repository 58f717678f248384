/*
 * Parses the INI text of device description files into a Document in one pass over the decoded
 * text, line by line. Sections are appended in file order and indexed by lower-case name in
 * byName; each section's entries keep their key, trimmed value and line number. The first
 * malformed line stops the parse: the fault gets that line's number and a translated text, and the
 * document is emptied, so a caller sees either the whole document or none of it.
 */
#include "paramfile/inifile.h"

#include <QTextCodec>

// The faults' texts, in the translation context the window's language file has for them.
class IniFile {
    // Gives IniFile::tr, which translates the fault texts below in the "IniFile" context.
    Q_DECLARE_TR_FUNCTIONS(IniFile)
};

namespace Ini {

namespace {

// Where the first control character other than a tab stands, -1 if none.
int controlCharacter(const QStringRef &line)
{
    // Flags C0 control characters other than tab, and DEL; CR and LF never get here because the
    // line split removes them.
    for (int i = 0; i < line.size(); ++i) {
        const ushort c = line.at(i).unicode();
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return i;
    }
    return -1;
}

} // namespace

const Entry *Section::entry(const QString &key) const
{
    for (const Entry &e : entries) {
        // Linear and case-insensitive; parse rejects a repeated key within a section, so at most
        // one entry matches.
        if (e.key.compare(key, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

const Section *Document::section(const QString &name) const
{
    // byName holds lower-case names, so the asked name is lowered to match.
    const auto it = byName.constFind(name.toLower());
    return it == byName.constEnd() ? nullptr : &sections[it.value()];
}

QString decode(const QByteArray &bytes)
{
    QByteArray body = bytes;
    // The byte-order mark is dropped before decoding so it cannot become part of the first line.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(body.constData(), body.size(), &state);
    // Any invalid or unfinished UTF-8 sequence sends the whole text to Latin-1, which maps each
    // byte to one character and cannot fail.
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return QString::fromLatin1(body);
}

bool parse(const QByteArray &bytes, Document &document, Fault &fault)
{
    // Emptied first, and failAt empties it again, so a failure never leaves sections from the
    // lines before the fault.
    document = Document();
    const QString text = decode(bytes);
    Section *current = nullptr;
    // Reset at each section, so the same key in two sections is allowed.
    QHash<QString, int> keyLines;  // of the current section: lower-case key -> line
    int lineNumber = 0;
    auto failAt = [&](const QString &why) {
        fault.line = lineNumber;
        fault.text = why;
        document = Document();
        return false;
    };
    const int n = text.size();
    int pos = 0;
    while (pos < n) {
        int end = pos;
        while (end < n && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        ++lineNumber;
        const QStringRef raw = text.midRef(pos, end - pos);
        // CRLF, LF or a lone CR ends the line.
        pos = (end + 1 < n && text.at(end) == QLatin1Char('\r') && text.at(end + 1) == QLatin1Char('\n')) ? end + 2
                                                                                                       : end + 1;
        // Checked before trimming, so a control character at either end of the line counts too.
        const int control = controlCharacter(raw);
        if (control >= 0)
            return failAt(IniFile::tr("不是文本：控制字符 0x%1").arg(raw.at(control).unicode(), 2, 16, QLatin1Char('0')));
        const QStringRef line = raw.trimmed();
        // Only whole-line comments are skipped; a ';' after key=value stays part of the value.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // The first ']' closes the name: "[a]b]" leaves "b]" after it and is a fault, while
            // "[a] ; note" is accepted.
            const int close = line.indexOf(QLatin1Char(']'));
            if (close < 0)
                return failAt(IniFile::tr("节名缺少“]”"));
            const QStringRef rest = line.mid(close + 1).trimmed();
            if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(';')))
                return failAt(IniFile::tr("“]”之后还有内容"));
            const QString name = line.mid(1, close - 1).trimmed().toString();
            if (name.isEmpty())
                return failAt(IniFile::tr("节名为空"));
            const QString lower = name.toLower();
            const auto seen = document.byName.constFind(lower);
            if (seen != document.byName.constEnd())
                return failAt(IniFile::tr("重复的节 [%1]（第 %2 行已有）").arg(name, QString::number(document.sections[seen.value()].line)));
            // The position taken before the append is the new section's position.
            document.byName.insert(lower, document.sections.size());
            document.sections.append(Section{name, lineNumber, {}});
            // A pointer into `sections` stays valid only until the next append, which happens only
            // at the next section line, where it is set again.
            current = &document.sections.last();
            keyLines.clear();
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // Checked before `current`, so a line without '=' before any section reports that fault,
        // not the entry-before-section one.
        if (equals < 0)
            return failAt(IniFile::tr("既不是节也不是“键=值”"));
        if (!current)
            return failAt(IniFile::tr("第一个节之前的条目"));
        // Split at the first '=': "a=b=c" gives key "a" and value "b=c".
        const QString key = line.left(equals).trimmed().toString();
        if (key.isEmpty())
            return failAt(IniFile::tr("键为空"));
        const QString lowerKey = key.toLower();
        const auto seenKey = keyLines.constFind(lowerKey);
        if (seenKey != keyLines.constEnd())
            return failAt(IniFile::tr("[%1] 中重复的键 %2（第 %3 行已有）").arg(current->name, key, QString::number(seenKey.value())));
        keyLines.insert(lowerKey, lineNumber);
        current->entries.append(Entry{key, line.mid(equals + 1).trimmed().toString(), lineNumber});
    }
    // Counts every line, blank and comment lines included; a final line end adds no line, so
    // "a=1\n" counts 1.
    document.lineCount = lineNumber;
    return true;
}

} // namespace Ini
