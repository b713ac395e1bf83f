#include "export/registration.h"

#include "device/device_registry.h"
#include "export/einvoice/cii_file_device.h"
#include "export/framework/device_options.h"
#include "export/framework/export_device.h"
#include "export/html/html_device.h"
#include "export/image/graphic_device.h"
#include "export/image/prn_device.h"
#include "export/pdf/pdf_device.h"
#include "export/rtf/rtf_device.h"
#include "export/spreadsheet/wk1_device.h"
#include "export/spreadsheet/wq1_device.h"
#include "export/spreadsheet/xls_device.h"
#include "export/spreadsheet/xlsx_device.h"
#include "export/text/text_file_device.h"

// Writers: add the header of each writer here and one line in the table.

namespace repex {

namespace {

// Ties a writer class to its option object and registers it while the
// object says it is visible.
void Register(TExportDeviceOptions& options, const DeviceClass& deviceClass) {
    options.SetDeviceClass(deviceClass);
    if (options.Visible) DeviceRegistry::Instance().Register(deviceClass);
}

} // namespace

// The built-in writers, in the order the library registers them.
void RegisterBuiltinDevices() {
    [[maybe_unused]] ExportOptionsHolder& options = GlobalExportOptions();
    Register(options.Lotus, MakeDeviceClass<TWK1Device>());
    Register(options.Quattro, MakeDeviceClass<TWQ1Device>());
    Register(options.Excel, MakeDeviceClass<TXLSDevice>());
    Register(options.XLSX, MakeDeviceClass<TXLSXDevice>());
    Register(options.Graphic, MakeDeviceClass<TGraphicDevice>());
    Register(options.HTML, MakeDeviceClass<THTMLDevice>());
    Register(options.XHTML, MakeDeviceClass<TXHTMLDevice>());
    Register(options.RTF, MakeDeviceClass<TRTFDevice>());
    Register(options.PDF, MakeDeviceClass<TPDFDevice>());
    Register(options.DotMatrix, MakeDeviceClass<TPRNDevice>());
    // The plain-text device has no option object: always registered.
    DeviceRegistry::Instance().Register(MakeDeviceClass<TppReportTextFileDevice>());
    // The e-invoice XML alone has no options either.
    DeviceRegistry::Instance().Register(MakeDeviceClass<TCIIFileDevice>());
}

void UnregisterBuiltinDevices() {
    DeviceRegistry::Instance().Clear();
    FreeGlobalExportOptions();
}

} // namespace repex
