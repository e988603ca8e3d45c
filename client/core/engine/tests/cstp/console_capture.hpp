#pragma once

#include <string>

namespace halvane::engine::test {

// Collects what the code under test writes to the process's standard output and standard error
// (file descriptors 1 and 2), one stretch at a time, so that lines written straight to the console
// can be checked. Only the stretches inside during() are captured; test failures print normally.
class ConsoleCapture {
public:
    template <class Body>
    void during(Body&& body)
    {
        begin();
        struct Restore {
            ConsoleCapture& capture;
            ~Restore() { capture.end(); }
        } restore{*this};
        body();
    }

    [[nodiscard]] const std::string& out() const { return out_; }
    [[nodiscard]] const std::string& err() const { return err_; }

private:
    void begin();
    void end();

    int saved_out_ = -1;
    int saved_err_ = -1;
    int out_file_ = -1;
    int err_file_ = -1;
    std::string out_;
    std::string err_;
};

}  // namespace halvane::engine::test
