#pragma once

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace halvane::engine::test {

// The independent fake gateway (tests/peers/fake_gateway.py) as a child process on 127.0.0.1 with
// a certificate from a CA of its own, which the process running the test is made to trust through
// SSL_CERT_FILE.
class FakeGatewayProcess {
public:
    // Starts the gateway with the given options and waits for its READY line. Throws on failure.
    explicit FakeGatewayProcess(const std::vector<std::string>& options);
    ~FakeGatewayProcess();
    FakeGatewayProcess(const FakeGatewayProcess&) = delete;
    FakeGatewayProcess& operator=(const FakeGatewayProcess&) = delete;

    // "127.0.0.1:<port>", the gateway text a client connects to.
    [[nodiscard]] std::string gateway_text() const;
    // Sends one command on standard input and gives the gateway's answer line.
    std::string command(const std::string& line);
    // The gateway's record, written afresh.
    nlohmann::json record();

private:
    std::string read_line();

    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int to_gateway_ = -1;
    int from_gateway_ = -1;
    std::string pending_;
    int port_ = 0;
};

}  // namespace halvane::engine::test
