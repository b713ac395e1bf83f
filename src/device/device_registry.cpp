/*
 * Keeps its own heap copies of device classes in a vector and finds them by comparing names
 * exactly, one after another. Register and Create both go through Find, so the first entry of a
 * name stays in force until it is removed.
 */
#include "device/device_registry.h"

#include <algorithm>

#include "platform/errors.h"

namespace repex {

DeviceRegistry& DeviceRegistry::Instance() {
    static DeviceRegistry registry;
    return registry;
}

void DeviceRegistry::Register(const DeviceClass& deviceClass) {
    if (Find(deviceClass.DeviceTypeName)) return;
    // Each copy has its own allocation, so pointers from Find and Classes survive growth of the
    // vector; Unregister and Clear end them.
    classes_.push_back(std::make_unique<DeviceClass>(deviceClass));
}

void DeviceRegistry::Unregister(const std::string& deviceTypeName) {
    std::erase_if(classes_, [&](const auto& c) { return c->DeviceTypeName == deviceTypeName; });
}

void DeviceRegistry::Clear() {
    classes_.clear();
}

const DeviceClass* DeviceRegistry::Find(const std::string& deviceTypeName) const {
    for (const auto& c : classes_)
        if (c->DeviceTypeName == deviceTypeName) return c.get();
    return nullptr;
}

std::unique_ptr<TppDevice> DeviceRegistry::Create(const std::string& deviceTypeName) const {
    const DeviceClass* c = Find(deviceTypeName);
    if (!c) throw Error("No device is registered under the name \"" + deviceTypeName + "\".");
    return c->Create();
}

std::vector<const DeviceClass*> DeviceRegistry::Classes() const {
    std::vector<const DeviceClass*> out;
    for (const auto& c : classes_)
        out.push_back(c.get());
    return out;
}

} // namespace repex
