#pragma once
// Command line and stdin commands of drive-sim.

#include "sim/virtualdrive.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace sim {

struct SimOptions {
    std::vector<uint8_t> nodes{1};   // one drive per node number, all on the same line
    unsigned heartbeatTimeMs = 0;    // 0x1017 of every drive: 0, no heartbeat, as out of the box
    std::string linkPath;
    std::string logPath;
    std::string canTarget;    // PLUGIN:INTERFACE: on a CAN bus instead of a pseudo-terminal
    std::string canBitRate;   // as given; checked where the CAN bus is opened
    FaultConfig faults;
    bool help = false;
};

extern const char *const kDriveSimUsage;

// false with a message in error when the arguments make no sense.
bool parseSimOptions(int argc, char **argv, SimOptions &options, std::string &error);

// Runs one stdin line against the drive; returns the text to print (may be empty).
// quit is set by "quit".
std::string runSimCommand(VirtualDrive &drive, const std::string &line, bool &quit);
// The same for several drives on one line: "node N" picks the drive the
// commands after it go to (the first one to begin with).
std::string runBusCommand(std::deque<VirtualDrive> &drives, std::size_t &selected, const std::string &line,
                          bool &quit);
// The drives of the options on one line: their node numbers, the fault options
// (another node's heartbeat from the first drive only) and the heartbeat time.
void buildDrives(const SimOptions &options, std::deque<VirtualDrive> &drives);

// The drive's requests and answers, one line each, to `log` ("ms Q|A|N hex").
// With several drives on one line only one of them lists the requests.
void traceTo(VirtualDrive &drive, std::FILE *log, bool requests = true);

bool parseHexNumber(const std::string &text, uint32_t &value);
bool parseObjectAddress(const std::string &text, uint16_t &index, uint8_t &subIndex);
bool parseHexBytes(const std::string &text, std::vector<uint8_t> &bytes);

} // namespace sim
