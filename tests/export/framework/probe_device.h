// A device that records the calls the export base makes, for the tests.
#pragma once

#include <string>
#include <vector>

#include "export/framework/export_device.h"

namespace repex::testing {

// Plain copies of an item's fields, so a test can look at them after the band and its items are
// gone. ProcessBand fills the struct by position, so the order of the fields must match the list
// there.
struct RecordedItem {
    TReportItemType Type;
    int Row, Top, Left, Width, Height, ContentLeft, ContentWidth, DrawIndex;
};

class ProbeDevice : public TExportDevice {
public:
    // Static, so a test can read the record without holding the device object. The record
    // therefore also carries over from one job to the next until Reset is called.
    static inline std::vector<std::string> Calls;
    static inline std::vector<std::vector<RecordedItem>> Bands;
    static inline bool BandPerPage = false;

    static void Reset() {
        Calls.clear();
        Bands.clear();
        BandPerPage = false;
    }

    std::string DeviceTypeName() const override { return "ProbeFile"; }
    std::string FileExtension() const override { return "PRB"; }
    std::string FileFilter() const override { return "Probe files|*.PRB"; }
    std::string FileDescription(int) const override { return "Probe File"; }

    void BeginJob() override {
        TExportDevice::BeginJob();
        // Set after the base class has begun the job, so that nothing the base does there can
        // override it.
        if (BandPerPage) BandByRow = false;
        Calls.push_back("BeginJob");
    }
    void FinishJob() override {
        // Recorded before the base call, unlike in BeginJob, so calls the base makes while
        // finishing would be listed after this entry.
        Calls.push_back("FinishJob");
        TExportDevice::FinishJob();
    }
    void BeginPage() override {
        TExportDevice::BeginPage();
        // The base runs first, so PageNo is the number it holds for the page now starting.
        Calls.push_back("BeginPage " + std::to_string(PageNo));
    }
    void FinishPage() override { Calls.push_back("FinishPage"); }
    void BeginBand() override {
        TExportDevice::BeginBand();
        Calls.push_back("BeginBand");
    }
    void FinishBand() override { Calls.push_back("FinishBand"); }
    void ProcessBand(TReportBand& band) override {
        Calls.push_back("ProcessBand " + std::to_string(band.size()));
        std::vector<RecordedItem> items;
        for (const TReportItem* i : band)
            items.push_back({i->ItemType, i->Row, i->Top, i->Left, i->Width, i->Height,
                             i->ContentLeft, i->ContentWidth, i->DrawIndex});
        // An empty band adds an empty list too, which keeps Bands in step with the ProcessBand
        // calls.
        Bands.push_back(items);
        WriteOutput("band\n");
    }
};

} // namespace repex::testing
