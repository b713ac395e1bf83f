#include "export/framework/options_component.h"

#include "platform/settings.h"

namespace repex {

TExportOptions::TExportOptions() {
    const TReportExportItems all = TReportExportItems::All();
    const int screen = ScreenPixelsPerInch();

    PDF.SetItemsToExport(all);
    using P = TPDFDeviceOptions;
    PDF.Set(&P::Author, std::string());
    PDF.Set(&P::Creator, std::string());
    PDF.Set(&P::Keywords, std::string());
    PDF.Set(&P::Subject, std::string());
    PDF.Set(&P::Title, std::string());
    PDF.Set(&P::OwnerPassword, std::string());
    PDF.Set(&P::UserPassword, std::string());
    PDF.Set(&P::CompressImages, true);
    PDF.Set(&P::FastCompression, false);
    PDF.Set(&P::ScaleImages, true);
    PDF.SetVisible(true);
    PDF.Set(&P::PixelsPerInch, screen);
    PDF.Set(&P::PixelFormat, TPixelFormat::pf24bit);
    PDF.Set(&P::Permissions, TPDFPermissions::All());
    PDF.Set(&P::AutoEmbedFonts, true);
    // The list is cleared on the component only; the holder keeps its own.

    Excel.SetItemsToExport(all);
    Excel.Set(&TXLSDeviceOptions::ColSpacing, 16934);
    Excel.SetVisible(true);
    Excel.Set(&TXLSDeviceOptions::FormatChars, std::string());
    Excel.Set(&TXLSDeviceOptions::AutoConvertToNumber, true);

    Lotus.SetItemsToExport(all);
    Lotus.Set(&TWK1DeviceOptions::ColSpacing, 16934);
    Lotus.SetVisible(true);
    Quattro.SetItemsToExport(all);
    Quattro.Set(&TWQ1DeviceOptions::ColSpacing, 16934);
    Quattro.SetVisible(true);

    auto html = [&](auto& group) {
        using H = THTMLDeviceOptions;
        group.SetItemsToExport(all);
        group.Set(&H::BackLink, std::string("&lt&lt"));
        group.Set(&H::ForwardLink, std::string("&gt&gt"));
        group.Set(&H::PixelFormat, TPixelFormat::pf8bit);
        group.Set(&H::ShowLinks, true);
        group.Set(&H::UseTextFileName, false);
        group.SetVisible(true);
        group.Set(&H::ZoomableImages, false);
    };
    html(HTML);
    html(XHTML);

    RTF.SetItemsToExport(all);
    RTF.SetVisible(true);
    RTF.Set(&TRTFDeviceOptions::UseTextBox, true);

    using G = TGraphicDeviceOptions;
    Graphic.SetItemsToExport(all);
    Graphic.Set(&G::PixelFormat, TPixelFormat::pf8bit);
    Graphic.Set(&G::PixelsPerInch, screen);
    Graphic.Set(&G::UseTextFileName, false);
    Graphic.SetVisible(true);
    Graphic.Set(&G::GrayScale, false);

    using D = TPRNDeviceOptions;
    DotMatrix.SetItemsToExport(all);
    DotMatrix.SetVisible(true);
    DotMatrix.Set(&D::Port, std::string("LPT1"));
    DotMatrix.Set(&D::CharsPerInch, TPRNCharSpacing::cs10CPI);
    DotMatrix.Set(&D::LinesPerInch, TPRNLineSpacing::ls6LPI);
}

void TExportOptions::Loaded() {
    HTML.CopyToGlobal();
    XHTML.CopyToGlobal();
    RTF.CopyToGlobal();
    Lotus.CopyToGlobal();
    Quattro.CopyToGlobal();
    Excel.CopyToGlobal();
    Graphic.CopyToGlobal();
    PDF.CopyToGlobal();
    DotMatrix.CopyToGlobal();
}

} // namespace repex
