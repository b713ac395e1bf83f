// The name/value arrays of the window library's C entry points as the job
// loader's fields (engine/job/job_loader.h). Null strings are empty.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/job/job_loader.h"

namespace repex::host {

inline std::vector<JobRequestField> FieldsOf(int32_t count, const char* const* names,
                                             const char* const* values) {
    std::vector<JobRequestField> fields;
    for (int32_t i = 0; i < count && names && values; ++i)
        fields.emplace_back(names[i] ? names[i] : "", values[i] ? values[i] : "");
    return fields;
}

} // namespace repex::host
