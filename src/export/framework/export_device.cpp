#include "export/framework/export_device.h"

#include <zlib.h>

#include "export/framework/conversions.h"
#include "export/framework/item_builder.h"
#include "platform/errors.h"
#include "platform/image_codec.h"
#include "platform/settings.h"

namespace repex {

void TExportDevice::BeginJob() {
    CreateFile = !NoFile;
    TppFileDevice::BeginJob();
    Buffer.clear();
    // Set again for each job, so a writer that wants the whole page as one band must clear it
    // after this call.
    BandByRow = true;
    BuildCRCTable();
    ImageList.clear();
    RowNo = 0;
    ColNo = 0;
    PageNo = 0;
    ImageNo = 0;
}

void TExportDevice::AcceptPage(TppPage& page) {
    TppFileDevice::AcceptPage(page); // decides requested / message page
    Page = &page;
    if (PageRequested() && !IsMessagePage()) ProcessPage(page);
}

void TExportDevice::FinishJob() {
    // Clearing alone may keep the capacity; the next call asks for the memory back between jobs.
    Buffer.clear();
    Buffer.shrink_to_fit();
    ImageList.clear();
    TppFileDevice::FinishJob();
}

void TExportDevice::WriteOutput(std::string_view s) {
    if (!s.empty()) Output().Write(s);
}

void TExportDevice::ProcessBand(TReportBand&) {}
void TExportDevice::BeginBand() {
    ColNo = 0;
}
void TExportDevice::FinishBand() {}
void TExportDevice::BeginPage() {
    ++PageNo;
}
void TExportDevice::FinishPage() {}

void TExportDevice::ProcessPage(TppPage& page) {
    TReportItemList list;
    BuildItemList(page, list, ItemsToExport, ChartsAsTexts);
    if (list.empty()) return;
    BeginPage();
    size_t i = 0;
    while (i < list.size()) {
        int row = list[i]->Row;
        BeginBand();
        TReportBand band;
        while (i < list.size() && (!BandByRow || list[i]->Row == row))
            band.push_back(list[i++].get());
        ProcessBand(band);
        FinishBand();
    }
    FinishPage();
    // The items go with `list`; nothing of the page remains.
}

void TExportDevice::SaveToOutput(std::string_view stream) {
    Output().Write(stream);
}

void TExportDevice::WriteToBuffer(std::string_view s) {
    Buffer.append(s);
}

void TExportDevice::BuildCRCTable() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        CRCTable[n] = c;
    }
}

uint32_t TExportDevice::StreamCRC(std::string_view stream) const {
    // Starts from 0, not from all bits set, so the value differs from the
    // standard CRC-32 of the same bytes; stored names depend on it only
    // within a job.
    // zlib's CRC-32 (the same polynomial and table, many bytes a step)
    // started from all bits set begins its register at 0 and inverts it at
    // the end: the same value, an image of a page checked in a fraction of
    // the time.
    if (stream.empty()) return 0xFFFFFFFFu; // zlib takes no bytes at no address as 0
    return uint32_t(
        crc32_z(0xFFFFFFFFul, reinterpret_cast<const Bytef*>(stream.data()), stream.size()));
}

int TExportDevice::FindImage(std::string_view encoded, const std::string& fileName) {
    uint32_t c = StreamCRC(encoded);
    for (size_t i = 0; i < ImageList.size(); ++i)
        if (ImageList[i].CRC == c) return static_cast<int>(i);
    ImageList.push_back({fileName, c});
    return -1;
}

int TExportDevice::FindImage(const Bitmap& graphic, const std::string& fileName, bool asBitmap) {
    return FindImage(asBitmap ? EncodeBmp(graphic) : EncodeJpeg(graphic), fileName);
}

std::string TExportDevice::SaveJPEGImage(const Bitmap& bitmap, bool nameFromReport) {
    // Images of a page are drawn at screen resolution.
    return StoreImage(EncodeJpeg(bitmap, /*grayscale=*/false, ScreenPixelsPerInch()), ".JPG",
                      nameFromReport);
}

std::string TExportDevice::SavePNGImage(const Bitmap& bitmap, bool nameFromReport) {
    return StoreImage(EncodePng(bitmap), ".PNG", nameFromReport);
}

std::string TExportDevice::StoreImage(const std::string& encoded, const std::string& extension,
                                      bool nameFromReport) {
    std::string name =
        NumberedFileName(nameFromReport ? ChangeFileExt(FileName(), extension) : "IMG" + extension,
                         ImageNo, /*withPath=*/false);
    // A new picture is entered in the list under this name before its file is written. ImageNo
    // moves on only for new pictures, so repeats leave no gaps: IMG0000.JPG, a repeat of it, then
    // IMG0001.JPG.
    int index = FindImage(encoded, name);
    if (index >= 0) return ImageList[index].FileName;
    ++ImageNo;
    WriteBesideOutput(ExtractFileDir(FileName()) + name, encoded);
    return name;
}

} // namespace repex
