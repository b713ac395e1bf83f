// Pages built by hand for the writer tests: a list of pages, a page and a
// text added to it, and one job that runs the pages through a device.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/page.h"
#include "device/print_job.h"

namespace repex::test {

using PageList = std::vector<std::unique_ptr<TppPage>>;

// A new page at the end, numbered after the others.
inline TppPage& AddPage(PageList& pages) {
    pages.push_back(std::make_unique<TppPage>());
    pages.back()->AbsolutePageNo = static_cast<int>(pages.size());
    return *pages.back();
}

// A text at (left, top), width by height micrometres, in the default font.
inline TppDrawText& AddText(TppPage& page, const std::string& text, int left, int top, int width,
                            int height) {
    auto& t = page.Add<TppDrawText>();
    t.Text = text;
    t.Left = left;
    t.Top = top;
    t.Width = width;
    t.Height = height;
    return t;
}

// One job of the device over the pages, in their order.
inline void RunPages(TppDevice& device, PageList& pages) {
    RunJob(device, [&](const std::function<void(TppPage&)>& accept) {
        for (auto& p : pages)
            accept(*p);
    });
}

} // namespace repex::test
