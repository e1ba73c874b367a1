#pragma once
// Collects the lines logged while it lives, for tests: every tag, or only one. Loader and worker threads
// log too, so every query takes the capture's own lock and answers from what has arrived so far.
//
// Only one capture can be active at a time (the log has one callback); the destructor removes it.

#include "yktypes/log.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace yktypes::testing {

class LogCapture {
public:
    struct Line {
        std::string tag;
        std::string message;
        bool operator==(const Line& other) const { return tag == other.tag && message == other.message; }
        friend std::ostream& operator<<(std::ostream& out, const Line& line)
        {
            return out << '[' << line.tag << "] " << line.message;
        }
    };

    // Every tag.
    LogCapture() : LogCapture(std::string(), false) {}
    // Only the lines of `tag`.
    explicit LogCapture(std::string tag) : LogCapture(std::move(tag), true) {}
    ~LogCapture() { yktypes::Log::setCallback(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The captured lines in order, with their tags.
    std::vector<Line> lines() const
    {
        std::lock_guard<std::mutex> guard(mutex);
        return captured;
    }
    // The captured messages in order, without their tags.
    std::vector<std::string> messages() const
    {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<std::string> out;
        out.reserve(captured.size());
        for (const Line& line : captured)
            out.push_back(line.message);
        return out;
    }
    bool empty() const
    {
        std::lock_guard<std::mutex> guard(mutex);
        return captured.empty();
    }
    // Whether a message contains `text`.
    bool contains(const std::string& text) const { return countContaining(text) > 0; }
    // How many messages contain `text`.
    int countContaining(const std::string& text) const
    {
        return countIf([&](const Line& line) { return line.message.find(text) != std::string::npos; });
    }
    // Whether a message is exactly `message`.
    bool hasLine(const std::string& message) const { return count(message) > 0; }
    // How many messages are exactly `message`.
    int count(const std::string& message) const
    {
        return countIf([&](const Line& line) { return line.message == message; });
    }
    // Takes the log's callback back after something else installed its own.
    void install()
    {
        yktypes::Log::setCallback([this](const ystr& tag, const ystr& message) {
            if (filterByTag && tag != onlyTag)
                return;
            std::lock_guard<std::mutex> guard(mutex);
            captured.push_back(Line{tag, message});
        });
    }
    // Forgets what was captured so far; capturing goes on.
    void clear()
    {
        std::lock_guard<std::mutex> guard(mutex);
        captured.clear();
    }

private:
    LogCapture(std::string tag, bool filtered) : onlyTag(std::move(tag)), filterByTag(filtered) { install(); }

    template <typename Predicate>
    int countIf(Predicate predicate) const
    {
        std::lock_guard<std::mutex> guard(mutex);
        return static_cast<int>(std::count_if(captured.begin(), captured.end(), predicate));
    }

    const std::string onlyTag;
    const bool filterByTag;
    mutable std::mutex mutex;
    std::vector<Line> captured;
};

} // namespace yktypes::testing
