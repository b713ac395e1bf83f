// Images and links: every item that is not drawn with text and path
// operators (pictures, bar codes, check marks, rich text as a picture) is
// rendered into a bitmap, shared across the job by checksum and written
// once as an image XObject; texts holding a web address become link
// annotations.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "export/framework/report_item.h"
#include "platform/bitmap.h"

namespace repex {

class TPDFDevice;
class TPicture;

// Pictures already rendered in this job, by the picture and everything that
// decides its rendering: a logo on every page is drawn and checksummed
// once, not once per page. Holds the pictures so that no address is reused.
class TPictureCache {
public:
    using Key = std::tuple<const TPicture*, int, int, bool, bool, bool>;
    const int* Find(const Key& key) const;
    void Add(const Key& key, std::shared_ptr<const TPicture> picture, int object);
    void Clear() { objects_.clear(); }

private:
    std::map<Key, std::pair<std::shared_ptr<const TPicture>, int>> objects_;
};

// The object number of the image XObject that shows the item, writing it
// first when the job has not written that bitmap yet. Throws PictureError
// naming the page and the item when the item cannot be rendered.
int ImageObjectFor(TPDFDevice& device, TReportItem& item);

// Writes the bitmap as image XObject `objectNumber`: an image mask (one bit,
// black painted with the fill colour), one-bit grey, or 8-bit RGB.
void WriteImageObject(TPDFDevice& device, int objectNumber, const Bitmap& bitmap, bool isMask);

// The web address a text holds: from "http://" (any case) to the next
// blank, without the sentence's punctuation after it; empty when there is
// none.
std::string LinkAddress(const std::string& text);

// Writes a link annotation for a non-memo text holding a web address; its
// object, or 0 when the text holds none. In a tagged file the annotation
// names its place in the structure (`structParent`, from `takeKey`) and
// says what it links to in /Contents.
int WriteLinkAnnotation(TPDFDevice& device, const TReportItem& item,
                        const std::function<int()>& takeKey = {});

} // namespace repex
