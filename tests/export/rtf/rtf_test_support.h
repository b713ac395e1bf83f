// Helpers of the RTF writer tests: pages built by hand, run through the
// writer into memory, and the body of the document cut out of the file.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/byte_sink.h"
#include "device/page.h"
#include "device/print_job.h"
#include "export/framework/device_options.h"
#include "export/rtf/rtf_device.h"
#include "platform/settings.h"

namespace repex::rtftest {

using PageList = std::vector<std::unique_ptr<TppPage>>;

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
    RunJob(device, [&](const std::function<void(TppPage&)>& accept) {
        for (auto& p : pages)
            accept(*p);
    });
    return sink.Bytes;
}

// A page with one-inch top and left margins (1440 twips) on A4.
inline TppPage& AddPage(PageList& pages) {
    pages.push_back(std::make_unique<TppPage>());
    TppPage& page = *pages.back();
    page.AbsolutePageNo = static_cast<int>(pages.size());
    page.PageDef.mmMarginTop = page.PageDef.mmMarginLeft = 25400;
    return page;
}

inline TppDrawText& AddText(TppPage& page, const std::string& text, int left, int top,
                            int width = 25400, int height = 5080) {
    auto& t = page.Add<TppDrawText>();
    t.Text = text;
    t.Left = left;
    t.Top = top;
    t.Width = width;
    t.Height = height;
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
