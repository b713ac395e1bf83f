// Fuzzes the data-set readers: the first byte chooses the XML data packet,
// CSV or JSON; any input either loads or fails with an InputError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/data/data_set.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        if (data[0] % 3 == 1)
            repex::ReadClientDataSet(bytes, "fuzz.xml");
        else if (data[0] % 3 == 2)
            repex::ReadJsonDataSet(bytes, "fuzz.json");
        else
            repex::ReadCsvDataSet(bytes, "fuzz.csv");
    } catch (const repex::Error&) {
    }
    return 0;
}
