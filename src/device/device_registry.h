// The registry of device classes, keyed by device type name. A report's
// DeviceType names the class that receives its job. Writers are registered
// by one explicit table when the library starts (export/registration.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/device.h"

namespace repex {

// A device class: its class-level texts and how to make one.
struct DeviceClass {
    std::string DeviceTypeName; // "PDFFile"
    std::string FileExtension;  // "PDF"
    std::string FileFilter;     // "PDF files|*.PDF|All files|*.*"
    std::string Description;    // "PDF File", for every language index
    std::function<std::unique_ptr<TppDevice>()> Create;
};

class DeviceRegistry {
public:
    static DeviceRegistry& Instance();

    // Adds a class once; a repeat registration of the same name is ignored.
    void Register(const DeviceClass& deviceClass);
    void Unregister(const std::string& deviceTypeName);
    void Clear();

    // Null when no class is registered under the name.
    const DeviceClass* Find(const std::string& deviceTypeName) const;
    // Throws Error "No device is registered under the name \"X\"." when absent.
    std::unique_ptr<TppDevice> Create(const std::string& deviceTypeName) const;
    // In registration order.
    std::vector<const DeviceClass*> Classes() const;

private:
    std::vector<std::unique_ptr<DeviceClass>> classes_;
};

} // namespace repex
