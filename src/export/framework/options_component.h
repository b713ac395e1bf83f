// The options component: the same settings as the global holder, grouped per
// format; every assignment is written through to the global holder at once.
// The preview window carries one, whose stored values are the settings of
// every export.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "export/framework/device_options.h"

namespace repex {

// One group of the component: its own copy of the values, each assignment
// also stored in the global holder's object of the same group.
template <class Options> class TControlOptions {
public:
    explicit TControlOptions(Options ExportOptionsHolder::*group) : group_(group) {}

    const Options& Values() const { return values_; }

    template <class C, class V, class A> void Set(V C::*field, const A& value) {
        static_assert(std::is_base_of_v<C, Options>);
        values_.*field = value;
        Global().*field = values_.*field;
    }
    // Visible is the one field of the base that is a Boolean: assigning it
    // registers or unregisters the writer (SetVisible).
    void Set(bool TExportDeviceOptions::*field, bool value) {
        if (field == &TExportDeviceOptions::Visible)
            SetVisible(value);
        else
            Set<TExportDeviceOptions, bool, bool>(field, value);
    }
    void SetVisible(bool value) {
        values_.Visible = value;
        Global().SetVisible(value);
    }
    void SetItemsToExport(TReportExportItems value) { Set(&Options::ItemsToExport, value); }

    // Loaded notification: Visible and every value once more to the holder.
    void CopyToGlobal() {
        Options& g = Global();
        g = values_;
        g.SetVisible(values_.Visible);
    }

private:
    Options& Global() const { return GlobalExportOptions().*group_; }
    Options ExportOptionsHolder::*group_;
    Options values_;
};

class TExportOptions {
public:
    // Assigns the component column of option_table.h through the setters,
    // so the global holder takes those values at once (PDF Author and
    // Creator become empty).
    TExportOptions();

    // After stored settings were applied: Visible of every group to the
    // holder and all values copied once more.
    void Loaded();

    TControlOptions<THTMLDeviceOptions> HTML{&ExportOptionsHolder::HTML};
    TControlOptions<TXHTMLDeviceOptions> XHTML{&ExportOptionsHolder::XHTML};
    TControlOptions<TRTFDeviceOptions> RTF{&ExportOptionsHolder::RTF};
    TControlOptions<TWK1DeviceOptions> Lotus{&ExportOptionsHolder::Lotus};
    TControlOptions<TWQ1DeviceOptions> Quattro{&ExportOptionsHolder::Quattro};
    TControlOptions<TXLSDeviceOptions> Excel{&ExportOptionsHolder::Excel};
    TControlOptions<TXLSXDeviceOptions> XLSX{&ExportOptionsHolder::XLSX};
    TControlOptions<TGraphicDeviceOptions> Graphic{&ExportOptionsHolder::Graphic};
    TControlOptions<TPDFDeviceOptions> PDF{&ExportOptionsHolder::PDF};
    TControlOptions<TPRNDeviceOptions> DotMatrix{&ExportOptionsHolder::DotMatrix};
};

} // namespace repex
