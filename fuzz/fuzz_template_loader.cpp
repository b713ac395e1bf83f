// Fuzzes the template loader and the in-place save: any bytes either load
// as a template or fail with an InputError, and a template that loads is
// edited in place (its file's spans scanned, a change patched in) or
// refused with a reason; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/template/report_template.h"
#include "engine/template/template_patcher.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        repex::ReportTemplate t =
            repex::ParseReportTemplate(bytes, "/nonexistent/fuzz/template.xml");
        repex::PatchTemplateText(t, "/nonexistent/fuzz/template.xml");
        // A move, and a deletion that leaves one component.
        auto& components = t.Main.Detail.Components;
        if (!components.empty()) components.front().Left += 1000;
        if (components.size() > 1) components.pop_back();
        repex::PatchTemplateText(t, "/nonexistent/fuzz/template.xml");
    } catch (const repex::Error&) {
    }
    return 0;
}
