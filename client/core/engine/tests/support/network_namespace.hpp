#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace halvane::engine::test {

// A network namespace made for one test under a name no other test uses, deleted with this object.
// Tests that touch links and routes run their body inside it in a child process, so nothing they do
// reaches the machine's own namespace, and a body that hangs or crashes still lets the parent
// delete the namespace.
class NetworkNamespace {
public:
    // "halvane-<purpose>-<process id>-<counter>"; the error text is what `ip netns add` said.
    static std::expected<NetworkNamespace, std::string> create(std::string_view purpose);

    NetworkNamespace(NetworkNamespace&& other) noexcept;
    NetworkNamespace& operator=(NetworkNamespace&&) = delete;
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;
    ~NetworkNamespace();

    [[nodiscard]] const std::string& name() const { return name_; }

    // Runs `body` in a child process that has entered the namespace (and so do the commands it
    // starts). The child's test failures are printed where they happen; the result says whether
    // the child passed. A child still running after `time_limit` is killed and fails.
    [[nodiscard]] testing::AssertionResult run_inside(const std::function<void()>& body,
                                                      std::chrono::seconds time_limit = std::chrono::seconds(60)) const;

private:
    explicit NetworkNamespace(std::string name) : name_(std::move(name)) {}

    std::string name_;
};

// A test whose body runs in a namespace of its own, made before and deleted after each test.
class NamespaceTest : public testing::Test {
protected:
    explicit NamespaceTest(std::string_view purpose) : purpose_(purpose) {}

    void SetUp() override;

    // Runs `body` inside the namespace; the test fails when the body does.
    void inside(const std::function<void()>& body, std::chrono::seconds time_limit = std::chrono::seconds(60));

    [[nodiscard]] const NetworkNamespace& network_namespace() const { return *namespace_; }

private:
    std::string purpose_;
    std::optional<NetworkNamespace> namespace_;
};

struct CommandResult {
    int exit_code = -1;
    // Standard output and standard error together.
    std::string output;
};

// Runs a shell command in the calling process's network namespace. Commands come from the tests
// themselves, never from outside input.
CommandResult run_command(const std::string& command);

}  // namespace halvane::engine::test
