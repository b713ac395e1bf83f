/*
 * Ties the visibility setting to device registration and keeps the single options holder, created
 * on first use; references to it end with FreeGlobalExportOptions.
 */
#include "export/framework/device_options.h"

namespace repex {

void TExportDeviceOptions::SetVisible(bool value) {
    Visible = value;
    // Without a factory there is no writer to register, so only the field changes.
    if (!deviceClass_.Create) return;
    if (value)
        DeviceRegistry::Instance().Register(deviceClass_);
    else
        DeviceRegistry::Instance().Unregister(deviceClass_.DeviceTypeName);
}

namespace {
std::unique_ptr<ExportOptionsHolder>& Holder() {
    static std::unique_ptr<ExportOptionsHolder> holder;
    return holder;
}
} // namespace

ExportOptionsHolder& GlobalExportOptions() {
    auto& holder = Holder();
    if (!holder) holder = std::make_unique<ExportOptionsHolder>();
    return *holder;
}

void FreeGlobalExportOptions() {
    Holder().reset();
}

} // namespace repex
