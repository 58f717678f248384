#include "app/nodisplay.h"

#include "app/headlessbus.h"
#include "app/headlesscommissioning.h"
#include "app/tracecommand.h"

#include <cstring>

bool needsNoDisplay(int argc, char **argv)
{
    if (HeadlessCommissioning::requested(argc, argv) || HeadlessBus::requested(argc, argv)
        || TraceCommand::requested(argc, argv))
        return true;
    // Only the option alone: anywhere else "-v" could be another option's value,
    // and a window must never open offscreen, unseen.
    if (argc != 2)
        return false;
    for (const char *option : {"--help", "--help-all", "-h", "-?", "--version", "-v"}) {
        if (std::strcmp(argv[1], option) == 0)
            return true;
    }
    return false;
}
