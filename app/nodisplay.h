#pragma once

// Command lines that need no display: commissioning, the bus commands (--scan,
// --nmt) and the trace without a window, and the tool asked only for its help
// or its version. For these main() picks the offscreen platform before the
// application exists, so that they also work over ssh, in a container or in a
// package check, where no display is.
bool needsNoDisplay(int argc, char **argv);
