// One fuzz target (TVK_FUZZ_TARGET, a function of fuzz/targets.h) as a libFuzzer program.
#include "fuzz/targets.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Timers and objects of the simulator need an application; libFuzzer's own arguments
    // are kept away from it.
    static int argc = 1;
    static char name[] = "tvk-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (const char *failed = fuzz::TVK_FUZZ_TARGET(data, size)) {
        std::fprintf(stderr, "tvk fuzz: %s\n", failed);
        std::abort();
    }
    return 0;
}
