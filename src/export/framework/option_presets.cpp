#include "export/framework/option_presets.h"

#include <charconv>
#include <functional>
#include <map>

#include "export/framework/conversions.h"
#include "export/framework/options_component.h"
#include "platform/errors.h"

namespace repex {

void ApplyWindowSettings(TExportOptions& c) {
    const TReportExportItems all = TReportExportItems::All();
    using H = THTMLDeviceOptions;
    c.HTML.SetItemsToExport(all);
    c.HTML.Set(&H::BackLink, std::string("&lt&lt"));
    c.HTML.Set(&H::ForwardLink, std::string("&gt&gt"));
    c.HTML.Set(&H::ShowLinks, false);
    c.HTML.Set(&H::UseTextFileName, true);
    c.HTML.Set(&H::ZoomableImages, false);
    c.HTML.SetVisible(true);
    c.HTML.Set(&H::PixelFormat, TPixelFormat::pf4bit);
    c.HTML.Set(&H::SingleFileOutput, true);

    c.XHTML.SetItemsToExport(all);
    c.XHTML.Set(&H::BackLink, std::string("&lt&lt"));
    c.XHTML.Set(&H::ForwardLink, std::string("&gt&gt"));
    c.XHTML.Set(&H::ShowLinks, true);
    c.XHTML.Set(&H::UseTextFileName, false);
    c.XHTML.Set(&H::ZoomableImages, false);
    c.XHTML.SetVisible(true);
    c.XHTML.Set(&H::PixelFormat, TPixelFormat::pf8bit);
    c.XHTML.Set(&H::SingleFileOutput, false);

    c.RTF.SetItemsToExport(all);
    c.RTF.SetVisible(true);
    c.RTF.Set(&TRTFDeviceOptions::RichTextAsImage, false);
    c.RTF.Set(&TRTFDeviceOptions::UseTextBox, true);

    c.Lotus.SetItemsToExport(all);
    c.Lotus.SetVisible(true);
    c.Lotus.Set(&TWK1DeviceOptions::ColSpacing, 16934);
    c.Quattro.SetItemsToExport(all);
    c.Quattro.SetVisible(true);
    c.Quattro.Set(&TWQ1DeviceOptions::ColSpacing, 16934);

    c.Excel.SetItemsToExport(all);
    c.Excel.SetVisible(true);
    c.Excel.Set(&TXLSDeviceOptions::ColSpacing, 16934);
    c.Excel.Set(&TXLSDeviceOptions::RowSizing, false);
    c.Excel.Set(&TXLSDeviceOptions::AutoConvertToNumber, true);

    using G = TGraphicDeviceOptions;
    c.Graphic.SetItemsToExport(all);
    c.Graphic.Set(&G::PixelFormat, TPixelFormat::pf8bit);
    c.Graphic.Set(&G::UseTextFileName, true);
    c.Graphic.SetVisible(true);
    c.Graphic.Set(&G::PixelsPerInch, 96);
    c.Graphic.Set(&G::GrayScale, false);

    using P = TPDFDeviceOptions;
    c.PDF.SetItemsToExport(all);
    c.PDF.Set(&P::FastCompression, false);
    c.PDF.Set(&P::CompressImages, true);
    c.PDF.Set(&P::ScaleImages, true);
    c.PDF.SetVisible(true);
    c.PDF.Set(&P::RichTextAsImage, true);
    c.PDF.Set(&P::PixelFormat, TPixelFormat::pf24bit);
    c.PDF.Set(&P::PixelsPerInch, 96);
    c.PDF.Set(&P::Permissions, TPDFPermissions::All());
    c.PDF.Set(&P::AutoEmbedFonts, true);
    c.PDF.Set(&P::FontsToEmbed, std::vector<std::string>{"AR MingtiM BIG-5", "MS Sans Serif"});

    using D = TPRNDeviceOptions;
    c.DotMatrix.SetItemsToExport(all);
    c.DotMatrix.SetVisible(true);
    c.DotMatrix.Set(&D::CharsPerInch, TPRNCharSpacing::cs10CPI);
    c.DotMatrix.Set(&D::LinesPerInch, TPRNLineSpacing::ls6LPI);
    c.DotMatrix.Set(&D::Port, std::string("LPT1"));
    c.DotMatrix.Set(&D::ContinousPaper, false);
}

void ApplyWindowPreset() {
    TExportOptions component;
    ApplyWindowSettings(component);
    component.Loaded();
}

void ApplyDefaultPreset() {
    ExportOptionsHolder fresh;
    ExportOptionsHolder& global = GlobalExportOptions();
    // Every value from the fresh holder; each object keeps its writer class.
    auto assign = [](auto& dst, const auto& src) {
        dst = src;
        dst.SetVisible(src.Visible);
    };
    assign(global.HTML, fresh.HTML);
    assign(global.XHTML, fresh.XHTML);
    assign(global.RTF, fresh.RTF);
    assign(global.Lotus, fresh.Lotus);
    assign(global.Quattro, fresh.Quattro);
    assign(global.Excel, fresh.Excel);
    assign(global.Graphic, fresh.Graphic);
    assign(global.PDF, fresh.PDF);
    assign(global.DotMatrix, fresh.DotMatrix);
}

// ---- single options by name -------------------------------------------

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

[[noreturn]] void BadValue(const std::string& key, const std::string& value,
                           const std::string& expected) {
    throw Error("option " + key + ": invalid value \"" + value + "\" (expected " + expected + ")");
}

bool ParseBool(const std::string& key, const std::string& v) {
    std::string l = Lower(v);
    if (l == "true" || l == "1" || l == "yes" || l == "on") return true;
    if (l == "false" || l == "0" || l == "no" || l == "off") return false;
    BadValue(key, v, "true or false");
}

int ParseInt(const std::string& key, const std::string& v) {
    int value = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size())
        BadValue(key, v, "a whole number");
    return value;
}

