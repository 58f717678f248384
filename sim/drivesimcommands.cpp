/*
 * Parses drive-sim's command line and its stdin commands and applies them to the virtual drives.
 * parseSimOptions turns arguments into SimOptions, handing fault options to applyFaultSetting,
 * which stdin commands reuse so both paths accept the same values; buildDrives then makes one
 * drive per node number carrying those faults. At run time each stdin line goes to runBusCommand,
 * which handles node selection and passes everything else to runSimCommand for the selected drive;
 * the returned string is the text to print, empty for none. The hex and decimal parsers underneath
 * reject signs and out-of-range values rather than wrapping them.
 */
#include "sim/drivesimcommands.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace sim {

// Printed for --help, for the help command and after an option error.
const char *const kDriveSimUsage =
    "usage: drive-sim [options]\n"
    "A virtual CiA 402 stepper drive on a pseudo-terminal. The first line on stdout\n"
    "is the terminal's path. Hexadecimal values take an optional 0x prefix.\n"
    "With --can it joins a CAN bus instead and prints PLUGIN:INTERFACE once connected.\n"
    "\n"
    "options:\n"
    "  --node N[,N...]          node number, 1..127 (default 1); several numbers (or the\n"
    "                           option repeated) put one drive each on the same line\n"
    "  --heartbeat-time MS      each drive's own heartbeat every MS (0x1017); default 0:\n"
    "                           none, as drives come out of the box\n"
    "  --link PATH              symlink PATH to the terminal, removed on exit\n"
    "  --log FILE               one line per request (Q), answer (A) and boot-up or\n"
    "                           emergency (N): ms, dir, hex\n"
    "  --can PLUGIN:INTERFACE   on a CAN bus through Qt's CAN bus plugins, for example\n"
    "                           virtualcan:can0 or virtualcan:tcp://127.0.0.1:35500/can0\n"
    "  --bitrate N              CAN bit rate: 125, 250, 500 or 1000 kbit/s (default 500)\n"
    "  --silent                 never answer\n"
    "  --silent-object IDX[:SUB]  never answer this object (repeatable, hex)\n"
    "  --drop-every N           leave every Nth request unanswered\n"
    "  --abort-object IDX[:SUB]   answer this object with abort 08000000 (repeatable)\n"
    "  --answer-node N          answer from COB-ID 0x580 + N\n"
    "  --chunk N                send answers in pieces of N bytes\n"
    "  --chunk-gap MS           pause between pieces (default 0)\n"
    "  --delay MS               time from request to answer (default 2)\n"
    "  --garbage-before HEX     bytes sent in the same burst before each answer\n"
    "  --garbage-after HEX      bytes sent in the same burst after each answer\n"
    "  --heartbeat MS[:NODE]    another node's heartbeat on the bus every MS (node default 5)\n"
    "  --help                   this text\n"
    "\n"
    "Each drive is a CANopen node: NMT commands (COB-ID 0) start, stop (no SDO then),\n"
    "set pre-operational and reset it; a reset sends its boot-up frame (0x700 + node, 00).\n"
    "The boot-up at start is lost on a pseudo-terminal, where nobody listens yet, and\n"
    "goes out on a CAN bus. A fault code set or cleared sends an emergency (0x80 + node)\n"
    "and enters the error history 0x1003; 0x1008/0x1009/0x100A are served by segmented\n"
    "upload. With several drives the fault options apply to each; split answers\n"
    "(--chunk) of one drive may then have another drive's frame between their pieces.\n"
    "\n"
    "commands on stdin, one per line:\n"
    "  inputs HEX | outputs HEX | fault HEX   set 0x2003 / 0x2004 / 0x603F\n"
    "  get IDX[:SUB]            print an object\n"
    "  set IDX[:SUB] VALUE      write an object (hex) as if from the bus, read-only too\n"
    "  silent on|off            answer nothing / answer again\n"
    "  silent-object IDX[:SUB]  abort-object IDX[:SUB]\n"
    "  drop-every N             answer-node N|off\n"
    "  chunk N GAPMS            delay MS\n"
    "  garbage-before [HEX]     garbage-after [HEX]   (no HEX: none)\n"
    "  heartbeat MS[:NODE]|off  another node's heartbeat on the bus\n"
    "  heartbeat-time MS        this drive's own heartbeat (0x1017), 0 for none\n"
    "  text IDX [TEXT]          print or set the string 1008, 1009 or 100A\n"
    "  node N                   the following commands go to the drive with node N\n"
    "  clear-faults             back to a well-behaved link (the alarm code stays)\n"
    "  power-cycle              restart with the stored parameters, boot-up frame included\n"
    "  status                   one line of drive state\n"
    "  help | quit\n"
    "End of input on stdin does not stop drive-sim; SIGINT/SIGTERM do.\n";

