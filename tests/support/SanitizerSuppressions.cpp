// Leak reports the tests cannot act on. OSMesa keeps a little bookkeeping
// for every buffer it was made current on until the process ends; only
// allocations made inside libOSMesa are excused, none of ours.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libOSMesa.so\n";
}
