#pragma once
// Keeps the log lines that hold a text while it lives (the log's sink is the default again
// afterwards). Lines may come from any thread.
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"

namespace orv::test {

class LoggedLines {
public:
    explicit LoggedLines(std::string holding) : holding_(std::move(holding)) {
        setLogSink([this](LogLevel, const std::string&, const std::string& line) {
            if (line.find(holding_) == std::string::npos) return;
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~LoggedLines() { setLogSink({}); }
    LoggedLines(const LoggedLines&) = delete;
    LoggedLines& operator=(const LoggedLines&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    const std::string holding_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace orv::test