// An optional 0x or 0X prefix is dropped only when digits follow it, so "0x" alone fails. At most
// 8 digits keep the result within 32 bits, e.g. "0x1A2B3C4D" passes and "123456789" fails; the
// sign check is needed because strtoul itself accepts + and -.
bool parseHexNumber(const std::string &text, uint32_t &value)
{
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    if (digits.empty() || digits.size() > 8)
        return false;
    char *end = nullptr;
    const unsigned long v = std::strtoul(digits.c_str(), &end, 16);
    if (*end != '\0' || digits[0] == '-' || digits[0] == '+')
        return false;
    value = uint32_t(v);
    return true;
}

// The first character must be a digit, which rules out the signs and leading spaces strtoul would
// accept; an overflowing number comes back as ULONG_MAX and fails the max check. max is inclusive,
// e.g. 127 for a node number.
static bool parseDecimal(const std::string &text, unsigned long max, unsigned long &value)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    char *end = nullptr;
    value = std::strtoul(text.c_str(), &end, 10);
    return *end == '\0' && value <= max;
}

// Takes IDX or IDX:SUB in hex; without a colon the subindex is 0, and an empty part such as
// "6040:" fails. Both outputs are written only on success.
bool parseObjectAddress(const std::string &text, uint16_t &index, uint8_t &subIndex)
{
    const std::size_t colon = text.find(':');
    uint32_t idx = 0;
    uint32_t sub = 0;
    if (!parseHexNumber(text.substr(0, colon), idx) || idx > 0xFFFF)
        return false;
    if (colon != std::string::npos && (!parseHexNumber(text.substr(colon + 1), sub) || sub > 0xFF))
        return false;
    index = uint16_t(idx);
    subIndex = uint8_t(sub);
    return true;
}

// Takes an even number of hex digits, two per byte, e.g. "0xAA55" gives AA 55. An empty string or
// a bare 0x yields no bytes and succeeds, which clears the list; on failure bytes keeps its old
// content.
bool parseHexBytes(const std::string &text, std::vector<uint8_t> &bytes)
{
    std::string digits = text;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    if (digits.size() % 2 != 0)
        return false;
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        uint32_t b = 0;
        if (!parseHexNumber(digits.substr(i, 2), b))
            return false;
        out.push_back(uint8_t(b));
    }
    bytes = out;
    return true;
}

// Handles one fault option by name, shared by the command line and stdin commands. Returns false
// with error set; an unknown name gets "unknown NAME", which runSimCommand recognises by that
// prefix.
static bool applyFaultSetting(FaultConfig &f, const std::string &name, const std::string &arg,
                              std::string &error)
{
    unsigned long n = 0;
    uint16_t index = 0;
    uint8_t sub = 0;
    bool ok = true;
    if (name == "silent-object" || name == "abort-object") {
        ok = parseObjectAddress(arg, index, sub);
        if (ok)
            (name == "silent-object" ? f.silentObjects : f.abortObjects)
                .insert(uint32_t(index) << 8 | sub);
    } else if (name == "drop-every") {
        ok = parseDecimal(arg, 1000000, n);
        f.dropEveryNth = unsigned(n);
    } else if (name == "answer-node") {
        if (arg == "off") {
            // -1 turns the override off.
            f.answerFromNode = -1;
        } else {
            ok = parseDecimal(arg, 127, n);
            f.answerFromNode = int(n);
        }
    } else if (name == "chunk") {
        ok = parseDecimal(arg, 1000, n);
        f.chunkSize = unsigned(n);
    } else if (name == "chunk-gap") {
        ok = parseDecimal(arg, 60000, n);
        f.chunkGapMs = unsigned(n);
    } else if (name == "delay") {
        ok = parseDecimal(arg, 60000, n);
        f.delayMs = unsigned(n);
    } else if (name == "garbage-before") {
        ok = parseHexBytes(arg, f.garbageBefore);
    } else if (name == "garbage-after") {
        ok = parseHexBytes(arg, f.garbageAfter);
    } else if (name == "heartbeat") {
        if (arg == "off") {
            f.heartbeatMs = 0;
        } else {
            // MS[:NODE] with both above zero; without a node the current heartbeatNode stays, e.g.
            // "100:7" means every 100 ms from node 7 and a later "200" keeps node 7. Nothing
            // changes unless both parts parse.
            const std::size_t colon = arg.find(':');
            unsigned long node = f.heartbeatNode;
            ok = parseDecimal(arg.substr(0, colon), 60000, n) && n > 0
                 && (colon == std::string::npos || (parseDecimal(arg.substr(colon + 1), 127, node) && node > 0));
            if (ok) {
                f.heartbeatMs = unsigned(n);
                f.heartbeatNode = uint8_t(node);
            }
        }
    } else {
        error = "unknown " + name;
        return false;
    }
    if (!ok)
        error = "bad value '" + arg + "' for " + name;
    return ok;
}

