// Linked into the sanitized programs that run the web engine: the sanitizers skip what
// belongs to the engine's libraries (tests/lsan-web.supp, tests/ubsan-web.supp). Options from
// the environment still come on top of these.
// The engine's libraries come with a module loaded after the process's first threads: the
// leak check's walk of their thread-local blocks (reached through __tls_get_addr) reads
// garbage on this C library and crashes at exit, so that walk is left out.
extern "C" const char* __lsan_default_options() {
    return "suppressions=" ORV_SUPPRESSIONS_DIR "/lsan-web.supp:print_suppressions=0:intercept_tls_get_addr=0";
}

extern "C" const char* __ubsan_default_options() {
    return "suppressions=" ORV_SUPPRESSIONS_DIR "/ubsan-web.supp:print_stacktrace=1:halt_on_error=1";
}
