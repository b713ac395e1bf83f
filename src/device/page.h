// A generated page: its page definition and its draw commands in drawing
// order. A page owns its draw commands; the engine hands it to the device
// and frees it afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/document_file.h"
#include "device/draw_command.h"

namespace repex {

enum class TppPrinterOrientation : uint8_t { poPortrait, poLandscape };

struct TppPageDef {
    int mmWidth = 210079;
    int mmHeight = 297127;
    int mmMarginLeft = 6350;
    int mmMarginRight = 6350;
    int mmMarginTop = 6350;
    int mmMarginBottom = 6350;
    std::string PaperName = "A4";
};

struct TppPagePrinterSetup {
    TppPrinterOrientation Orientation = TppPrinterOrientation::poPortrait;
    std::string PrinterName;
};

class TppPage {
public:
    TppPageDef PageDef;
    TppPagePrinterSetup PrinterSetup;
    std::string DocumentName = "Report";
    // The report's language as a BCP 47 tag ("de-DE"); empty when unknown.
    std::string Language;
    bool LastPage = false;
    int AbsolutePageNo = 1;    // from 1
    int AbsolutePageCount = 0; // 0 while the count is not known yet
    // False for pages produced only to count (the first of two passes);
    // devices treat them as message pages.
    bool Final = true;
    // The files the document carries (document_file.h), on its first page.
    TppDocumentFiles DocumentFiles;

    int DrawCommandCount() const { return static_cast<int>(commands_.size()); }
    TppDrawCommand& DrawCommand(int i) const { return *commands_[i]; }
    // Appends a command; returns it for filling in.
    template <class T> T& Add(std::unique_ptr<T> command) {
        T& ref = *command;
        commands_.push_back(std::move(command));
        return ref;
    }
    template <class T> T& Add() { return Add(std::make_unique<T>()); }

private:
    std::vector<std::unique_ptr<TppDrawCommand>> commands_;
};

} // namespace repex
