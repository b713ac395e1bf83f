// Fuzzes the template loader: any bytes either load as a template or fail
// with an InputError; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/template/report_template.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        repex::ParseReportTemplate(bytes, "/nonexistent/fuzz/template.xml");
    } catch (const repex::Error&) {
    }
    return 0;
}
