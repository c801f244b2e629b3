#pragma once
// The start-up benchmarks' one tool: run a program as a child process and measure it from
// outside. Wall time from just before the spawn to the child's end, processor time (user
// and system) from the kernel's accounting of the child (wait4), peak resident memory from
// a small library preloaded into the child (bench/peak_memory.cpp), and, for a program that
// carries the start probe (app/start_probe.h), the wall and processor time at which its main
// window was first painted. Optionally under callgrind, for an instruction count that does
// not depend on what else the machine is doing.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace benchspawn {

struct Run {
    bool ok = false;
    double wallMs = 0;      // spawn to end
    double cpuMs = 0;       // user + system, whole life
    long peakKb = -1;       // peak resident memory (with a peak library)
    double shownWallMs = -1; // spawn to the probe's report
    double shownCpuMs = -1;  // the child's own processor time at the probe's report
    long long instructions = -1; // callgrind's count, whole life
};

inline double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

struct Options {
    std::vector<std::string> env;   // NAME=value, added to (and overriding) ours
    bool probe = false;             // pass TVK_START_PROBE_FD and wait for its line
    bool callgrind = false;         // run under valgrind --tool=callgrind
    std::string peakLibrary;        // bench/peak_memory.cpp built, preloaded when given
    int timeoutMs = 120000;         // for the probe's line
};

// Runs argv[0] (a path) with the arguments; its standard output is discarded, its standard
// error kept in a temporary file and printed when the run fails.
inline Run run(const std::vector<std::string> &args, const Options &o)
{
    Run r;
    std::vector<std::string> full;
    if (o.callgrind) {
        full = {"/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"};
    }
    full.insert(full.end(), args.begin(), args.end());

    int pipeFds[2] = {-1, -1};
    int probeRead = -1, probeWrite = -1;
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::string name = kv.substr(0, kv.find('='));
        bool replaced = name == "TVK_START_PROBE_FD" || name == "TVK_PEAK_FD"
                        || (name == "LD_PRELOAD" && !o.peakLibrary.empty() && !o.callgrind);
        for (const std::string &x : o.env)
            replaced = replaced || x.substr(0, x.find('=')) == name;
        if (!replaced)
            env.push_back(kv);
    }
    env.insert(env.end(), o.env.begin(), o.env.end());
    if (o.probe) {
        if (pipe(pipeFds) != 0)
            return r;
        // Above the standard descriptors and whatever the child opens first.
        probeRead = fcntl(pipeFds[0], F_DUPFD_CLOEXEC, 50);
        probeWrite = fcntl(pipeFds[1], F_DUPFD, 50); // inherited
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        env.push_back("TVK_START_PROBE_FD=" + std::to_string(probeWrite));
    }
    int peakRead = -1, peakWrite = -1;
    if (!o.peakLibrary.empty() && !o.callgrind && pipe(pipeFds) == 0) {
        peakRead = fcntl(pipeFds[0], F_DUPFD_CLOEXEC, 50);
        peakWrite = fcntl(pipeFds[1], F_DUPFD, 50); // inherited
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        env.push_back("TVK_PEAK_FD=" + std::to_string(peakWrite));
        env.push_back("LD_PRELOAD=" + o.peakLibrary);
    }
    char errPath[] = "/tmp/tvk-bench-stderr-XXXXXX";
    const int errFd = mkstemp(errPath);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (errFd >= 0)
        posix_spawn_file_actions_adddup2(&fa, errFd, 2);
    std::vector<char *> argv, envp;
    for (std::string &s : full)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string &s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    const double t0 = nowMs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (probeWrite >= 0)
        ::close(probeWrite);
    if (peakWrite >= 0)
        ::close(peakWrite);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
        if (probeRead >= 0)
            ::close(probeRead);
        if (peakRead >= 0)
            ::close(peakRead);
        if (errFd >= 0) {
            ::close(errFd);
            ::unlink(errPath);
        }
        return r;
    }
    bool shown = !o.probe;
    if (o.probe) {
        char line[64] = {};
        size_t have = 0;
        const double deadline = t0 + o.timeoutMs;
        while (have < sizeof line - 1) {
            pollfd p{probeRead, POLLIN, 0};
            const int left = int(std::max(0.0, deadline - nowMs()));
            if (poll(&p, 1, left) <= 0)
                break;
            const ssize_t n = ::read(probeRead, line + have, sizeof line - 1 - have);
            if (n <= 0)
                break;
            have += size_t(n);
            if (std::memchr(line, '\n', have)) {
                r.shownWallMs = nowMs() - t0;
                r.shownCpuMs = double(std::atoll(line)) / 1e6;
                shown = true;
                break;
            }
        }
        ::close(probeRead);
        if (!shown)
            kill(pid, SIGKILL);
    }
    int status = 0;
    rusage ru{};
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    r.wallMs = nowMs() - t0;
    r.cpuMs = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3
              + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
    if (peakRead >= 0) {
        // One line per process that ran the library's exit code; the child's carries its id.
        std::string lines;
        char buf[512];
        ssize_t n;
        while ((n = ::read(peakRead, buf, sizeof buf)) > 0)
            lines.append(buf, size_t(n));
        ::close(peakRead);
        const std::string mark = std::to_string(pid) + " ";
        for (size_t at = 0; at < lines.size();) {
            const size_t end = std::min(lines.find('\n', at), lines.size());
            if (lines.compare(at, mark.size(), mark) == 0)
                r.peakKb = std::atol(lines.c_str() + at + mark.size());
            at = end + 1;
        }
    }
    r.ok = shown && WIFEXITED(status) && WEXITSTATUS(status) == 0;

    std::string err;
    if (errFd >= 0) {
        lseek(errFd, 0, SEEK_SET);
        char buf[4096];
        ssize_t n;
        while ((n = ::read(errFd, buf, sizeof buf)) > 0)
            err.append(buf, size_t(n));
        ::close(errFd);
        ::unlink(errPath);
    }
    if (o.callgrind) {
        // The child's own count: a process it forks (a helper that fails to start, say)
        // reports one too, under its own process id.
        const std::string mark = "==" + std::to_string(pid) + "== Collected : ";
        const size_t at = err.find(mark);
        if (at != std::string::npos)
            r.instructions = std::atoll(err.c_str() + at + mark.size());
    }
    if (!r.ok)
        std::fprintf(stderr, "%s failed (status %d):\n%s\n", args[0].c_str(), status, err.c_str());
    return r;
}

} // namespace benchspawn
