// What the leak checker of the sanitizer build is not to report, in each of its programs.
// Fontconfig, which cairo asks for the type face of plot labels, leaves a few hundred bytes of
// its configuration unreachable after its first use: allocated once per process, never per page.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