// Accepts --name value and --name=value; every option except help and silent needs a value. A
// later option overrides an earlier one, except node, whose lists add up.
bool parseSimOptions(int argc, char **argv, SimOptions &options, std::string &error)
{
    bool nodesGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string arg;
        bool hasArg = false;
        if (name.rfind("--", 0) != 0) {
            error = "unexpected argument " + name;
            return false;
        }
        name = name.substr(2);
        const std::size_t eq = name.find('=');
        if (eq != std::string::npos) {
            arg = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasArg = true;
        }
        // These two are flags and take no value.
        if (name == "help" || name == "silent") {
            (name == "help" ? options.help : options.faults.silent) = true;
            continue;
        }
        static const char *const withValue[] = {
            "node",        "link",  "log",       "silent-object", "drop-every",     "abort-object",
            "answer-node", "chunk", "chunk-gap", "delay",         "garbage-before", "garbage-after",
            "heartbeat",   "can",   "bitrate",   "heartbeat-time"};
        bool known = false;
        for (const char *option : withValue)
            known = known || name == option;
        if (!known) {
            error = "unknown option --" + name;
            return false;
        }
        if (!hasArg) {
            if (i + 1 >= argc) {
                error = "--" + name + " needs a value";
                return false;
            }
            arg = argv[++i];
        }
        if (name == "node") {
            // The first --node replaces the default list and later ones append, so "--node 2,3
            // --node 4" gives 2, 3, 4; a number given twice anywhere is rejected. An empty element
            // as in "2,,3" fails as a bad number.
            if (!nodesGiven)
                options.nodes.clear();
            nodesGiven = true;
            std::size_t start = 0;
            for (;;) {
                const std::size_t comma = arg.find(',', start);
                const std::string one = arg.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                unsigned long n = 0;
                if (!parseDecimal(one, 127, n) || n == 0) {
                    error = "bad node number " + one;
                    return false;
                }
                for (uint8_t known : options.nodes) {
                    if (known == n) {
                        error = "node " + one + " given twice";
                        return false;
                    }
                }
                options.nodes.push_back(uint8_t(n));
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        } else if (name == "heartbeat-time") {
            unsigned long n = 0;
            if (!parseDecimal(arg, 65535, n)) {
                error = "bad value '" + arg + "' for heartbeat-time";
                return false;
            }
            options.heartbeatTimeMs = unsigned(n);
        } else if (name == "link") {
            options.linkPath = arg;
        } else if (name == "log") {
            options.logPath = arg;
        } else if (name == "can") {
            options.canTarget = arg;
        } else if (name == "bitrate") {
            options.canBitRate = arg;
        } else if (!applyFaultSetting(options.faults, name, arg, error)) {
            return false;
        }
    }
    // Combinations are checked after all arguments, so their order does not matter.
    if (!options.canBitRate.empty() && options.canTarget.empty()) {
        error = "--bitrate is for a CAN bus: give --can as well";
        return false;
    }
    if (!options.linkPath.empty() && !options.canTarget.empty()) {
        error = "--link names a pseudo-terminal: it has no meaning with --can";
        return false;
    }
    return true;
}

