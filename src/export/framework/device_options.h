// The settings every writer reads at BeginJob: one option object per writer,
// held by the one global holder. Visible makes a writer available: switching
// it registers or unregisters the writer's device class.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/device_registry.h"
#include "export/framework/report_item.h"
#include "platform/bitmap.h"

namespace repex {

enum class TPDFPermission : uint8_t { ppPrint, ppModify, ppCopy, ppModifyAnnot };

// A set of TPDFPermission, bit n for ordinal n (all four = 15).
class TPDFPermissions {
public:
    constexpr TPDFPermissions() = default;
    constexpr explicit TPDFPermissions(uint8_t bits) : bits_(bits & 0x0F) {}
    static constexpr TPDFPermissions All() { return TPDFPermissions(0x0F); }
    constexpr bool Contains(TPDFPermission p) const { return bits_ & (1u << unsigned(p)); }
    constexpr void Include(TPDFPermission p) { bits_ |= uint8_t(1u << unsigned(p)); }
    constexpr void Exclude(TPDFPermission p) { bits_ &= uint8_t(~(1u << unsigned(p))); }
    constexpr uint8_t Bits() const { return bits_; }
    constexpr bool operator==(const TPDFPermissions&) const = default;

private:
    uint8_t bits_ = 0;
};

enum class TPRNCharSpacing : uint8_t { cs10CPI, cs12CPI, cs15CPI, csCondensed };
enum class TPRNLineSpacing : uint8_t { ls6LPI, ls8LPI };

class TExportDeviceOptions {
public:
    TExportDeviceOptions() = default;
    TExportDeviceOptions(const TExportDeviceOptions&) = default;
    // Assignment copies the settings; the tie to the writer class stays with
    // the object (and Visible takes effect only through SetVisible).
    TExportDeviceOptions& operator=(const TExportDeviceOptions& other) {
        Visible = other.Visible;
        ItemsToExport = other.ItemsToExport;
        return *this;
    }
    virtual ~TExportDeviceOptions() = default;

    bool Visible = true;
    TReportExportItems ItemsToExport = TReportExportItems::All();

    // Stores the value and registers (True) or unregisters (False) the
    // writer's device class with the device registry.
    virtual void SetVisible(bool value);

    // The writer class these options belong to; set by the registration
    // table when the library starts.
    void SetDeviceClass(DeviceClass deviceClass) { deviceClass_ = std::move(deviceClass); }
    const DeviceClass* GetDeviceClass() const {
        return deviceClass_.Create ? &deviceClass_ : nullptr;
    }

private:
    DeviceClass deviceClass_;
};

class THTMLDeviceOptions : public TExportDeviceOptions {
public:
    TPixelFormat PixelFormat = TPixelFormat::pf8bit;
    std::string BackLink = "&lt&lt";
    std::string ForwardLink = "&gt&gt";
    bool UseTextFileName = false;
    bool ZoomableImages = false;
    bool ShowLinks = true;
    bool SingleFileOutput = false;
    std::string BaseURL;
};

class TXHTMLDeviceOptions : public THTMLDeviceOptions {};

class TRTFDeviceOptions : public TExportDeviceOptions {
public:
    bool RichTextAsImage = true;
    bool UseTextBox = true;
};

class TWK1DeviceOptions : public TExportDeviceOptions {
public:
    int ColSpacing = 16934; // micrometres
};

class TWQ1DeviceOptions : public TExportDeviceOptions {
public:
    int ColSpacing = 16934;
};

class TXLSDeviceOptions : public TExportDeviceOptions {
public:
    int ColSpacing = 16934;
    bool RowSizing = false;
    std::string FormatChars;
    bool AutoConvertToNumber = true;
};

class TGraphicDeviceOptions : public TExportDeviceOptions {
public:
    TGraphicDeviceOptions();
    TPixelFormat PixelFormat = TPixelFormat::pf8bit;
    bool UseTextFileName = false;
    int PixelsPerInch; // the screen's
    bool GrayScale = false;
};

class TPDFDeviceOptions : public TExportDeviceOptions {
public:
    TPDFDeviceOptions();
    std::string Creator = "DOzudiDozezuz";
    std::string Title;
    std::string Author = "DOzudiDozezuz";
    std::string Keywords;
    std::string Subject;
    bool FastCompression = false;
    bool CompressImages = true;
    bool ScaleImages = true;
    TPixelFormat PixelFormat = TPixelFormat::pf24bit;
    bool RichTextAsImage = true;
    int PixelsPerInch; // the screen's
    std::string OwnerPassword;
    std::string UserPassword;
    TPDFPermissions Permissions = TPDFPermissions::All();
    bool AutoEmbedFonts = true;
    std::vector<std::string> FontsToEmbed;
};

class TPRNDeviceOptions : public TExportDeviceOptions {
public:
    std::string Port = "LPT1";
    TPRNCharSpacing CharsPerInch = TPRNCharSpacing::cs10CPI;
    TPRNLineSpacing LinesPerInch = TPRNLineSpacing::ls6LPI;
    bool ContinousPaper = false;
};

// The global holder: one option object per writer.
class ExportOptionsHolder {
public:
    ExportOptionsHolder(); // every ItemsToExport all seven kinds

    THTMLDeviceOptions HTML;
    TXHTMLDeviceOptions XHTML;
    TRTFDeviceOptions RTF;
    TWK1DeviceOptions Lotus;
    TWQ1DeviceOptions Quattro;
    TXLSDeviceOptions Excel;
    TGraphicDeviceOptions Graphic;
    TPDFDeviceOptions PDF;
    TPRNDeviceOptions DotMatrix;

    // The nine objects, in the order above.
    std::vector<TExportDeviceOptions*> All();
};

// Creates the holder on first use.
ExportOptionsHolder& GlobalExportOptions();
// Frees it (library unload); the next GlobalExportOptions() starts afresh
// with the initial values.
void FreeGlobalExportOptions();

} // namespace repex