const char* const kPixelFormats[] = {"pfDevice", "pf1bit",  "pf4bit",  "pf8bit",  "pf15bit",
                                     "pf16bit",  "pf24bit", "pf32bit", "pfCustom"};

template <class E, size_t N>
E ParseEnum(const std::string& key, const std::string& v, const char* const (&names)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (Lower(names[i]) == Lower(v)) return static_cast<E>(i);
    std::string all;
    for (size_t i = 0; i < N; ++i)
        all += (i ? ", " : "") + std::string(names[i]);
    BadValue(key, v, "one of " + all);
}

const char* const kItemKinds[] = {"text", "image", "line", "shape", "rtf", "barcode", "checkbox"};
const char* const kPermissions[] = {"print", "modify", "copy", "annot"};
const char* const kCharSpacings[] = {"cs10CPI", "cs12CPI", "cs15CPI", "csCondensed"};
const char* const kLineSpacings[] = {"ls6LPI", "ls8LPI"};

template <size_t N>
uint8_t ParseSet(const std::string& key, const std::string& v, const char* const (&names)[N]) {
    std::string l = Lower(v);
    if (l == "all") return static_cast<uint8_t>((1u << N) - 1);
    if (l == "none" || l.empty()) return 0;
    uint8_t bits = 0;
    size_t start = 0;
    while (start <= l.size()) {
        size_t comma = l.find(',', start);
        std::string part =
            l.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        bits |= static_cast<uint8_t>(1u << static_cast<unsigned>(ParseEnum<int>(key, part, names)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return bits;
}

template <size_t N> std::string FormatSet(uint8_t bits, const char* const (&names)[N]) {
    if (bits == (1u << N) - 1) return "all";
    std::string s;
    for (size_t i = 0; i < N; ++i)
        if (bits & (1u << i)) s += (s.empty() ? "" : ",") + std::string(names[i]);
    return s.empty() ? "none" : s;
}

std::vector<std::string> SplitList(const std::string& v) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < v.size()) {
        size_t semi = v.find(';', start);
        std::string part =
            v.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        if (!part.empty()) out.push_back(part);
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return out;
}

struct Property {
    std::function<void(const std::string& key, const std::string& value)> Set;
    std::function<std::string()> Get;
};

using Table = std::vector<std::pair<std::string, Property>>;

// Properties reach their object through the holder at each call, since the
// holder may be re-created.
template <class O> O& Obj(O ExportOptionsHolder::*m) {
    return GlobalExportOptions().*m;
}

template <class O> void AddCommon(Table& t, const std::string& g, O ExportOptionsHolder::*m) {
    t.push_back({g + ".Visible",
                 {[m](auto& k, auto& v) { Obj(m).SetVisible(ParseBool(k, v)); },
                  [m] { return std::string(Obj(m).Visible ? "true" : "false"); }}});
    t.push_back({g + ".ItemsToExport",
                 {[m](auto& k, auto& v) {
                      Obj(m).ItemsToExport = TReportExportItems(ParseSet(k, v, kItemKinds));
                  },
                  [m] { return FormatSet(Obj(m).ItemsToExport.Bits(), kItemKinds); }}});
}

template <class O, class C, class F>
void AddBool(Table& t, const std::string& name, O ExportOptionsHolder::*m, F C::*f) {
    t.push_back({name,
                 {[m, f](auto& k, auto& v) { Obj(m).*f = ParseBool(k, v); },
                  [m, f] { return std::string(Obj(m).*f ? "true" : "false"); }}});
}
template <class O, class C, class F>
void AddInt(Table& t, const std::string& name, O ExportOptionsHolder::*m, F C::*f) {
    t.push_back({name,
                 {[m, f](auto& k, auto& v) { Obj(m).*f = ParseInt(k, v); },
                  [m, f] { return std::to_string(Obj(m).*f); }}});
}
template <class O, class C, class F>
void AddString(Table& t, const std::string& name, O ExportOptionsHolder::*m, F C::*f) {
    t.push_back({name, {[m, f](auto&, auto& v) { Obj(m).*f = v; }, [m, f] { return Obj(m).*f; }}});
}
template <class O, class C, class F>
void AddPixelFormat(Table& t, const std::string& name, O ExportOptionsHolder::*m, F C::*f) {
    t.push_back(
        {name,
         {[m, f](auto& k, auto& v) { Obj(m).*f = ParseEnum<TPixelFormat>(k, v, kPixelFormats); },
          [m, f] { return std::string(kPixelFormats[static_cast<int>(Obj(m).*f)]); }}});
}

template <class O> void AddHtml(Table& t, const std::string& g, O ExportOptionsHolder::*m) {
    AddCommon(t, g, m);
    AddPixelFormat(t, g + ".PixelFormat", m, &O::PixelFormat);
    AddString(t, g + ".BackLink", m, &O::BackLink);
    AddString(t, g + ".ForwardLink", m, &O::ForwardLink);
    AddBool(t, g + ".UseTextFileName", m, &O::UseTextFileName);
    AddBool(t, g + ".ZoomableImages", m, &O::ZoomableImages);
    AddBool(t, g + ".ShowLinks", m, &O::ShowLinks);
    AddBool(t, g + ".SingleFileOutput", m, &O::SingleFileOutput);
    AddString(t, g + ".BaseURL", m, &O::BaseURL);
}

const Table& Properties() {
    static const Table table = [] {
        Table t;
        using O = ExportOptionsHolder;
        AddHtml(t, "html", &O::HTML);
        AddHtml(t, "xhtml", &O::XHTML);
        AddCommon(t, "rtf", &O::RTF);
        AddBool(t, "rtf.RichTextAsImage", &O::RTF, &TRTFDeviceOptions::RichTextAsImage);
        AddBool(t, "rtf.UseTextBox", &O::RTF, &TRTFDeviceOptions::UseTextBox);
        AddCommon(t, "lotus", &O::Lotus);
        AddInt(t, "lotus.ColSpacing", &O::Lotus, &TWK1DeviceOptions::ColSpacing);
        AddCommon(t, "quattro", &O::Quattro);
        AddInt(t, "quattro.ColSpacing", &O::Quattro, &TWQ1DeviceOptions::ColSpacing);
        AddCommon(t, "excel", &O::Excel);
        AddInt(t, "excel.ColSpacing", &O::Excel, &TXLSDeviceOptions::ColSpacing);
        AddBool(t, "excel.RowSizing", &O::Excel, &TXLSDeviceOptions::RowSizing);
        AddString(t, "excel.FormatChars", &O::Excel, &TXLSDeviceOptions::FormatChars);
        AddBool(t, "excel.AutoConvertToNumber", &O::Excel, &TXLSDeviceOptions::AutoConvertToNumber);
        using G = TGraphicDeviceOptions;
        AddCommon(t, "graphic", &O::Graphic);
        AddPixelFormat(t, "graphic.PixelFormat", &O::Graphic, &G::PixelFormat);
        AddBool(t, "graphic.UseTextFileName", &O::Graphic, &G::UseTextFileName);
        AddInt(t, "graphic.PixelsPerInch", &O::Graphic, &G::PixelsPerInch);
        AddBool(t, "graphic.GrayScale", &O::Graphic, &G::GrayScale);
        using P = TPDFDeviceOptions;
        AddCommon(t, "pdf", &O::PDF);
        AddString(t, "pdf.Creator", &O::PDF, &P::Creator);
        AddString(t, "pdf.Title", &O::PDF, &P::Title);
        AddString(t, "pdf.Author", &O::PDF, &P::Author);
        AddString(t, "pdf.Keywords", &O::PDF, &P::Keywords);
        AddString(t, "pdf.Subject", &O::PDF, &P::Subject);
        AddBool(t, "pdf.FastCompression", &O::PDF, &P::FastCompression);
        AddBool(t, "pdf.CompressImages", &O::PDF, &P::CompressImages);
        AddBool(t, "pdf.ScaleImages", &O::PDF, &P::ScaleImages);
        AddPixelFormat(t, "pdf.PixelFormat", &O::PDF, &P::PixelFormat);
        AddBool(t, "pdf.RichTextAsImage", &O::PDF, &P::RichTextAsImage);
        AddInt(t, "pdf.PixelsPerInch", &O::PDF, &P::PixelsPerInch);
        AddString(t, "pdf.OwnerPassword", &O::PDF, &P::OwnerPassword);
        AddString(t, "pdf.UserPassword", &O::PDF, &P::UserPassword);
        t.push_back({"pdf.Permissions",
                     {[](auto& k, auto& v) {
                          GlobalExportOptions().PDF.Permissions =
                              TPDFPermissions(ParseSet(k, v, kPermissions));
                      },
                      [] {
                          return FormatSet(GlobalExportOptions().PDF.Permissions.Bits(),
                                           kPermissions);
                      }}});
        AddBool(t, "pdf.AutoEmbedFonts", &O::PDF, &P::AutoEmbedFonts);
        t.push_back({"pdf.FontsToEmbed",
                     {[](auto&, auto& v) { GlobalExportOptions().PDF.FontsToEmbed = SplitList(v); },
                      [] {
                          std::string s;
                          for (const auto& f : GlobalExportOptions().PDF.FontsToEmbed)
                              s += (s.empty() ? "" : ";") + f;
                          return s;
                      }}});
        using D = TPRNDeviceOptions;
        AddCommon(t, "dotmatrix", &O::DotMatrix);
        AddString(t, "dotmatrix.Port", &O::DotMatrix, &D::Port);
        t.push_back({"dotmatrix.CharsPerInch",
                     {[](auto& k, auto& v) {
                          GlobalExportOptions().DotMatrix.CharsPerInch =
                              ParseEnum<TPRNCharSpacing>(k, v, kCharSpacings);
                      },
                      [] {
                          return std::string(kCharSpacings[static_cast<int>(
                              GlobalExportOptions().DotMatrix.CharsPerInch)]);
                      }}});
        t.push_back({"dotmatrix.LinesPerInch",
                     {[](auto& k, auto& v) {
                          GlobalExportOptions().DotMatrix.LinesPerInch =
                              ParseEnum<TPRNLineSpacing>(k, v, kLineSpacings);
                      },
                      [] {
                          return std::string(kLineSpacings[static_cast<int>(
                              GlobalExportOptions().DotMatrix.LinesPerInch)]);
                      }}});
        AddBool(t, "dotmatrix.ContinousPaper", &O::DotMatrix, &D::ContinousPaper);
        return t;
    }();
    return table;
}

const Property& Find(const std::string& key) {
    std::string l = Lower(key);
    for (const auto& [name, property] : Properties())
        if (Lower(name) == l) return property;
    throw Error("unknown export option \"" + key +
                "\" (see the list of options in docs/options.md)");
}

} // namespace

void SetExportOption(const std::string& key, const std::string& value) {
    Find(key).Set(key, value);
}

std::string GetExportOption(const std::string& key) {
    return Find(key).Get();
}

std::vector<std::string> ExportOptionKeys() {
    std::vector<std::string> keys;
    for (const auto& entry : Properties())
        keys.push_back(entry.first);
    return keys;
}

bool IsSecretExportOption(const std::string& key) {
    std::string l = Lower(key);
    return l == "pdf.ownerpassword" || l == "pdf.userpassword";
}

} // namespace repex
