// dravix-test-runner: a runner built the way a team builds its own, the engine's entry plus
// fixtures of its own, so that the folder-run tests can use fixtures that must never ship in
// zedozov (one aborts the process, one sleeps).
#include "dravix/CommandLine.h"

int main(int argc, char** argv) {
    return DRAVIX::ZedozovMain(argc, argv);
}
