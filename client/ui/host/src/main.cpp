/*
 * Starts the host's windowed program and returns its exit code.
 */
#include "host_main.hpp"

int main(int argc, char** argv) { return halvane::host::HostMain(argc, argv); }
