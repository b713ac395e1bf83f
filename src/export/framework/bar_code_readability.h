// The warning of a job whose raster bar codes come out too narrow to scan
// from the picture of the page (a box too small at the resolution): the
// file still holds them, and the user learns why a scanner fails, once.
#pragma once

#include <string>

#include "device/draw_command.h"

namespace repex {

class TBarCodeReadability {
public:
    // Checks a bar code as it is drawn into a box of width x height pixels
    // at dpi; the first one narrower than kReadableModulePixels a module is
    // reported through ExportWarning, naming `file`. Throws InputError as
    // the drawing does for data the symbology refuses.
    void Check(const TppDrawBarCode& barCode, int dpi, int width, int height,
               const std::string& file);
    // For the next job.
    void Reset() { said_ = false; }

private:
    bool said_ = false;
};

} // namespace repex
