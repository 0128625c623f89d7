// The offscreen GL library keeps a few allocations of its own context state
// until the process ends; the leak checker is told to ignore exactly those.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }
