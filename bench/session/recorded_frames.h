// The recorded stream of real duel frames in bench/data/duel_frames.txt, one text frame a line
// as the client received it.
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace wordsky::bench {

inline std::string recordedFramesPath() {
    return std::string(WORDSKY_SOURCE_DIR) + "/bench/data/duel_frames.txt";
}

/// The Socket.IO event frames of the stream ("42..."), the ones a per-event figure counts.
inline std::vector<std::string> recordedEventFrames() {
    std::ifstream in(recordedFramesPath());
    if (!in) throw std::runtime_error("cannot read " + recordedFramesPath());
    std::vector<std::string> frames;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("42")) frames.push_back(line);
    }
    return frames;
}

}  // namespace wordsky::bench
