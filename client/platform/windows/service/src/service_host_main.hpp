#pragma once

namespace halvane::service_host {

// The program: sets up logging, runs the one mode the command line selects, and returns the
// exit code, 0 on success and 1 after writing the error report to standard error.
int service_host_main(int argc, char** argv);

}  // namespace halvane::service_host
