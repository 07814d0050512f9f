/*
 * Checks an address or a file path and starts the opener program on it as a child process. Each
 * successful spawn leaves its pid in children_; open and openFile first collect the children that
 * have ended, and the destructor waits for the rest, so no zombies pile up.
 */
#include "sdk/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/log.h"

extern char** environ;

namespace wordsky::sdk {

bool isWebAddress(std::string_view url) {
    std::string_view rest;
    if (url.rfind("https://", 0) == 0) {
        rest = url.substr(8);
    } else if (url.rfind("http://", 0) == 0) {
        rest = url.substr(7);
    } else {
        return false;
    }
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
        return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, bytes above 0x7F are negative and would pass for control
        // characters without the cast.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

XdgUrlOpener::~XdgUrlOpener() {
    for (pid_t child : children_) waitpid(child, nullptr, 0);
}

bool XdgUrlOpener::open(const std::string& url) {
    reap();
    if (!isWebAddress(url)) {
        log().warn("url opener: refused an address that is not a web address");
        return false;
    }
    return spawn(url);
}

bool XdgUrlOpener::openFile(const std::filesystem::path& file) {
    reap();
    std::error_code ec;
    // An absolute path cannot be read as an option or an address by the opener.
    if (!file.is_absolute() || !std::filesystem::is_regular_file(file, ec)) {
        log().warn("url opener: refused {}, which is no file", file.string());
        return false;
    }
    return spawn(file.string());
}

bool XdgUrlOpener::spawn(const std::string& text) {
    std::string program = program_;
    std::string argument = text;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    // posix_spawnp returns its error number instead of setting errno.
    const int error = posix_spawnp(&child, program_.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        log().warn("url opener: cannot run {}: {}", program_, std::strerror(error));
        return false;
    }
    children_.push_back(child);
    return true;
}

void XdgUrlOpener::reap() {
    std::erase_if(children_, [](pid_t child) {
        // With WNOHANG a running child gives 0 and stays listed; ECHILD means there is nothing
        // left to wait for.
        const pid_t r = waitpid(child, nullptr, WNOHANG);
        return r == child || (r < 0 && errno == ECHILD);
    });
}

}  // namespace wordsky::sdk
