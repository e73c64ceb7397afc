#pragma once
// A benchmark's child process that runs the application's code: this program started anew
// (posix_spawn of /proc/self/exe) with arguments that its main() hears before the benchmark
// library's, never a fork. A fork copies only the calling thread, and by the time a benchmark
// wants a child its process has threads (the local service, the platform's queues, an earlier
// benchmark's workers): a lock or condition variable one of them held is copied held, and the
// child waits on it for ever.
//
// The child inherits this process's environment (with the variables given in front), its
// standard output and its standard error; its standard input is /dev/null or a pipe the parent
// writes. It reports on its own channel, descriptor 3, in text lines: "<tag> <numbers...>".
// The channel is closed on exec in the child, so that no process it starts in turn (the web
// engine's helpers) holds it open past the child's end.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace orvbench {

// The child's descriptor of its report channel.
constexpr int kReportChannel = 3;

// A started child: its id (-1 when it could not start), the read end of its report channel,
// and the write end of its standard input when one was asked for (else -1).
struct AnewChild {
    pid_t pid = -1;
    int reports = -1;
    int input = -1;
};

// This process's environment with the variables of `set` ("NAME=value") in place of those of
// the same names, and without those named in `unset`.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& set,
                                                const std::vector<std::string>& unset = {}) {
    std::vector<std::string> env = set;
    auto named = [](const std::string& entry, const std::string& name) {
        return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
    };
    for (char** v = environ; *v; ++v) {
        const std::string entry = *v;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& e : set) replaced = replaced || named(e, name);
        for (const auto& u : unset) replaced = replaced || u == name;
        if (!replaced) env.push_back(entry);
    }
    return env;
}

// Where a started program's standard stream comes from or goes: a descriptor of this process,
// /dev/null, or this process's own.
constexpr int kNullStream = -1;
constexpr int kSameStream = -2;

// Starts `program` with `args` and `env` (its whole environment), its standard input, output
// and error as given, and `report` (when not -1) as its report channel. Nothing else of this
// process's descriptors (the service's sockets, other children's pipes) goes to it. Its id, or
// -1 when it could not start.
inline pid_t spawnProgram(const std::string& program, const std::vector<std::string>& args,
                          std::vector<std::string> env, int input, int output, int error, int report = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int streams[] = {input, output, error};
    for (int fd = 0; fd < 3; ++fd) {
        if (streams[fd] >= 0) posix_spawn_file_actions_adddup2(&actions, streams[fd], fd);
        else if (streams[fd] == kNullStream)
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    }
    if (report >= 0) posix_spawn_file_actions_adddup2(&actions, report, kReportChannel);
    posix_spawn_file_actions_addclosefrom_np(&actions, report >= 0 ? kReportChannel + 1 : STDERR_FILENO + 1);
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Starts this program with `args` and this process's environment, the variables of `env`
// replacing those of the same names; with `withInput`, its standard input is a pipe whose write
// end the answer keeps (else /dev/null).
inline AnewChild startAnew(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                           bool withInput = false) {
    AnewChild child;
    int reports[2] = {-1, -1}, input[2] = {-1, -1};
    if (pipe2(reports, O_CLOEXEC) != 0) return child;
    if (withInput && pipe2(input, O_CLOEXEC) != 0) {
        close(reports[0]);
        close(reports[1]);
        return child;
    }
    child.pid = spawnProgram("/proc/self/exe", args, environmentWith(env), withInput ? input[0] : kNullStream,
                             kSameStream, kSameStream, reports[1]);
    close(reports[1]);
    if (withInput) close(input[0]);
    if (child.pid < 0) {
        close(reports[0]);
        if (withInput) close(input[1]);
        return child;
    }
    child.reports = reports[0];
    child.input = withInput ? input[1] : -1;
    return child;
}

// Reads `fd` up to its next line (without its newline); what came after stays in `pending`.
// False at the end of the stream, or after `timeoutSeconds` (0: no limit) with no line.
inline bool readReportLine(int fd, std::string& pending, std::string& line, int timeoutSeconds = 0) {
    for (;;) {
        const size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        if (timeoutSeconds > 0) {
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, timeoutSeconds * 1000);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
        }
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) pending.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR) return false;
    }
}

// The numbers of a report line "<tag> a b ...", `count` of them; false for another line.
inline bool parseReport(const std::string& line, const std::string& tag, size_t count, std::vector<double>& values) {
    if (line.compare(0, tag.size() + 1, tag + " ") != 0) return false;
    values.clear();
    const char* at = line.c_str() + tag.size();
    for (char* end = nullptr;; at = end) {
        const double v = std::strtod(at, &end);
        if (end == at) break;
        values.push_back(v);
    }
    return values.size() == count;
}

// Runs a child to its end: its report "<tag> ..." of `count` numbers into `values`. False when
// it did not start, did not report or did not exit with 0.
inline bool runAnew(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& tag,
                    size_t count, std::vector<double>& values) {
    AnewChild child = startAnew(args, env);
    if (child.pid < 0) return false;
    bool reported = false;
    std::string pending, line;
    std::vector<double> found;
    while (readReportLine(child.reports, pending, line))
        if (parseReport(line, tag, count, found)) {
            values = found;
            reported = true;
        }
    close(child.reports);
    int status = -1;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return reported && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// First in main: the child's part named by the first argument "--child-<part>", or "" when
// this is the benchmark's own run. A child's report channel is closed on exec from here on.
inline std::string childPart(int argc, char** argv) {
    constexpr const char* kPrefix = "--child-";
    if (argc < 2 || std::strncmp(argv[1], kPrefix, std::strlen(kPrefix)) != 0) return {};
    fcntl(kReportChannel, F_SETFD, FD_CLOEXEC);
    return argv[1] + std::strlen(kPrefix);
}

// The arguments that start a child's part `part`, followed by `args`.
inline std::vector<std::string> childArguments(const std::string& part, std::vector<std::string> args = {}) {
    args.insert(args.begin(), "--child-" + part);
    return args;
}

// In the child: a report line on its channel.
inline bool report(const std::string& tag, const std::vector<double>& values) {
    std::string line = tag;
    char number[64];
    for (double v : values) {
        std::snprintf(number, sizeof number, " %.17g", v);
        line += number;
    }
    line += '\n';
    for (size_t done = 0; done < line.size();) {
        const ssize_t n = write(kReportChannel, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace orvbench
