#pragma once

#include <string>

namespace halvane::engine::test {

// A throwaway certificate authority and a server certificate it signed for "localhost" and
// 127.0.0.1, made fresh for each test run, all in PEM.
struct TestPki {
    std::string ca_certificate;
    std::string server_certificate;
    std::string server_key;
};

TestPki make_test_pki();

}  // namespace halvane::engine::test
