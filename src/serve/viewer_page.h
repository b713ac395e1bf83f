// The browser viewer of a job (/view/ID): its pages as pictures the service
// draws, with paging, a page box, zoom (whole page, page width,
// percentages) and a download in each format; laid out for a phone-sized
// screen as well as a desktop's. One HTML page, its script and style
// inline, so it needs nothing but the service.
#pragma once

#include <string>
#include <vector>

#include "serve_config.h"

namespace repex::serve {

std::string ViewerPage(const std::string& jobId, const std::string& title,
                       const std::vector<ServeFormat>& formats);

} // namespace repex::serve
