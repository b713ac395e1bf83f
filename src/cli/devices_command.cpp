/*
 * Adds the subcommand that prints the device registry, either as a table or as bare names for
 * scripts. The registry is read when the command runs, not when it is added, so devices registered
 * in between are listed.
 */
#include "devices_command.h"

#include <cstdio>

#include "device/device_registry.h"
#include "export_formats.h"

namespace repex::cli {

void AddDevicesCommand(CLI::App& app) {
    CLI::App* cmd = app.add_subcommand("devices", "List the registered devices");
    // CLI11 writes to these when it parses, after this function has returned, so they must be
    // static; that also lets the callback read them without a capture.
    static bool names = false, formats = false;
    cmd->add_flag("--names", names, "Only the device names, one a line");
    cmd->add_flag("--formats", formats,
                  "Only the --format names of the registered devices, one a line");
    cmd->callback([] {
        const DeviceRegistry& registry = DeviceRegistry::Instance();
        // With both flags given, --names wins.
        if (names) {
            for (const DeviceClass* c : registry.Classes())
                std::printf("%s\n", c->DeviceTypeName.c_str());
            return;
        }
        if (formats) {
            for (const ExportFormat* f : AvailableExportFormats())
                std::printf("%s\n", f->Name.c_str());
            return;
        }
        std::printf("%-16s %-6s %-24s %s\n", "DEVICE", "EXT", "DESCRIPTION", "--format");
        for (const DeviceClass* c : DeviceRegistry::Instance().Classes()) {
            // The names of all formats that use this device, joined by commas; this local hides
            // the flag of the same name. A device no format uses gets an empty column.
            std::string formats;
            for (const ExportFormat& f : ExportFormats())
                if (f.DeviceType == c->DeviceTypeName)
                    formats += (formats.empty() ? "" : ",") + f.Name;
            std::printf("%-16s %-6s %-24s %s\n", c->DeviceTypeName.c_str(),
                        c->FileExtension.c_str(), c->Description.c_str(), formats.c_str());
        }
    });
}

} // namespace repex::cli
