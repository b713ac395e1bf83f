// The one table of built-in writers: registers every export device with the
// device registry (and ties each to its option object, whose Visible switch
// registers and unregisters it). Called once when the library starts.
#pragma once

namespace repex {

void RegisterBuiltinDevices();
void UnregisterBuiltinDevices();

} // namespace repex
