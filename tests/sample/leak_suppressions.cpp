// Under LeakSanitizer: fontconfig keeps its font cache until the process ends
// and never frees it, which is not a leak of this program. The sanitizer runtime
// looks the hook up by name, so it must be visible outside the executable.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
