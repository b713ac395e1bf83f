/*
 * Builds the XMP metadata packet as one string of RDF/XML, along with the date texts and two
 * ready-made extension schemas. XmpPacketText gathers each namespace's elements in a string of its
 * own and wraps it with AppendDescription; the helpers drop empty values, so a group with nothing
 * to say leaves no element behind. Extension values come first, then a single declaration of all
 * their properties. Nothing is kept between calls, and the text depends only on the arguments.
 */
#include "export/pdf/pdf_xmp.h"

#include <cstdio>
#include <cstdlib>

#include "platform/xml_text.h"

namespace repex {

namespace {

// The offset from UTC as "+01:00" (XMP) or "+01'00'" (PDF).
std::string ZoneText(const std::tm& t, const char* separator, const char* end) {
    // tm_gmtoff is in seconds east of UTC. The sign is taken off first so that both parts print as
    // positive numbers: -12600 becomes -210 minutes, then -03:30.
    long offset = t.tm_gmtoff / 60;
    char sign = offset < 0 ? '-' : '+';
    offset = std::labs(offset);
    char s[32];
    std::snprintf(s, sizeof s, "%c%02ld%s%02ld%s", sign, offset / 60, separator, offset % 60, end);
    return s;
}

// XMP stores titles and descriptions as a list of language alternatives; the single entry here is
// the default one. Only the value is escaped, so `element` must already be a valid name.
void AppendAlt(std::string& out, const char* element, const std::string& value) {
    if (value.empty()) return;
    out += std::string("   <") + element + "><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
           XmlEscaped(value) + "</rdf:li></rdf:Alt></" + element + ">\n";
}

void AppendSimple(std::string& out, const std::string& element, const std::string& value) {
    if (value.empty()) return;
    out += "   <" + element + ">" + XmlEscaped(value) + "</" + element + ">\n";
}

// `namespaces` goes straight after an attribute, so it must begin with a space. `body` is finished
// XML and is not escaped again.
void AppendDescription(std::string& out, const std::string& namespaces, const std::string& body) {
    if (body.empty()) return;
    out +=
        "  <rdf:Description rdf:about=\"\"" + namespaces + ">\n" + body + "  </rdf:Description>\n";
}

// The PDF/A extension-schema description: which properties each schema
// adds, so a validator knows the packet's every property.
std::string ExtensionDescriptions(const std::vector<TXmpExtensionSchema>& schemas) {
    // All schemas share one bag. A property's value is not written here, only its declaration;
    // XmpPacketText writes the values apart. An empty list would still give an empty bag, so the
    // caller tests for that.
    std::string out = "   <pdfaExtension:schemas>\n    <rdf:Bag>\n";
    for (const TXmpExtensionSchema& s : schemas) {
        out += "     <rdf:li rdf:parseType=\"Resource\">\n";
        out += "      <pdfaSchema:schema>" + XmlEscaped(s.SchemaName) + "</pdfaSchema:schema>\n";
        out += "      <pdfaSchema:namespaceURI>" + XmlEscaped(s.NamespaceURI) +
               "</pdfaSchema:namespaceURI>\n";
        out += "      <pdfaSchema:prefix>" + XmlEscaped(s.Prefix) + "</pdfaSchema:prefix>\n";
        out += "      <pdfaSchema:property>\n       <rdf:Seq>\n";
        for (const TXmpExtensionProperty& p : s.Properties)
            out += "        <rdf:li rdf:parseType=\"Resource\">\n"
                   "         <pdfaProperty:name>" +
                   XmlEscaped(p.Name) +
                   "</pdfaProperty:name>\n"
                   "         <pdfaProperty:valueType>" +
                   XmlEscaped(p.ValueType) +
                   "</pdfaProperty:valueType>\n"
                   "         <pdfaProperty:category>" +
                   XmlEscaped(p.Category) +
                   "</pdfaProperty:category>\n"
                   "         <pdfaProperty:description>" +
                   XmlEscaped(p.Description) +
                   "</pdfaProperty:description>\n"
                   "        </rdf:li>\n";
        out += "       </rdf:Seq>\n      </pdfaSchema:property>\n     </rdf:li>\n";
    }
    return out + "    </rdf:Bag>\n   </pdfaExtension:schemas>\n";
}

} // namespace

std::string XmpDateText(const std::tm& t) {
    // tm counts years from 1900 and months from 0, so 127 and 0 print as 2027-01.
    char s[64];
    std::snprintf(s, sizeof s, "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return s + ZoneText(t, ":", "");
}

std::string PDFDateTextWithZone(const std::tm& t) {
    char s[64];
    std::snprintf(s, sizeof s, "D:%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    // The PDF form closes the minutes with an apostrophe as well, so `end` is set here while XMP
    // leaves it empty.
    return s + ZoneText(t, "'", "'");
}

TXmpExtensionSchema FacturXExtensionSchema(const std::string& conformanceLevel) {
    TXmpExtensionSchema s;
    s.SchemaName = "Factur-X PDFA Extension Schema";
    s.NamespaceURI = "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#";
    s.Prefix = "fx";
    // The fields go in declaration order: name, value type, category, description, value. Prefix
    // and name are later joined into elements such as fx:DocumentType.
    s.Properties = {
        {"DocumentFileName", "Text", "external", "name of the embedded XML invoice file",
         "factur-x.xml"},
        {"DocumentType", "Text", "external", "INVOICE", "INVOICE"},
        {"Version", "Text", "external", "The actual version of the Factur-X XML schema", "1.0"},
        {"ConformanceLevel", "Text", "external",
         "The conformance level of the embedded Factur-X data", conformanceLevel},
    };
    return s;
}

TXmpExtensionSchema PDFUAExtensionSchema() {
    TXmpExtensionSchema s;
    s.SchemaName = "PDF/UA Universal Accessibility Schema";
    s.NamespaceURI = "http://www.aiim.org/pdfua/ns/id/";
    s.Prefix = "pdfuaid";
    // Integer is only the declared type; the value itself is held as text, here 1.
    s.Properties = {{"part", "Integer", "internal",
                     "Indicates, which part of ISO 14289 standard is followed", "1"}};
    return s;
}

std::string XmpPacketText(const TXmpPacket& packet) {
    const TPDFDocumentInfo& info = packet.Info;
    std::string out = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
    std::string dc;
    AppendAlt(dc, "dc:title", info.Title);
    // Authors are an ordered list in XMP, but the whole Author text goes in as one entry, even
    // when it names several people.
    if (!info.Author.empty())
        dc += "   <dc:creator><rdf:Seq><rdf:li>" + XmlEscaped(info.Author) +
              "</rdf:li></rdf:Seq></dc:creator>\n";
    AppendAlt(dc, "dc:description", info.Subject);
    AppendDescription(out, " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"", dc);

    // One text serves all three dates, so they cannot differ within a packet.
    const std::string date = XmpDateText(info.Created);
    std::string xmp;
    AppendSimple(xmp, "xmp:CreatorTool", info.Creator);
    AppendSimple(xmp, "xmp:CreateDate", date);
    AppendSimple(xmp, "xmp:ModifyDate", date);
    AppendSimple(xmp, "xmp:MetadataDate", date);
    AppendDescription(out, " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"", xmp);

    std::string pdf;
    AppendSimple(pdf, "pdf:Producer", info.Producer);
    AppendSimple(pdf, "pdf:Keywords", info.Keywords);
    AppendDescription(out, " xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"", pdf);

    if (packet.PDFAPart) {
        std::string id;
        AppendSimple(id, "pdfaid:part", std::to_string(packet.PDFAPart));
        AppendSimple(id, "pdfaid:conformance", std::string(1, packet.PDFAConformance));
        AppendDescription(out, " xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"", id);
    }
    for (const TXmpExtensionSchema& s : packet.Extensions) {
        std::string values;
        // A property without a value gets no element, yet its declaration below is still written.
        for (const TXmpExtensionProperty& p : s.Properties)
            AppendSimple(values, s.Prefix + ":" + p.Name, p.Value);
        AppendDescription(out, " xmlns:" + s.Prefix + "=\"" + XmlEscaped(s.NamespaceURI) + "\"",
                          values);
    }
    if (!packet.Extensions.empty())
        AppendDescription(out,
                          " xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\""
                          " xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\""
                          " xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\"",
                          ExtensionDescriptions(packet.Extensions));
    out += " </rdf:RDF>\n</x:xmpmeta>\n";
    // Room for an editor to grow the packet in place, as XMP writers leave.
    for (int i = 0; i < 20; ++i)
        out += std::string(99, ' ') + "\n";
    // The padding above is 20 lines of 100 bytes, 2000 in all. It must lie before this trailer,
    // whose w marks the packet as writable.
    return out + "<?xpacket end=\"w\"?>";
}

} // namespace repex
