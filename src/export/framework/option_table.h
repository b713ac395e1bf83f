// Every export option, declared once. Each row gives the option's class,
// type and name, its initial value (what the holder holds before any options
// component exists), the value the options component assigns when it is
// made, the preview window's stored value, and flags; the `--option`
// spelling is the group's key, a full stop and the name. The option classes
// (device_options.h), the options component, the presets and
// SetExportOption are all expanded from these lists, so adding an option is
// adding one row.
//
//   kKeep   in the component column: the component does not assign the
//           option when it is made (the holder keeps what it had until the
//           component is loaded); in the window column: the window stores no
//           value, so the component's value stands.
//   kSecret the value is a secret: never echoed, not taken from a command line.
//   InRange(lo, hi)  a whole number from lo to hi: beyond them a picture
//           size or a column count overflows or cannot be allocated.
//
// The html and xhtml groups share THTMLDeviceOptions; their rows carry the
// window's value for each (html first).
//
// Options past the stored settings of the preview window (BaseURL,
// SubsetFonts, Conformance, Attachments, Tagged, PDFUA) have no component or
// window value:
// their initial one holds.
#pragma once

#include <string>
#include <vector>

#include "export/framework/report_item.h"
#include "platform/bitmap.h"
#include "platform/settings.h"

namespace repex {

// "No value in this column."
struct KeepValue {};
inline constexpr KeepValue kKeep{};

// The flags column: whether the value is secret, and the range of a number.
struct OptionFlags {
    bool Secret = false;
    long long Min = 0, Max = 0; // Min > Max: no range (not a number)
};
inline constexpr OptionFlags kPlain{false, 1, 0};
inline constexpr OptionFlags kSecret{true, 1, 0};
constexpr OptionFlags InRange(long long min, long long max) {
    return {false, min, max};
}

// A list of font names as an option value.
template <class... S> std::vector<std::string> FontNames(S... names) {
    return {std::string(names)...};
}

// clang-format off

// Options of every group (fields of TExportDeviceOptions).
//  class                 type                 name           initial                    component                  window                     flags
#define REPEX_COMMON_OPTIONS(X) \
  X(TExportDeviceOptions, bool,                Visible,       true,                      true,                      true,                      kPlain) \
  X(TExportDeviceOptions, TReportExportItems,  ItemsToExport, TReportExportItems::All(), TReportExportItems::All(), TReportExportItems::All(), kPlain)

//  class               type          name              initial               component             window (html)          flags   window (xhtml)
#define REPEX_HTML_OPTIONS(X) \
  X(THTMLDeviceOptions, TPixelFormat, PixelFormat,      TPixelFormat::pf8bit, TPixelFormat::pf8bit, TPixelFormat::pf4bit,  kPlain, TPixelFormat::pf8bit) \
  X(THTMLDeviceOptions, std::string,  BackLink,         "&lt&lt",             "&lt&lt",             "&lt&lt",              kPlain, "&lt&lt") \
  X(THTMLDeviceOptions, std::string,  ForwardLink,      "&gt&gt",             "&gt&gt",             "&gt&gt",              kPlain, "&gt&gt") \
  X(THTMLDeviceOptions, bool,         UseTextFileName,  false,                false,                true,                  kPlain, false) \
  X(THTMLDeviceOptions, bool,         ZoomableImages,   false,                false,                false,                 kPlain, false) \
  X(THTMLDeviceOptions, bool,         ShowLinks,        true,                 true,                 false,                 kPlain, true) \
  X(THTMLDeviceOptions, bool,         SingleFileOutput, false,                kKeep,                true,                  kPlain, false) \
  X(THTMLDeviceOptions, std::string,  BaseURL,          "",                   kKeep,                kKeep,                 kPlain, kKeep)

// BinaryPictures writes picture bytes raw after "\bin" (half the size of
// hexadecimal, which pandoc and unrtf cannot read past).
//  class              type  name             initial component window flags
#define REPEX_RTF_OPTIONS(X) \
  X(TRTFDeviceOptions, bool, RichTextAsImage, true,   kKeep,    false, kPlain) \
  X(TRTFDeviceOptions, bool, UseTextBox,      true,   true,     true,  kPlain) \
  X(TRTFDeviceOptions, bool, BinaryPictures,  false,  kKeep,    kKeep, kPlain)

// ColSpacing in micrometres.
#define REPEX_WK1_OPTIONS(X) \
  X(TWK1DeviceOptions, int, ColSpacing, 16934, 16934, 16934, InRange(100, 1000000))
#define REPEX_WQ1_OPTIONS(X) \
  X(TWQ1DeviceOptions, int, ColSpacing, 16934, 16934, 16934, InRange(100, 1000000))

#define REPEX_XLS_OPTIONS(X) \
  X(TXLSDeviceOptions, int,         ColSpacing,          16934, 16934, 16934, InRange(100, 1000000)) \
  X(TXLSDeviceOptions, bool,        RowSizing,           false, kKeep, false, kPlain) \
  X(TXLSDeviceOptions, std::string, FormatChars,         "",    "",    kKeep, kPlain) \
  X(TXLSDeviceOptions, bool,        AutoConvertToNumber, true,  true,  true,  kPlain)

// What the Office Open XML workbook adds to the Excel options: the
// worksheet's name, the first page header's rows frozen at the top, the
// columns as wide as the grid's, and the page header and footer on every
// page (the Excel worksheet's rows), once or not at all.
#define REPEX_XLSX_OPTIONS(X) \
  X(TXLSXDeviceOptions, std::string, SheetName,            "Report", "Report", kKeep, kPlain) \
  X(TXLSXDeviceOptions, bool,        FreezeHeaderRows,     false,    false,    kKeep, kPlain) \
  X(TXLSXDeviceOptions, bool,        ColumnWidthsFromGrid, true,     true,     kKeep, kPlain) \
  X(TXLSXDeviceOptions, TXLSXPageBands, PageBands, TXLSXPageBands::pbEveryPage, TXLSXPageBands::pbEveryPage, kKeep, kPlain)
// The xlsx group holds the Excel rows and its own.
#define REPEX_XLSX_GROUP_OPTIONS(X) REPEX_XLS_OPTIONS(X) REPEX_XLSX_OPTIONS(X)

//  class                  type          name             initial                component              window                flags
#define REPEX_GRAPHIC_OPTIONS(X) \
  X(TGraphicDeviceOptions, TPixelFormat, PixelFormat,     TPixelFormat::pf8bit,  TPixelFormat::pf8bit,  TPixelFormat::pf8bit, kPlain) \
  X(TGraphicDeviceOptions, bool,         UseTextFileName, false,                 false,                 true,                 kPlain) \
  X(TGraphicDeviceOptions, int,          PixelsPerInch,   ScreenPixelsPerInch(), ScreenPixelsPerInch(), 96,                   InRange(1, 1200)) \
  X(TGraphicDeviceOptions, bool,         GrayScale,       false,                 false,                 false,                kPlain)

//  class              type                      name             initial                  component                window                                           flags
#define REPEX_PDF_OPTIONS(X) \
  X(TPDFDeviceOptions, std::string,              Creator,         "repex",                 "",                      kKeep,                                           kPlain) \
  X(TPDFDeviceOptions, std::string,              Title,           "",                      "",                      kKeep,                                           kPlain) \
  X(TPDFDeviceOptions, std::string,              Author,          "repex",                 "",                      kKeep,                                           kPlain) \
  X(TPDFDeviceOptions, std::string,              Keywords,        "",                      "",                      kKeep,                                           kPlain) \
  X(TPDFDeviceOptions, std::string,              Subject,         "",                      "",                      kKeep,                                           kPlain) \
  X(TPDFDeviceOptions, bool,                     FastCompression, false,                   false,                   false,                                           kPlain) \
  X(TPDFDeviceOptions, bool,                     CompressImages,  true,                    true,                    true,                                            kPlain) \
  X(TPDFDeviceOptions, bool,                     ScaleImages,     true,                    true,                    true,                                            kPlain) \
  X(TPDFDeviceOptions, TPixelFormat,             PixelFormat,     TPixelFormat::pf24bit,   TPixelFormat::pf24bit,   TPixelFormat::pf24bit,                           kPlain) \
  X(TPDFDeviceOptions, bool,                     RichTextAsImage, true,                    kKeep,                   true,                                            kPlain) \
  X(TPDFDeviceOptions, int,                      PixelsPerInch,   ScreenPixelsPerInch(),   ScreenPixelsPerInch(),   96,                                              InRange(1, 1200)) \
  X(TPDFDeviceOptions, std::string,              OwnerPassword,   "",                      "",                      kKeep,                                           kSecret) \
  X(TPDFDeviceOptions, std::string,              UserPassword,    "",                      "",                      kKeep,                                           kSecret) \
  X(TPDFDeviceOptions, TPDFPermissions,          Permissions,     TPDFPermissions::All(),  TPDFPermissions::All(),  TPDFPermissions::All(),                          kPlain) \
  X(TPDFDeviceOptions, bool,                     AutoEmbedFonts,  true,                    true,                    true,                                            kPlain) \
  X(TPDFDeviceOptions, std::vector<std::string>, FontsToEmbed,    FontNames(),             kKeep,                   FontNames("AR MingtiM BIG-5", "MS Sans Serif"),  kPlain) \
  X(TPDFDeviceOptions, bool,                     SubsetFonts,     true,                    kKeep,                   kKeep,                                           kPlain) \
  X(TPDFDeviceOptions, TPDFConformance,          Conformance,     TPDFConformance::pcNone, kKeep,                   kKeep,                                           kPlain) \
  X(TPDFDeviceOptions, std::vector<std::string>, Attachments,     std::vector<std::string>{},         kKeep,                   kKeep,                                           kPlain) \
  X(TPDFDeviceOptions, bool,                     Tagged,          false,                   kKeep,                   kKeep,                                           kPlain) \
  X(TPDFDeviceOptions, bool,                     PDFUA,           false,                   kKeep,                   kKeep,                                           kPlain)

//  class              type             name            initial                   component                 window                    flags
#define REPEX_PRN_OPTIONS(X) \
  X(TPRNDeviceOptions, std::string,     Port,           "LPT1",                   "LPT1",                   "LPT1",                   kPlain) \
  X(TPRNDeviceOptions, TPRNCharSpacing, CharsPerInch,   TPRNCharSpacing::cs10CPI, TPRNCharSpacing::cs10CPI, TPRNCharSpacing::cs10CPI, kPlain) \
  X(TPRNDeviceOptions, TPRNLineSpacing, LinesPerInch,   TPRNLineSpacing::ls6LPI,  TPRNLineSpacing::ls6LPI,  TPRNLineSpacing::ls6LPI,  kPlain) \
  X(TPRNDeviceOptions, bool,            ContinousPaper, false,                    kKeep,                    false,                    kPlain)

// The groups, in the holder's order: the holder's field, its class, the key
// of `--option`, its rows, and which window column of the rows it takes (0
// the first; 1 the xhtml column of the html rows).
#define REPEX_OPTION_GROUPS(G) \
  G(HTML,      THTMLDeviceOptions,    html,      REPEX_HTML_OPTIONS,    0) \
  G(XHTML,     TXHTMLDeviceOptions,   xhtml,     REPEX_HTML_OPTIONS,    1) \
  G(RTF,       TRTFDeviceOptions,     rtf,       REPEX_RTF_OPTIONS,     0) \
  G(Lotus,     TWK1DeviceOptions,     lotus,     REPEX_WK1_OPTIONS,     0) \
  G(Quattro,   TWQ1DeviceOptions,     quattro,   REPEX_WQ1_OPTIONS,     0) \
  G(Excel,     TXLSDeviceOptions,     excel,     REPEX_XLS_OPTIONS,     0) \
  G(XLSX,      TXLSXDeviceOptions,    xlsx,      REPEX_XLSX_GROUP_OPTIONS, 0) \
  G(Graphic,   TGraphicDeviceOptions, graphic,   REPEX_GRAPHIC_OPTIONS, 0) \
  G(PDF,       TPDFDeviceOptions,     pdf,       REPEX_PDF_OPTIONS,     0) \
  G(DotMatrix, TPRNDeviceOptions,     dotmatrix, REPEX_PRN_OPTIONS,     0)

// clang-format on

} // namespace repex
