// A tagged PDF's structure tree: the document's headings, paragraphs,
// tables and figures in reading order, built from the structure the report
// gives its draw commands (TppStructure), with each element pointing at its
// marked content (a page's MCIDs) and the parent tree pointing back. The
// elements open as the commands of a page arrive in reading order and are
// written as soon as the next command leaves them (a table when the next
// table begins), so only the open chain is held, whatever the number of
// pages; the parent tree's entries (two numbers a page or link) wait for
// the end.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "device/draw_command.h"

namespace repex {

class TPDFObjectWriter;
class TPDFEncryption;

// One command's marked content, as the structure receives it.
struct TPDFMarkedContent {
    int MCID = -1;
    int Annotation = 0;     // its link annotation's object, or 0
    int AnnotationKey = -1; // the annotation's StructParent
    // The box in points (left, bottom, right, top), for a figure's BBox.
    long double Box[4] = {0, 0, 0, 0};
    // What a picture of text reads as (a rich text drawn as an image).
    std::string ActualText;
};

class TPDFStructureTree {
public:
    // The writer and the encryption must outlive the tree. Numbers the root
    // at once, for the catalog.
    TPDFStructureTree(TPDFObjectWriter& w, const TPDFEncryption& encryption);

    int RootObject() const { return root_; }

    // A page: its StructParents key (its parent-tree entry).
    int BeginPage(int pageObject);
    // A key for a link annotation of the page (its StructParent).
    int TakeKey() { return nextKey_++; }
    // A command's marked content, in reading order; returns the structure
    // type of the element that holds it ("TD", "P"), the tag of its mark.
    std::string Add(const TppStructure& s, const TPDFMarkedContent& content);
    // Writes the page's parent-tree array (element by MCID).
    void EndPage();
    // Closes every element and writes the document element (in `language`),
    // the parent tree, the role map and the root.
    void Finish(const std::string& language);

private:
    struct Kid {
        enum class TKind : uint8_t { Element, Content, Annotation } Kind;
        int Object; // element or annotation; the MCID for Content
        int Page;
        int Column = -1; // a cell of a row
    };
    // What an element stands for, to tell whether the next command is in it.
    struct Key {
        uint8_t Kind; // a node kind, or 16 + a role
        uint32_t Number;
        bool operator==(const Key&) const = default;
    };
    struct Element {
        Key Id;
        int Object = 0;
        int Page = 0;
        std::string Type;       // "TD"
        std::string Attributes; // further entries of its dictionary
        std::vector<Kid> Kids;
        int Column = -1, Span = 1; // a cell
        int Columns = 0;           // a row: the table's columns
        bool HeaderRow = false;
    };
    Element MakeElement(Key id, std::string type, std::string attributes);
    void Open(Element e);
    void CloseTo(size_t depth);
    void Write(const Element& e, int parent);
    // A row's empty cells, for the columns its record left empty.
    void CompleteRow(Element& row);
    // A text string of a dictionary (alternative text), encrypted as the
    // object's when the file is.
    std::string TextString(const std::string& utf8, int object) const;

    TPDFObjectWriter& w_;
    const TPDFEncryption& encryption_;
    int root_ = 0, document_ = 0;
    int page_ = 0, pageKey_ = -1;
    int nextKey_ = 0;
    uint32_t unnamed_ = 0;
    int headingShift_ =
        -1; // the first heading's level less 1 // commands without a structure: a paragraph each
    std::vector<Element> open_;
    std::vector<Kid> documentKids_;
    std::vector<int> pageParents_;                 // the current page's element of each MCID
    std::vector<std::pair<int, int>> parentTree_;  // key, object
    std::vector<std::pair<std::string, int>> ids_; // header cells: ID, object
};

} // namespace repex
