// Leak reports the GUI tests cannot act on: the X libraries, fontconfig,
// FLTK's own caches and the Mesa driver keep allocations until the process
// ends. Only allocations made inside those libraries are excused.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libX11.so\n"
         "leak:libXft.so\n"
         "leak:libfontconfig.so\n"
         "leak:libfltk\n"
         "leak:libGLX_mesa.so\n"
         "leak:swrast_dri.so\n"
         "leak:libLLVM\n"
         "leak:libglapi.so\n";
}
