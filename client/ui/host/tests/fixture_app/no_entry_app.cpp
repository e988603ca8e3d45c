// A user interface library that lacks the entry point: the host must refuse to start it.
extern "C" __attribute__((visibility("default"))) int halvane_app_other_entry() { return 0; }
