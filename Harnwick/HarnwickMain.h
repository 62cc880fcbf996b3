#ifndef HARNWICK_HARNWICKMAIN_H
#define HARNWICK_HARNWICKMAIN_H

// The program entry: reads the configuration and options, refuses to start
// without them and hands the process to the driver framework. Ends the
// process through the platform's exit: 0 for help and an orderly end, 1 for
// a refused or failed start.
int harnwickMain(int argc, char* argv[]);

#endif
