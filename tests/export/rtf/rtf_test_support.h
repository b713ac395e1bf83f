// Helpers of the RTF writer tests: pages built by hand, run through the
// writer into memory, and the body of the document cut out of the file.
#pragma once

#include <string>

#include "device/byte_sink.h"
#include "export/framework/device_options.h"
#include "export/rtf/rtf_device.h"
#include "platform/settings.h"
#include "support/page_list.h"

namespace repex::rtftest {

using test::PageList;

// Restores the global options and the code page after a test changes them.
struct OptionsGuard {
    OptionsGuard() { FreeGlobalExportOptions(); }
    ~OptionsGuard() {
        FreeGlobalExportOptions();
        Settings().AnsiCodePage = 1252;
    }
    TRTFDeviceOptions& RTF() { return GlobalExportOptions().RTF; }
};

// Runs the pages through a new TRTFDevice; returns the document.
inline std::string Export(PageList& pages) {
    TRTFDevice device;
    MemorySink sink;
    device.SetOutputSink(&sink);
    test::RunPages(device, pages);
    return sink.Bytes;
}

// A page with one-inch top and left margins (1440 twips) on A4.
inline TppPage& AddPage(PageList& pages) {
    TppPage& page = test::AddPage(pages);
    page.PageDef.mmMarginTop = page.PageDef.mmMarginLeft = 25400;
    return page;
}

// A text in Times New Roman 12.
inline TppDrawText& AddText(TppPage& page, const std::string& text, int left, int top,
                            int width = 25400, int height = 5080) {
    auto& t = test::AddText(page, text, left, top, width, height);
    t.Font.Name = "Times New Roman";
    t.Font.Size = 12;
    return t;
}

// The body: everything after the margins line up to "\viewkind1".
inline std::string Body(const std::string& rtf) {
    size_t start = rtf.find("\\margb");
    start = rtf.find("\r\n", start) + 2;
    size_t end = rtf.rfind("\\viewkind1");
    return rtf.substr(start, end - start);
}

} // namespace repex::rtftest
