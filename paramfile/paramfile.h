#pragma once
// Parameter files: every page's settings as one XML document, exported from
// the widgets and imported back into them (the drive is not involved; the
// pages' own write buttons or a one-key configure send the values).

#include "paramfile/paramxml.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

class BasicParamPage;
class ModeControlPage;
class IoPage;
class PdoPage;
class ProgramPage;
class OneKeyPage;

struct ParamFilePage {
    const char *name;
    int entries;
};
constexpr int kParamFilePageCount = 7;
extern const ParamFilePage paramFilePages[kParamFilePageCount];

// What an export or import came to, for callers that show no window.
struct ParamFileResult {
    enum class Outcome { Done, Cancelled, CannotOpen, NotWellFormed, CannotWrite };
    Outcome outcome = Outcome::Done;
    int skipped = 0;  // import: entries left out because they were damaged
    int pagesFound = 0;  // import: page elements read, each at its own position, from the first on
    // DCF import: writable objects the pages do not hold (skipped), and the
    // first fault or skipped entry in words, with its line.
    int notHeld = 0;
    QString problem;
    bool succeeded() const { return outcome == Outcome::Done; }
};

// The drive objects' values a file holds, read without touching the pages.
struct ParamFileValues {
    ParamFileResult result;
    QVector<ParamEntry> entries;  // in file order
};

class ParamFile {
    Q_DECLARE_TR_FUNCTIONS(ParamFile)
public:
    struct Pages {
        BasicParamPage &basic;
        ModeControlPage &modeControl;
        IoPage &io;
        PdoPage &pdo;
        ProgramPage &program;
        OneKeyPage &oneKey;
    };
    explicit ParamFile(const Pages &pages);

    // Entry n (1-based) of page 1..7 from the widgets; (0, 0, 0) where no object stands behind it.
    ParamEntry paramFileEntry(int page, int n) const;

    enum class SetResult { Applied, Ignored, Invalid };
    // Puts one value into the widget that owns the object.  Objects the
    // table does not know are ignored; a value wider than the object's field
    // is refused (Invalid) instead of being cut to another value.
    SetResult setParamByObject(uint16_t index, uint8_t subIndex, uint32_t value);

    // The document an export writes.
    QByteArray exportDocument() const;
    // The same values as a DCF: the drive objects only (the step program and
    // the one-key choices are no drive objects), NodeID from the node source.
    QByteArray exportDcfDocument(const QString &fileName, const QDateTime &written) const;
    // The node the values belong to: the DCF's NodeID, and $NODEID in a file that has none.
    void setNodeSource(std::function<int()> node) { m_node = std::move(node); }
    // .dcf and .eds files are device description files; everything else is XML.
    static bool isDcfName(const QString &fileName);

    // The buttons: a file dialog, then the functions below.
    void exportParamFile();
    bool importParamFile();
    // After the dialog.  Failures show their box ("保存xml错误", "打开xml错误",
    // "XML 文件错误"); an import that skipped damaged entries says how many.
    ParamFileResult exportToFile(const QString &fileName);
    ParamFileResult importFromFile(const QString &fileName);
    // The import without a file (the document's bytes); shows the same boxes.
    ParamFileResult importDocument(const QByteArray &xml);
    // A DCF or EDS: a file that is not a well-formed INI, or no device
    // description, changes nothing ("DCF 文件错误" with the line); entries
    // the pages cannot take are skipped and counted, as in the XML import.
    // `boxes` false leaves the reporting to the caller.
    ParamFileResult importDcfDocument(const QByteArray &dcf, bool boxes = true);
    // The values a file (XML, DCF or EDS, by its name) holds for the drive
    // objects, checked as an import checks them; no box, the pages untouched.
    ParamFileValues readFileValues(const QString &fileName) const;
    ParamFileValues readFileValues(const QByteArray &bytes, bool dcf) const;

private:
    Pages m_pages;
    std::function<int()> m_node = [] { return 1; };
};
