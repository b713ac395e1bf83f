// Files embedded in a PDF/A-3 as associated files: each is an embedded-file
// stream (MIME subtype, size, dates, MD5 checksum) under a file
// specification that says how it relates to the document (AFRelationship),
// listed in the catalog's AF array and in the EmbeddedFiles name tree,
// where readers show attachments. The invoice XML of an e-invoice is one.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "device/document_file.h"

namespace repex {

class TPDFObjectWriter;

// The file and how it relates to the document (document_file.h).
using TPDFAttachment = TppDocumentFile;

// One relationship of AFRelationship, matched ignoring case and returned as
// PDF spells it; empty when `name` is none.
std::string AttachmentRelationship(const std::string& name);

// "FILE" or "FILE:relationship" (a final ":" part that names a relationship;
// any other colon belongs to the file name).
struct TAttachmentSpec {
    std::string Path;
    std::string Relationship = "Unspecified";
};
TAttachmentSpec ParseAttachmentSpec(const std::string& spec);

// Reads the file of a spec; throws InputError naming the file when it does
// not exist, is not a regular file or cannot be read.
TPDFAttachment LoadAttachment(const TAttachmentSpec& spec);

// Writes the file specification `fileSpec` and its embedded-file stream.
void WriteAttachment(TPDFObjectWriter& w, int fileSpec, const TPDFAttachment& file,
                     const std::tm& jobTime);
// Writes the name tree of the attachments (names in byte order).
void WriteEmbeddedFilesNameTree(TPDFObjectWriter& w, int object,
                                const std::vector<TPDFAttachment>& files,
                                const std::vector<int>& fileSpecs);

} // namespace repex
