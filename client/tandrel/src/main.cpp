#include "server_main.hpp"

#include <cstdlib>

// The command line is never read: the service host's "--no-daemon", or anything else, changes
// nothing.
int main()
{
    const int exit_code = halvane::tandrel::server_main();
    // After a forced stop, a worker may still be blocked in a disconnect; the process ends without
    // running global destructors underneath it.
    std::_Exit(exit_code);
}
