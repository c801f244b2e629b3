// libtvk-bench-peak: loaded into a measured program with LD_PRELOAD by the start-up
// benchmarks (bench/spawn.h). When the program exits, it writes "<pid> <peak resident memory
// in kB>\n" (VmHWM of /proc/self/status) to the descriptor that TVK_PEAK_FD names. The
// kernel's own account of a child (wait4) cannot serve: it counts the memory of the
// process that started the child, the benchmark itself, as the child's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

__attribute__((destructor)) static void reportPeakMemory()
{
    const char *fdText = std::getenv("TVK_PEAK_FD");
    if (!fdText)
        return;
    const int fd = std::atoi(fdText);
    if (fd < 3)
        return;
    const int status = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (status < 0)
        return;
    char text[8192];
    const ssize_t n = read(status, text, sizeof text - 1);
    close(status);
    if (n <= 0)
        return;
    text[n] = 0;
    const char *hwm = std::strstr(text, "VmHWM:");
    if (!hwm)
        return;
    char line[64];
    const int len = std::snprintf(line, sizeof line, "%d %ld\n", int(getpid()), std::atol(hwm + 6));
    if (len > 0 && write(fd, line, size_t(len)) < 0)
        return;
}
