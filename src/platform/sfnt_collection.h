// TrueType collections (.ttc) hold several faces sharing tables. Writers
// that embed a font need one face as a standalone font file; this rebuilds
// it from the collection with its own table directory and checksums.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace repex {

// True when the bytes start with a collection header ("ttcf").
bool IsFontCollection(std::string_view data);

// The face at `index` of a collection as a standalone sfnt file: the face's
// tables copied in tag order, each at a four-byte boundary and padded with
// zeros, with recomputed table checksums and head.checkSumAdjustment.
// Returns an empty string when the collection is malformed or has no such
// face.
std::string ExtractCollectionFace(std::string_view collection, int index);

// The sfnt checksum of a block: the sum of its big-endian 32-bit words, the
// last one padded with zeros.
uint32_t SfntChecksum(std::string_view block);

} // namespace repex
