#pragma once

#include "sink/engine_sink.hpp"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace halvane::engine::test {

// Keeps everything the engine says, for the test to read: every record whatever its level, and the
// console lines of each stream as the console would show them.
class RecordingSink final : public EngineSink {
public:
    struct Record {
        logging::Level level;
        std::string message;
        bool operator==(const Record&) const = default;
    };

    [[nodiscard]] bool wants(logging::Level /*level*/) const override { return true; }

    void record(logging::Level level, std::string_view message) override
    {
        std::lock_guard lock(mutex_);
        records_.push_back({level, std::string(message)});
    }

    void print_line(ConsoleStream stream, std::string_view line) override
    {
        std::lock_guard lock(mutex_);
        auto& text = stream == ConsoleStream::out ? out_ : err_;
        text.append(line).push_back('\n');
    }

    [[nodiscard]] std::vector<Record> records() const
    {
        std::lock_guard lock(mutex_);
        return records_;
    }

    // The messages of the records, one per line.
    [[nodiscard]] std::string messages() const
    {
        std::string text;
        for (const auto& record : records()) {
            text.append(record.message).push_back('\n');
        }
        return text;
    }

    // How many records carry exactly this message.
    [[nodiscard]] std::size_t count(std::string_view message) const
    {
        std::size_t n = 0;
        for (const auto& record : records()) {
            n += record.message == message ? 1 : 0;
        }
        return n;
    }

    // What standard output and standard error would have shown.
    [[nodiscard]] std::string out() const
    {
        std::lock_guard lock(mutex_);
        return out_;
    }
    [[nodiscard]] std::string err() const
    {
        std::lock_guard lock(mutex_);
        return err_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Record> records_;
    std::string out_;
    std::string err_;
};

}  // namespace halvane::engine::test
