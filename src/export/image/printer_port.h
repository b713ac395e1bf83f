// A printer port opened as a file: the dot-matrix writer sends its bytes
// straight to it when the report names no output file. The port is the path
// the options name (a device node such as /dev/usb/lp0, or a named pipe a
// spooler reads); it is opened for writing exactly as named, and every write
// goes out at once, unbuffered.
#pragma once

#include <string>
#include <string_view>

namespace repex {

class PrinterPort {
public:
    PrinterPort() = default;
    ~PrinterPort(); // closes quietly
    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;

    // Creates or truncates a regular file; a device or pipe is opened as it
    // is (opening a pipe waits for its reader). Throws PrintError naming the
    // port when it cannot be opened.
    void Open(const std::string& port);
    void Write(std::string_view bytes);
    // Throws PrintError when the last bytes cannot be delivered.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    std::string port_;
    int fd_ = -1;
};

} // namespace repex
