#include "native/native_runtime/frame/run.h"

int main(int argc, char** argv) {
    return native_runtime::main(argc, argv);
}
