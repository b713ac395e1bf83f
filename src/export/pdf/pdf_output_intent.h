// The output intent of an archival file: the colour space its device
// colours (DeviceRGB, DeviceGray) mean, sRGB, given by an ICC profile that
// is embedded in the file. repex takes the profile from the system (Debian's
// icc-profiles-free), or from the file REPEX_SRGB_PROFILE names.
#pragma once

#include <string>

namespace repex {

class TPDFObjectWriter;

// The bytes of the sRGB profile; throws PrintError naming the places looked
// at when none is there or the file is no RGB display profile.
std::string SRGBProfile();

// The catalog's "/OutputIntents [ ... ]" entry for the profile object.
std::string OutputIntentsEntry(int profileObject);

// Writes the profile as ICC stream `profileObject` (three components).
void WriteOutputProfile(TPDFObjectWriter& w, int profileObject, const std::string& profile);

} // namespace repex
