/*
 * Routes each warning to the one installed handler, or to stderr while that handler is empty.
 */
#include "export/framework/export_warning.h"

#include <cstdio>
#include <utility>

namespace repex {

namespace {

ExportWarningHandler& CurrentHandler() {
    static ExportWarningHandler handler;
    return handler;
}

} // namespace

ExportWarningHandler SetExportWarningHandler(ExportWarningHandler handler) {
    return std::exchange(CurrentHandler(), std::move(handler));
}

void ExportWarning(std::string_view message) {
    if (const auto& handler = CurrentHandler()) {
        handler(message);
        return;
    }
    // A string_view need not end in a zero byte, so the precision bounds the print.
    std::fprintf(stderr, "repex: warning: %.*s\n", static_cast<int>(message.size()),
                 message.data());
}

} // namespace repex
