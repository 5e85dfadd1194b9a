// Run-time settings of the sanitizers, linked into every program of a sanitizer build, so that
// the tests, the programs they start and a program run by hand all check and report alike.
// ASAN_OPTIONS, LSAN_OPTIONS and UBSAN_OPTIONS, read after these, still override them.
#ifndef HUSHPAD_LSAN_SUPPRESSIONS
#error "HUSHPAD_LSAN_SUPPRESSIONS must name the leak suppression file"
#endif

#define HUSHPAD_SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used)) const char*

// Static constructors that read another file's globals too early are faults as well.
HUSHPAD_SANITIZER_HOOK __asan_default_options() {
    return "check_initialization_order=1:strict_init_order=1";
}

// The suppressions cover leaks inside system libraries only; see the file. A leak they cover
// says nothing, so a program's error output stays as the tests expect it.
HUSHPAD_SANITIZER_HOOK __lsan_default_options() {
    return "suppressions=\"" HUSHPAD_LSAN_SUPPRESSIONS "\":print_suppressions=0";
}

// A report names where the fault is, not only what it is.
HUSHPAD_SANITIZER_HOOK __ubsan_default_options() {
    return "print_stacktrace=1";
}