// Writes one line per trace event, time in ms, direction letter and hex bytes, flushed each time
// so the log is complete up to a kill. With requests false the Q lines are dropped, which the
// callers use to log requests from the first drive only.
void traceTo(VirtualDrive &drive, std::FILE *log, bool requests)
{
    drive.onTrace = [log, requests](char direction, const uint8_t *data, std::size_t count, uint32_t atMs) {
        if (direction == 'Q' && !requests)
            return;
        std::fprintf(log, "%u %c", unsigned(atMs), direction);
        for (std::size_t i = 0; i < count; ++i)
            std::fprintf(log, " %02X", unsigned(data[i]));
        std::fputc('\n', log);
        std::fflush(log);
    };
}

// Zero-padded uppercase hex at least digits characters wide; a wider value is not cut.
static std::string hex(uint32_t value, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, unsigned(value));
    return buf;
}

// Any state other than the three named is shown as boot-up.
static std::string nmtName(uint8_t state)
{
    switch (state) {
    case NmtStopped: return "stopped";
    case NmtOperational: return "operational";
    case NmtPreOperational: return "pre-operational";
    default: return "boot-up";
    }
}

// Each drive gets its own copy of the fault settings, and only the first keeps the other node's
// heartbeat. With a heartbeat time, 0x1017 and 0x2010 are written at build time, before the
// drives' first power cycle.
void buildDrives(const SimOptions &options, std::deque<VirtualDrive> &drives)
{
    drives.clear();
    for (uint8_t node : options.nodes) {
        // emplace_back on a deque leaves earlier drives in place, so the reference taken next
        // stays valid.
        drives.emplace_back(node);
        VirtualDrive &drive = drives.back();
        drive.faults() = options.faults;
        if (drives.size() > 1)
            drive.faults().heartbeatMs = 0;   // the other node's heartbeat is on the bus once
        if (options.heartbeatTimeMs) {
            // Configured and stored, as on a drive set up for this bus: a reset keeps it.
            drive.setValue(0x1017, 0, options.heartbeatTimeMs);
            drive.setValue(0x2010, 0, 2);
        }
    }
}

// node N is handled here because it changes which drive the following commands go to; selected
// persists between calls. An unknown node leaves the selection as it was and lists the nodes there
// are.
std::string runBusCommand(std::deque<VirtualDrive> &drives, std::size_t &selected, const std::string &line,
                          bool &quit)
{
    std::istringstream in(line);
    std::string cmd;
    std::string a;
    in >> cmd >> a;
    if (cmd == "node") {
        unsigned long n = 0;
        for (std::size_t i = 0; i < drives.size(); ++i) {
            if (parseDecimal(a, 127, n) && drives[i].node() == n) {
                selected = i;
                return {};
            }
        }
        std::string known;
        for (const VirtualDrive &drive : drives)
            known += " " + std::to_string(drive.node());
        return "error: no drive with node " + a + " (drives:" + known + ")\n";
    }
    // Falls back to the first drive if the stored selection is out of range.
    if (selected >= drives.size())
        selected = 0;
    return runSimCommand(drives[selected], line, quit);
}

