// drive-sim: the virtual drive on a pseudo-terminal (or, with --can, on a CAN
// bus), clocked by the wall clock.

#include "sim/drivesimcommands.h"
#include "sim/virtualdrive.h"
#ifdef DRIVE_SIM_WITH_CAN
#include "sim/drivesim_can.h"
#endif

#include <cerrno>
#include <deque>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Set from the signal handler and read by the main loop or, with --can, by the CAN run's timer;
// sig_atomic_t is the type a handler may write.
volatile std::sig_atomic_t g_stopRequested = 0;

// Only sets the flag: the loop notices it within one poll timeout.
void onStopSignal(int)
{
    g_stopRequested = 1;
}

// Wraps every 2^32 ms, about 49.7 days; now() in main subtracts in unsigned arithmetic, so elapsed
// time stays right across one wrap, e.g. start 0xFFFFFFF0 and current 0x10 give 0x20 ms.
uint32_t monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

// cfmakeraw turns off echo, line editing and character translation, so protocol bytes pass through
// unchanged in both directions.
bool makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Both descriptors stay open for the whole run and are closed at the end of main.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string slavePath;
};

// The slave stays open in this process as well: the line keeps its raw settings
// and the master never sees a hang-up while the tool closes and reopens the port.
bool openPty(Pty &pty)
{
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
    pty.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0)
        return false;
    const char *name = ptsname(pty.master);
    if (!name)
        return false;
    pty.slavePath = name;
    pty.slave = open(name, O_RDWR | O_NOCTTY);
    if (pty.slave < 0 || !makeRaw(pty.slave) || !makeRaw(pty.master))
        return false;
    // A non-blocking master keeps a write from stalling the poll loop when nobody drains the slave
    // side; writeAll then gives up instead of waiting.
    const int flags = fcntl(pty.master, F_GETFL);
    return fcntl(pty.master, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Loops because write may take only part of the bytes; a signal interruption retries, and any
// other failure or zero-byte write drops the rest.
void writeAll(int fd, const uint8_t *data, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = write(fd, data, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Nobody is reading the port and its buffer is full: the bytes are lost,
            // as on a real line with no listener.
            return;
        }
        data += n;
        count -= std::size_t(n);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Exit status is 2 for bad options or a missing CAN build, 1 when the terminal, link or log
    // cannot be set up, and 0 once the loop ends.
    sim::SimOptions options;
    std::string error;
    if (!sim::parseSimOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "drive-sim: %s\n\n%s", error.c_str(), sim::kDriveSimUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(sim::kDriveSimUsage, stdout);
        return 0;
    }

    // SIGINT, SIGTERM and SIGHUP only raise the stop flag, so the loop ends normally and removes
    // the link. SIGPIPE is ignored so writing to a closed stdout fails with an error instead of
    // ending the process.
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // The CAN path returns before any pseudo-terminal or link is made.
    if (!options.canTarget.empty()) {
#ifdef DRIVE_SIM_WITH_CAN
        return sim::runOnCanBus(options, g_stopRequested, argc, argv);
#else
        std::fprintf(stderr, "drive-sim: built without Qt's CAN bus: --can is not available\n");
        return 2;
#endif
    }

    Pty pty;
    if (!openPty(pty)) {
        std::fprintf(stderr, "drive-sim: cannot set up a pseudo-terminal: %s\n",
                     std::strerror(errno));
        return 1;
    }
    if (!options.linkPath.empty()) {
        struct stat st {};
        // Only a symbolic link is removed; a regular file at that path makes symlink fail and the
        // run stop.
        if (lstat(options.linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            unlink(options.linkPath.c_str());   // left over from a run that was killed
        if (symlink(pty.slavePath.c_str(), options.linkPath.c_str()) != 0) {
            std::fprintf(stderr, "drive-sim: cannot create link %s: %s\n",
                         options.linkPath.c_str(), std::strerror(errno));
            return 1;
        }
    }
    std::FILE *log = nullptr;
    if (!options.logPath.empty() && !(log = std::fopen(options.logPath.c_str(), "w"))) {
        std::fprintf(stderr, "drive-sim: cannot write %s: %s\n", options.logPath.c_str(),
                     std::strerror(errno));
        // The link was already made, so it is removed before giving up.
        if (!options.linkPath.empty())
            unlink(options.linkPath.c_str());
        return 1;
    }

    const uint32_t startMs = monotonicMs();
    // Times given to the drives count from this start, beginning near 0.
    auto now = [startMs] { return monotonicMs() - startMs; };

    std::deque<sim::VirtualDrive> drives;
    sim::buildDrives(options, drives);
    // Every drive writes to the same master, so all their answers share one line.
    for (sim::VirtualDrive &drive : drives) {
        drive.onTransmit = [&pty](const uint8_t *data, std::size_t count) {
            writeAll(pty.master, data, count);
        };
        if (log)
            sim::traceTo(drive, log, &drive == &drives.front());
        // Switched on: each drive announces itself ...
        drive.powerCycle();
        drive.advance(now());
    }
    // ... to nobody, as the tool can only open the line once its path is printed.
    tcflush(pty.slave, TCIFLUSH);
    std::size_t selected = 0;

    // The first stdout line is the slave path, for whatever starts drive-sim to open.
    std::printf("%s\n", pty.slavePath.c_str());
    std::fflush(stdout);

    bool stdinOpen = true;
    bool quit = false;
    std::string pendingInput;
    uint8_t buffer[4096];
    while (!g_stopRequested && !quit) {
        // poll ignores a negative descriptor, so stdin drops out once closed; the 1 ms timeout
        // keeps the drives' clocks advancing when no input arrives.
        pollfd fds[2] = {{pty.master, POLLIN, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        if (poll(fds, 2, 1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            // The bytes of one read go to every drive with one timestamp.
            const ssize_t n = read(pty.master, buffer, sizeof buffer);
            if (n > 0) {
                const uint32_t at = now();
                for (sim::VirtualDrive &drive : drives)
                    drive.receive(buffer, std::size_t(n), at);
            }
        }
        // POLLHUP and POLLERR are read too, so end of input shows up as a zero or failed read
        // instead of a busy loop.
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0 && !(n < 0 && errno == EINTR)) {
                stdinOpen = false;   // keep running: drive-sim may live in the background
            } else if (n > 0) {
                pendingInput.append(reinterpret_cast<const char *>(buffer), std::size_t(n));
                std::size_t eol;
                // Only complete lines run; a partial line waits for the rest, and quit leaves
                // later lines unrun.
                while (!quit && (eol = pendingInput.find('\n')) != std::string::npos) {
                    const std::string out =
                        sim::runBusCommand(drives, selected, pendingInput.substr(0, eol), quit);
                    pendingInput.erase(0, eol + 1);
                    if (!out.empty()) {
                        std::fputs(out.c_str(), stdout);
                        std::fflush(stdout);
                    }
                }
            }
        }
        // Drives advance after every pass, whether or not anything arrived, so heartbeats and
        // delayed answers go out on time.
        const uint32_t at = now();
        for (sim::VirtualDrive &drive : drives)
            drive.advance(at);
    }

    // Cleanup also runs when poll fails, so every way out of the loop removes the link.
    if (!options.linkPath.empty())
        unlink(options.linkPath.c_str());
    if (log)
        std::fclose(log);
    close(pty.slave);
    close(pty.master);
    return 0;
}
