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
#include "export/framework/option_table.h"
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
// Where a workbook writes the rows of the page header and footer: on every
// page (as the Excel worksheet), once (the first page's header, the last
// page's footer), or not at all.
enum class TXLSXPageBands : uint8_t { pbEveryPage, pbOnce, pbNone };
// The archival level a PDF is written to: a plain PDF, PDF/A-2b (ISO
// 19005-2, visual appearance) or PDF/A-3b (ISO 19005-3, which also carries
// attached files such as an invoice's XML).
enum class TPDFConformance : uint8_t { pcNone, pcPDFA2b, pcPDFA3b };

// A field of an option class, as its row in option_table.h declares it.
#define REPEX_DECLARE_OPTION(Class, Type, Name, Initial, ...) Type Name = Initial;
#define REPEX_COPY_OPTION(Class, Type, Name, ...) Name = other.Name;

class TExportDeviceOptions {
public:
    TExportDeviceOptions() = default;
    TExportDeviceOptions(const TExportDeviceOptions&) = default;
    // Assignment copies the settings; the tie to the writer class stays with
    // the object (and Visible takes effect only through SetVisible).
    TExportDeviceOptions& operator=(const TExportDeviceOptions& other) {
        REPEX_COMMON_OPTIONS(REPEX_COPY_OPTION)
        return *this;
    }
    virtual ~TExportDeviceOptions() = default;

    // Visible, ItemsToExport.
    REPEX_COMMON_OPTIONS(REPEX_DECLARE_OPTION)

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

// The fields of each class are the rows of its list in option_table.h.
class THTMLDeviceOptions : public TExportDeviceOptions {
public:
    REPEX_HTML_OPTIONS(REPEX_DECLARE_OPTION)
};

class TXHTMLDeviceOptions : public THTMLDeviceOptions {};

class TRTFDeviceOptions : public TExportDeviceOptions {
public:
    REPEX_RTF_OPTIONS(REPEX_DECLARE_OPTION)
};

class TWK1DeviceOptions : public TExportDeviceOptions {
public:
    REPEX_WK1_OPTIONS(REPEX_DECLARE_OPTION)
};

class TWQ1DeviceOptions : public TExportDeviceOptions {
public:
    REPEX_WQ1_OPTIONS(REPEX_DECLARE_OPTION)
};

class TXLSDeviceOptions : public TExportDeviceOptions {
public:
    REPEX_XLS_OPTIONS(REPEX_DECLARE_OPTION)
};

class TXLSXDeviceOptions : public TXLSDeviceOptions {
public:
    REPEX_XLSX_OPTIONS(REPEX_DECLARE_OPTION)
};

class TGraphicDeviceOptions : public TExportDeviceOptions {
public:
    REPEX_GRAPHIC_OPTIONS(REPEX_DECLARE_OPTION)
};

class TPDFDeviceOptions : public TExportDeviceOptions {
public:
    REPEX_PDF_OPTIONS(REPEX_DECLARE_OPTION)
};

class TPRNDeviceOptions : public TExportDeviceOptions {
public:
    REPEX_PRN_OPTIONS(REPEX_DECLARE_OPTION)
};

#undef REPEX_DECLARE_OPTION
#undef REPEX_COPY_OPTION

// The global holder: one option object per writer.
class ExportOptionsHolder {
public:
    // Every option at its initial value (every ItemsToExport all seven
    // kinds). The fields are the groups of REPEX_OPTION_GROUPS.
    THTMLDeviceOptions HTML;
    TXHTMLDeviceOptions XHTML;
    TRTFDeviceOptions RTF;
    TWK1DeviceOptions Lotus;
    TWQ1DeviceOptions Quattro;
    TXLSDeviceOptions Excel;
    TXLSXDeviceOptions XLSX;
    TGraphicDeviceOptions Graphic;
    TPDFDeviceOptions PDF;
    TPRNDeviceOptions DotMatrix;

    // The ten objects, in the order above.
    std::vector<TExportDeviceOptions*> All() {
#define REPEX_GROUP_ADDRESS(Field, ...) &Field,
        return {REPEX_OPTION_GROUPS(REPEX_GROUP_ADDRESS)};
#undef REPEX_GROUP_ADDRESS
    }
};

// Creates the holder on first use.
ExportOptionsHolder& GlobalExportOptions();
// Frees it (library unload); the next GlobalExportOptions() starts afresh
// with the initial values.
void FreeGlobalExportOptions();

} // namespace repex
