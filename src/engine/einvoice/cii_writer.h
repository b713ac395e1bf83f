// The invoice as UN/CEFACT Cross Industry Invoice XML (D16B), the syntax of
// Factur-X and ZUGFeRD 2: the elements of the invoice's profile (MINIMUM,
// BASIC or EN 16931) in the order the profile's schema gives them.
#pragma once

#include <string>

#include "engine/einvoice/einvoice.h"

namespace repex {

// The calculated invoice (CalculateEInvoice) as UTF-8 XML.
std::string CIIInvoiceXml(const EInvoice& invoice);

// The AFRelationship of the XML in its PDF: the whole invoice again for
// BASIC and EN 16931 ("Alternative"), data for MINIMUM ("Data").
const char* FacturXRelationship(FacturXProfile profile);

} // namespace repex
