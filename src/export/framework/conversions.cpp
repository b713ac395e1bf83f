/*
 * Text, file name, bitmap and ordering helpers that keep no state between calls. The path
 * functions build on one another: the extension is sought in the bare name, and the changed and
 * numbered names are put together from those parts.
 */
#include "export/framework/conversions.h"

#include <algorithm>
#include <cstdio>

#include "platform/canvas.h"
#include "platform/settings.h"

namespace repex {

std::string ReplaceAllText(std::string_view source, std::string_view find,
                           std::string_view replace) {
    // An empty find would match at every position without moving pos on, and the loop would not
    // end.
    if (find.empty()) return std::string(source);
    std::string out;
    out.reserve(source.size());
    size_t pos = 0;
    // The search resumes behind each hit in the source, so replaced text is not searched again:
    // "aaa" with "aa" replaced by "a" gives "aa".
    for (size_t hit; (hit = source.find(find, pos)) != std::string_view::npos;
         pos = hit + find.size()) {
        out.append(source, pos, hit - pos);
        out.append(replace);
    }
    out.append(source, pos);
    return out;
}

std::string WithoutWrapMarkers(std::string_view text) {
    return ReplaceAllText(text, kWrapMarker, "");
}

int IndexOfString(const std::vector<std::string>& list, std::string_view s) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == s) return static_cast<int>(i);
    return -1;
}

std::string ExtractFileDir(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& path) {
    // Looking only in the name keeps a dot in a directory from counting: "a.b/file" has no
    // extension.
    std::string name = ExtractFileName(path);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    std::string ext0 = ExtractFileExt(path);
    // Cuts by length from the end, so a path without an extension simply gets ext appended.
    return path.substr(0, path.size() - ext0.size()) + ext;
}

std::string NumberedFileName(const std::string& fileName, int number, bool withPath) {
    std::string ext = ExtractFileExt(fileName);
    std::string name = ExtractFileName(fileName);
    name.resize(name.size() - ext.size());
    char digits[16];
    // Pads to four digits and lets longer numbers grow: "out/page.png" with 7 gives
    // "page0007.png", with 12345 "page12345.png".
    std::snprintf(digits, sizeof digits, "%04d", number);
    return (withPath ? ExtractFileDir(fileName) : std::string()) + name + digits + ext;
}

void ClearBitmap(Bitmap& bitmap) {
    if (bitmap.Empty()) return;
    RasterCanvas canvas(bitmap);
    canvas.Brush.Color = clWhite;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect({0, 0, bitmap.Width(), bitmap.Height()});
}

int CompareDrawIndex(const TReportItem& item1, const TReportItem& item2) {
    // Compares instead of subtracting, so indexes far apart cannot overflow.
    if (item1.DrawIndex < item2.DrawIndex) return -1;
    if (item1.DrawIndex > item2.DrawIndex) return 1;
    return 0;
}

void SortByDrawIndex(TReportBand& band) {
    // Stable, so items with equal DrawIndex keep the order they had in the band.
    std::stable_sort(band.begin(), band.end(), [](const TReportItem* a, const TReportItem* b) {
        return CompareDrawIndex(*a, *b) < 0;
    });
}

} // namespace repex
