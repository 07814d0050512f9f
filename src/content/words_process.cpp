/*
 * Starts a child program with its three standard streams redirected to pipes, feeds it the input,
 * collects its output and error text, and turns its wait status into an exit code. The parent
 * drains both output pipes while it is still writing input, and it collects the child's status
 * after both output pipes are done. A separate PATH search tells whether a program can be started
 * at all without starting it.
 */
#include "content/words_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

extern char** environ;

namespace wordsky {
namespace {

// An end holds -1 while it is not open, and the closing helpers skip negative values, so closing
// twice is harmless. O_CLOEXEC keeps a child started at the same moment by another thread from
// inheriting these ends; a stray copy of a write end would delay end of file for its reader.
struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    void closeBoth() {
        if (read >= 0) close(read);
        if (write >= 0) close(write);
        read = write = -1;
    }
};

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& arguments, const std::string& input) {
    ProcessResult result;
    if (arguments.empty()) return result;
    Pipe in, out, err;
    if (!in.open() || !out.open() || !err.open()) {
        in.closeBoth();
        out.closeBoth();
        err.closeBoth();
        result.errors = "cannot create pipes";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates on descriptors 0, 1 and 2 do not carry close-on-exec, so they survive into
    // the program while the original pipe ends vanish.
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    std::vector<char*> argv;
    // The pointers borrow the caller's strings, which outlive the spawn call; the list must end in
    // a null pointer.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its copies of the child's ends. If it kept out.write or err.write,
    // the reads below would not reach end of file and the loop would hang.
    closeFd(in.read);
    closeFd(out.write);
    closeFd(err.write);
    if (spawned != 0) {
        closeFd(in.write);
        closeFd(out.read);
        closeFd(err.read);
        result.errors = "cannot start " + arguments[0];
        return result;
    }

    // Feed and drain at the same time, so that neither side blocks on a full pipe.
    fcntl(in.write, F_SETFL, O_NONBLOCK);
    std::size_t written = 0;
    // With no input, closing at once lets the child see end of input instead of waiting for it.
    if (input.empty()) closeFd(in.write);
    char buffer[65536];
    while (out.read >= 0 || err.read >= 0) {
        pollfd fds[3];
        int count = 0;
        auto add = [&](int fd, short events) {
            if (fd >= 0) fds[count++] = {fd, events, 0};
        };
        add(out.read, POLLIN);
        add(err.read, POLLIN);
        add(in.write, POLLOUT);
        if (poll(fds, static_cast<nfds_t>(count), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == in.write) {
                const ssize_t n = write(in.write, input.data() + written, input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                // A full pipe (EAGAIN) is tried again in a later round; after another error the
                // rest of the input is given up and the pipe closed.
                if (n < 0 && errno != EAGAIN) written = input.size();  // the child stopped reading
                if (written >= input.size()) closeFd(in.write);
                continue;
            }
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            std::string& sink = fds[i].fd == out.read ? result.output : result.errors;
            if (n > 0) {
                sink.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                closeFd(fds[i].fd == out.read ? out.read : err.read);
            }
        }
    }
    closeFd(in.write);
    closeFd(out.read);
    closeFd(err.read);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that calls exit(3) gives 3; one ended by a signal gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool programInPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::istringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;
        const auto candidate = std::filesystem::path(folder) / program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

}  // namespace wordsky
