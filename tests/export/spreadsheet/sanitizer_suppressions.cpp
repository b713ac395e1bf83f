// Leaks the sanitizer build must not blame on us: fontconfig (and the
// FreeType face it queries) keep a few hundred bytes of parsed configuration
// when the text measuring and the rich-text font map load them. The system
// libraries have no frame pointers, so their frames are all the stack shows
// and the whole libraries have to be named.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libfreetype.so\n";
}
