// Leaks the sanitizer build must not blame on us: fontconfig loses a few
// hundred bytes of its parsed configuration when pango loads it for the
// rich-text font map. The system library has no frame pointers, so its
// frames are all the stack shows and the whole library has to be named.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
