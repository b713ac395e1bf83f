// Helpers of the PDF writer tests: build pages by hand, run them through the
// writer into a temporary directory, take the file apart (objects, inflated
// streams) and run the real PDF readers on it.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "device/page.h"
#include "device/print_job.h"
#include "export/framework/device_options.h"
#include "export/pdf/pdf_device.h"
#include "platform/whole_file.h"
#include "support/external_tool.h"
#include "support/page_list.h"
#include "support/temp_dir.h"

namespace repex::pdftest {

// A path in the test program's temporary folder, removed when it ends.
inline std::string TempPath(const std::string& name) {
    static const test::TempDir dir;
    return dir / name;
}

// Restores the global PDF options after a test changes them.
struct OptionsGuard {
    OptionsGuard() { FreeGlobalExportOptions(); }
    ~OptionsGuard() { FreeGlobalExportOptions(); }
    TPDFDeviceOptions& PDF() { return GlobalExportOptions().PDF; }
};

using test::AddPage;
using test::PageList;

// Runs the pages through a new TPDFDevice into `path`; returns the bytes.
inline std::string Export(PageList& pages, const std::string& path) {
    TPDFDevice device;
    device.SetFileName(path);
    test::RunPages(device, pages);
    return ReadWholeFile(path);
}

inline TppDrawText& AddText(TppPage& page, const std::string& text, int left, int top,
                            int width = 50000, int height = 5000) {
    return test::AddText(page, text, left, top, width, height);
}

inline std::string Inflate(std::string_view data) {
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buf[65536];
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    return out;
}

// The text of object n, from its object line to "endobj".
inline std::string ObjectText(const std::string& pdf, int n) {
    std::string head = "\r\n" + std::to_string(n) + " 0 obj\r\n";
    size_t at = pdf.find(head);
    if (at == std::string::npos) return {};
    size_t end = pdf.find("endobj", at);
    return pdf.substr(at + 2, end - at - 2 + 6);
}

// The raw bytes of the stream of object n (between "stream" CR LF and the
// CR LF before "endstream").
inline std::string RawStream(const std::string& pdf, int n) {
    std::string obj = ObjectText(pdf, n);
    size_t s = obj.find("stream\r\n");
    size_t e = obj.rfind("\r\nendstream");
    if (s == std::string::npos || e == std::string::npos) return {};
    return obj.substr(s + 8, e - s - 8);
}

// The value held by a length object.
inline long long LengthValue(const std::string& pdf, int n) {
    std::string obj = ObjectText(pdf, n);
    size_t a = obj.find("\r\n");
    return std::atoll(obj.c_str() + a + 2);
}

// Every page content stream of the file, inflated, in file order.
inline std::vector<std::string> ContentStreams(const std::string& pdf) {
    std::vector<std::string> out;
    size_t at = 0;
    const std::string marker = " 0 R /Filter /FlateDecode >> \r\nstream\r\n";
    while ((at = pdf.find(marker, at)) != std::string::npos) {
        size_t start = at + marker.size();
        size_t end = pdf.find("\r\nendstream", start);
        out.push_back(Inflate(std::string_view(pdf).substr(start, end - start)));
        at = end;
    }
    return out;
}

using test::HaveTool;
using test::RunTool;
using test::ToolResult;

} // namespace repex::pdftest
