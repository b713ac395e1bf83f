/*
 * Keeps one handler for the whole program in a function-local static, created on first use, and
 * falls back to stderr while it is empty.
 */
#include "export/spreadsheet/spreadsheet_warning.h"

#include <cstdio>
#include <utility>

namespace repex {

namespace {

SpreadsheetWarningHandler& CurrentHandler() {
    static SpreadsheetWarningHandler handler;
    return handler;
}

} // namespace

SpreadsheetWarningHandler SetSpreadsheetWarningHandler(SpreadsheetWarningHandler handler) {
    return std::exchange(CurrentHandler(), std::move(handler));
}

void SpreadsheetWarning(std::string_view message) {
    if (const auto& handler = CurrentHandler()) {
        handler(message);
        return;
    }
    // The precision bounds the read, as a string_view need not end in a zero.
    std::fprintf(stderr, "repex: warning: %.*s\n", static_cast<int>(message.size()),
                 message.data());
}

} // namespace repex
