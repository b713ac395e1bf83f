// The document's XMP metadata packet (the catalog's /Metadata stream): the
// title, author, subject, keywords, creator tool, producer and dates, the
// same values the document information dictionary holds, so the two agree
// as PDF/A requires; the PDF/A identification (part and conformance); and
// any extension schemas a profile adds (Factur-X), each with the PDF/A
// extension-schema description that declares its properties.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace repex {

// What the information dictionary and the XMP packet both say of a file.
// Empty values are left out of both.
struct TPDFDocumentInfo {
    std::string Title, Author, Subject, Keywords, Creator, Producer;
    std::tm Created{}; // the job's time; tm_gmtoff is its offset from UTC
};

// A property of an extension schema, with its value in this file.
struct TXmpExtensionProperty {
    std::string Name;
    std::string ValueType = "Text";
    std::string Category = "external";
    std::string Description;
    std::string Value;
};

struct TXmpExtensionSchema {
    std::string SchemaName; // "Factur-X PDFA Extension Schema"
    std::string NamespaceURI;
    std::string Prefix;
    std::vector<TXmpExtensionProperty> Properties;
};

struct TXmpPacket {
    TPDFDocumentInfo Info;
    int PDFAPart = 0; // 0: no PDF/A identification
    char PDFAConformance = 'B';
    std::vector<TXmpExtensionSchema> Extensions;
};

// The Factur-X (ZUGFeRD 2) schema of a hybrid e-invoice: the embedded
// file's name (factur-x.xml), its type (INVOICE), the version (1.0) and the
// conformance level ("EN 16931"), as the buyer's software finds them.
TXmpExtensionSchema FacturXExtensionSchema(const std::string& conformanceLevel);

// The PDF/UA identification (pdfuaid:part 1), described as an extension
// schema so that a PDF/A file may carry it too.
TXmpExtensionSchema PDFUAExtensionSchema();

// The whole packet, UTF-8, with its xpacket header and a writable trailer.
std::string XmpPacketText(const TXmpPacket& packet);

// "2027-01-04T02:13:24+01:00": an XMP date with the time's offset.
std::string XmpDateText(const std::tm& t);
// "D:20270104021324+01'00'": the same instant as a PDF date.
std::string PDFDateTextWithZone(const std::tm& t);

} // namespace repex
