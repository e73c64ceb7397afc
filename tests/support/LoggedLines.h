#pragma once
// Keeps the log lines written while it lives (the log's sink is the default again afterwards).
// Lines may come from any thread, so the kept lines are read only through copies taken under
// the same lock the sink appends under.
#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"

namespace orv::test {

struct LoggedLine {
    LogLevel level;
    std::string tag;
    std::string line;
};

class LoggedLines {
public:
    using Keep = std::function<bool(LogLevel, const std::string& tag, const std::string& line)>;

    // Every line.
    LoggedLines() : LoggedLines(Keep{}) {}
    // The lines that hold `holding`.
    explicit LoggedLines(std::string holding)
        : LoggedLines([holding = std::move(holding)](LogLevel, const std::string&, const std::string& line) {
              return line.find(holding) != std::string::npos;
          }) {}
    // The lines `keep` says yes to.
    explicit LoggedLines(Keep keep) : keep_(std::move(keep)) {
        setLogSink([this](LogLevel level, const std::string& tag, const std::string& line) {
            if (keep_ && !keep_(level, tag, line)) return;
            std::lock_guard<std::mutex> lock(mutex_);
            kept_.push_back({level, tag, line});
        });
    }
    ~LoggedLines() { setLogSink({}); }
    LoggedLines(const LoggedLines&) = delete;
    LoggedLines& operator=(const LoggedLines&) = delete;

    static Keep atLeast(LogLevel lowest) {
        return [lowest](LogLevel level, const std::string&, const std::string&) { return level >= lowest; };
    }
    static Keep tagged(std::string tag) {
        return [tag = std::move(tag)](LogLevel, const std::string& t, const std::string&) { return t == tag; };
    }

    std::vector<LoggedLine> entries() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return kept_;
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (auto& e : entries()) out.push_back(e.line);
        return out;
    }
    // Each kept line as "tag line", one to a line.
    std::string text() const {
        std::string out;
        for (auto& e : entries()) out += e.tag + " " + e.line + "\n";
        return out;
    }
    size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return kept_.size();
    }
    bool has(const std::string& text) const {
        auto kept = entries();
        return std::any_of(kept.begin(), kept.end(),
                           [&](const LoggedLine& e) { return e.line.find(text) != std::string::npos; });
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        kept_.clear();
    }

private:
    const Keep keep_;
    mutable std::mutex mutex_;
    std::vector<LoggedLine> kept_;
};

}  // namespace orv::test
