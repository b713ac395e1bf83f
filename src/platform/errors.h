// Exception types shared by every layer. Each carries the message the user
// sees; the command line and the preview window are the only places that
// catch them.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/quoted_excerpt.h"

namespace repex {

// Base of all repex errors.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A job could not go on: the output file or a page file could not be written
// ("Unable to open file: x.pdf.", "File Error: IMG0001.BMP").
class PrintError : public Error {
public:
    using Error::Error;
};

// Outside input is malformed: a template, a data file, a picture, RTF.
// The message names the file and, where there is one, the line.
class InputError : public Error {
public:
    InputError(const std::string& file, int line, const std::string& what)
        : Error(Format(file, line, what)), file_(file), line_(line), what_(what) {}
    InputError(const std::string& file, const std::string& what) : InputError(file, 0, what) {}

    const std::string& File() const { return file_; }
    int Line() const { return line_; }
    const std::string& Problem() const { return what_; }

private:
    static std::string Format(const std::string& file, int line, const std::string& what) {
        std::string s = NameInMessage(file);
        if (line > 0) s += ":" + std::to_string(line);
        if (!s.empty()) s += ": ";
        return s + what;
    }
    std::string file_;
    int line_;
    std::string what_;
};

// A picture's bytes could not be decoded.
class PictureError : public Error {
public:
    using Error::Error;
};

} // namespace repex
