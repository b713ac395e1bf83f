/*
 * Finds an sRGB ICC profile on disk, checks its header and embeds it as the stream that the
 * catalog's output intent refers to. OutputIntentsEntry and WriteOutputProfile must be given the
 * same object number, taken from NewObject beforehand, since the writer refuses a number it never
 * handed out.
 */
#include "export/pdf/pdf_output_intent.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "export/pdf/pdf_object_writer.h"
#include "platform/errors.h"
#include "platform/whole_file.h"

namespace repex {

namespace {

// Where Debian's packages put an sRGB profile: icc-profiles-free, colord.
const char* const kSystemProfiles[] = {"/usr/share/color/icc/sRGB.icc",
                                       "/usr/share/color/icc/colord/sRGB.icc"};

// An ICC profile's header: its size first, "acsp" at 36, the device class
// at 12 and the colour space at 16.
bool IsRGBProfile(const std::string& p) {
    // The size test must come first: compare throws when its position lies past the end of a short
    // file.
    if (p.size() < 128 || p.compare(36, 4, "acsp") != 0 || p.compare(16, 4, "RGB ") != 0)
        return false;
    return p.compare(12, 4, "mntr") == 0 || p.compare(12, 4, "prtr") == 0 ||
           p.compare(12, 4, "scnr") == 0 || p.compare(12, 4, "spac") == 0;
}

} // namespace

std::string SRGBProfile() {
    std::vector<std::string> places;
    // A variable set but empty counts as unset. A named file replaces the system places, so a
    // mistyped path ends in the error below, not in a fallback.
    if (const char* named = std::getenv("REPEX_SRGB_PROFILE"); named && *named)
        places.push_back(named);
    else
        places.assign(std::begin(kSystemProfiles), std::end(kSystemProfiles));
    std::string looked;
    for (const std::string& path : places) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            looked += (looked.empty() ? "" : ", ") + path;
            continue;
        }
        std::string profile = ReadWholeFile(path, "the sRGB profile", 1 << 20);
        // The first file present decides: a wrong one throws, and later places are not tried.
        if (!IsRGBProfile(profile))
            throw PrintError(path + " is no RGB ICC profile (the output intent of a PDF/A file)");
        return profile;
    }
    throw PrintError("PDF/A needs an sRGB ICC profile for its output intent, and there is none "
                     "at " +
                     looked + " (install icc-profiles-free, or name one in REPEX_SRGB_PROFILE)");
}

std::string OutputIntentsEntry(int profileObject) {
    return "/OutputIntents [ << /Type /OutputIntent /S /GTS_PDFA1 "
           "/OutputConditionIdentifier (sRGB IEC61966-2.1) /RegistryName (http://www.color.org) "
           "/Info (sRGB IEC61966-2.1) /DestOutputProfile " +
           std::to_string(profileObject) + " 0 R >> ]";
}

void WriteOutputProfile(TPDFObjectWriter& w, int profileObject, const std::string& profile) {
    int length = w.NewObject();
    // /N 3 holds because IsRGBProfile accepted only RGB data.
    w.WriteStreamObject(profileObject, length,
                        {"<< /N 3 /Alternate /DeviceRGB /Filter /FlateDecode /Length " +
                         std::to_string(length) + " 0 R >>"},
                        profile, TPDFObjectWriter::LengthEntry::Exact);
}

} // namespace repex
