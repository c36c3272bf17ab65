/*
 * Forwards to maintenance::main, whose return value becomes the process exit code.
 */
#include "maintenance/entry.h"

int main(int argc, char** argv) {
    return maintenance::main(argc, argv);
}