// Returns the text to print, empty when a command succeeds silently; errors come back as a line
// starting with "error:" rather than as a failure flag. A blank line does nothing.
std::string runSimCommand(VirtualDrive &drive, const std::string &line, bool &quit)
{
    std::istringstream in(line);
    std::string cmd;
    std::string a;
    std::string b;
    in >> cmd >> a >> b;
    if (cmd.empty())
        return {};
    uint32_t value = 0;
    uint16_t index = 0;
    uint8_t sub = 0;
    FaultConfig &f = drive.faults();
    std::string error;

    if (cmd == "quit") {
        quit = true;
        return {};
    }
    if (cmd == "help")
        return kDriveSimUsage;
    if (cmd == "status") {
        return "node " + std::to_string(drive.node()) + " statusword " +
               hex(drive.statusword(), 4) + " mode " + std::to_string(drive.value(0x6061, 0)) +
               " position " + std::to_string(drive.position()) + " velocity " +
               std::to_string(drive.velocity()) + " inputs " + hex(drive.value(0x2003, 0), 4) +
               " outputs " + hex(drive.value(0x2004, 0), 4) + " fault " +
               hex(drive.value(0x603F, 0), 4) + " requests " +
               std::to_string(drive.requests().size()) + " nmt " + nmtName(drive.nmtState()) + "\n";
    }
    if (cmd == "text") {
        // Setting a string to itself tells whether the object is one.
        if (!parseHexNumber(a, value) || value > 0xFFFF || !drive.setText(uint16_t(value), drive.text(uint16_t(value))))
            return "error: text 1008|1009|100A [TEXT]\n";
        // The text is cut from the raw line after IDX rather than read from the stream, so it
        // keeps its inner spaces, e.g. "text 1008 my drive" sets "my drive"; with nothing after
        // IDX the current text is only printed.
        const std::size_t at = line.find(a) + a.size();
        const std::size_t textStart = line.find_first_not_of(' ', at);
        if (textStart != std::string::npos)
            drive.setText(uint16_t(value), line.substr(textStart));
        return hex(value, 4) + " = \"" + drive.text(uint16_t(value)) + "\"\n";
    }
    // Writes only 0x1017, without the 0x2010 write that --heartbeat-time adds in buildDrives.
    if (cmd == "heartbeat-time") {
        unsigned long ms = 0;
        if (!parseDecimal(a, 65535, ms))
            return "error: heartbeat-time MS\n";
        drive.setValue(0x1017, 0, uint32_t(ms));
        return {};
    }
    if (cmd == "inputs" || cmd == "outputs" || cmd == "fault") {
        if (!parseHexNumber(a, value) || value > 0xFFFF)
            return "error: " + cmd + " needs a 16-bit hex value\n";
        if (cmd == "inputs")
            drive.setInputs(uint16_t(value));
        else if (cmd == "outputs")
            drive.setOutputs(uint16_t(value));
        else
            drive.setFaultCode(uint16_t(value));
        return {};
    }
    // The object must exist for either; set takes the value in hex and, per the usage, reaches
    // read-only objects too. Both print the value back in hex and as signed 32-bit, e.g. FFFFFFFF
    // shows as (-1).
    if (cmd == "get" || cmd == "set") {
        if (!parseObjectAddress(a, index, sub) || !drive.hasObject(index, sub))
            return "error: no object " + a + "\n";
        if (cmd == "set") {
            if (!parseHexNumber(b, value))
                return "error: set needs a hex value\n";
            drive.setValue(index, sub, value);
        }
        const uint32_t v = drive.value(index, sub);
        return hex(index, 4) + ":" + hex(sub, 2) + " = 0x" + hex(v, 8) + " (" +
               std::to_string(int32_t(v)) + ")\n";
    }
    if (cmd == "silent") {
        if (a != "on" && a != "off")
            return "error: silent on|off\n";
        f.silent = a == "on";
        return {};
    }
    // Resets every fault option to the FaultConfig defaults; drive values such as the fault code
    // in 0x603F are not touched.
    if (cmd == "clear-faults") {
        f = FaultConfig();
        return {};
    }
    if (cmd == "power-cycle") {
        drive.powerCycle();
        return {};
    }
    // Takes chunk N [GAPMS], so the gap is optional here; if the gap fails, the new chunk size is
    // already set.
    if (cmd == "chunk") {
        if (!applyFaultSetting(f, "chunk", a, error) ||
            (!b.empty() && !applyFaultSetting(f, "chunk-gap", b, error)))
            return "error: " + error + "\n";
        return {};
    }
    // Without HEX the list is cleared here; with HEX it goes through applyFaultSetting below.
    if ((cmd == "garbage-before" || cmd == "garbage-after") && a.empty()) {
        (cmd == "garbage-before" ? f.garbageBefore : f.garbageAfter).clear();
        return {};
    }
    // Everything else is tried as a fault option; its "unknown" error turns into "unknown command"
    // so the message names the command.
    if (!applyFaultSetting(f, cmd, a, error))
        return "error: " + (error.rfind("unknown", 0) == 0 ? "unknown command " + cmd : error) +
               "\n";
    return {};
}

} // namespace sim
