#include "harness/virtual_display.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace wordsky::harness {

bool onPath(const std::string& program) {
    std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    std::string dir;
    while (std::getline(path, dir, ':')) {
        if (::access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

pid_t spawnProgram(const std::vector<std::string>& args, int keepFd) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    for (int fd = 3; fd < 256; ++fd) {
        if (fd != keepFd) ::close(fd);
    }
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

VirtualDisplay::VirtualDisplay(int width, int height) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = spawnProgram(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
         std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
        fds[1]);
    ::close(fds[1]);
    // Xvfb writes the number and its newline in two writes and dies when the second one
    // finds the pipe closed, so the pipe stays open until the newline (or the end) is read.
    std::string number;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') break;
        number += c;
    }
    ::close(fds[0]);
    if (c == '\n' && !number.empty()) display_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

}  // namespace wordsky::harness
