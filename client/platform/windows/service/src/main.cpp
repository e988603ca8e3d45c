/*
 * Hands the command line to service_host_main and returns its exit code.
 */
#include "service_host_main.hpp"

int main(int argc, char** argv)
{
    return halvane::service_host::service_host_main(argc, argv);
}
