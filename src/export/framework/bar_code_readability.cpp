/*
 * Works out how many pixels one module of a bar code gets in its box and warns when that is below
 * kReadableModulePixels, staying silent afterwards until Reset.
 */
#include "export/framework/bar_code_readability.h"

#include <charconv>

#include "export/framework/export_warning.h"
#include "platform/barcode.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace {

std::string Pixels(double value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    std::string s(buf, r.ptr);
    // Two fixed decimals guarantee a point, which stops this loop: 1.50 becomes "1.5", and 100.00
    // becomes "100." and then "100", keeping its own zeros.
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

} // namespace

void TBarCodeReadability::Check(const TppDrawBarCode& barCode, int dpi, int width, int height,
                                const std::string& file) {
    // Once the warning is out, later bar codes are not measured at all, so their data cannot raise
    // an error here.
    if (said_ || width <= 0 || height <= 0) return;
    const double module = BarCodeModuleInBox(barCode.Spec(), dpi, width, height);
    if (module >= kReadableModulePixels) return;
    said_ = true;
    ExportWarning(file + ": the bar code " + QuotedExcerpt(barCode.Data) + " has modules of " +
                  Pixels(module) + " pixels at " + std::to_string(dpi) +
                  " pixels per inch, narrower than the " + Pixels(kReadableModulePixels) +
                  " that scanners read from a picture; a wider box or a higher resolution "
                  "makes it scan (said once for the job)");
}

} // namespace repex
