// The client's preference store in a process of its own, for prefs_kills.py to kill: it opens
// the store at the file given, prints "start COUNT IDENTITY" with what it found, then, for each
// line read from standard input, writes "count" one higher and prints "wrote COUNT" once the
// write has returned. So a kill after "wrote N" finds the process between two writes.
#include <cstdio>
#include <string>

#include "engine/prefs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prefs_writer FILE\n");
        return 2;
    }
    wordsky::Prefs prefs(argv[1]);
    int count = prefs.getInt("count", 0);
    std::string identity = prefs.getString("identity");
    if (identity.empty()) {
        identity = "device-" + std::to_string(count);
        prefs.setString("identity", identity);
    }
    std::printf("start %d %s\n", count, identity.c_str());
    std::fflush(stdout);
    for (int c = std::getchar(); c != EOF; c = std::getchar()) {
        if (c != '\n') continue;
        prefs.setInt("count", ++count);
        std::printf("wrote %d\n", count);
        std::fflush(stdout);
    }
    return 0;
}
