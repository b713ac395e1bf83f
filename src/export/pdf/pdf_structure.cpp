/*
 * Builds the structure tree while marked content arrives in reading order, holding just the chain
 * of open elements. Add compares a command's chain with the open one, lets CloseTo write the
 * elements that were left, and opens the new ones. Object numbers are taken on opening, so kids
 * can name a parent that is written after them. A page goes through BeginPage, its Add calls and
 * EndPage; Finish comes once at the end and writes the document element, the lookup trees and the
 * root.
 */
#include "export/pdf/pdf_structure.h"

#include <algorithm>

#include "export/pdf/pdf_content.h"
#include "export/pdf/pdf_encryption.h"
#include "export/pdf/pdf_object_writer.h"
#include "export/pdf/pdf_to_unicode.h"

namespace repex {

namespace {

using Node = TppStructureNode::TKind;

std::string Ref(int n) {
    return std::to_string(n) + " 0 R";
}

// Nodes, roles and links use separate ranges of Key::Kind, so that a row and a paragraph with the
// same number do not compare equal. The node kinds and the roles must each stay below 16 values
// for this to hold.
constexpr uint8_t kRole = 16; // role keys follow the node kinds
constexpr uint8_t kLink = 32;

std::string NodeType(const TppStructureNode& n) {
    switch (n.Kind) {
    case Node::Section:
        return "Group"; // a group of the report: role-mapped to Sect
    case Node::Table:
        return "Table";
    case Node::Row:
        return "TR";
    case Node::HeaderCell:
        return "TH";
    case Node::Cell:
        return "TD";
    }
    return "Div";
}

std::string NodeAttributes(const TppStructureNode& n) {
    if (n.Kind == Node::HeaderCell) return "/A << /O /Table /Scope /Column >>";
    if (n.Kind == Node::Cell && n.ColumnSpan > 1)
        return "/A << /O /Table /ColSpan " + std::to_string(n.ColumnSpan) + " >>";
    return "";
}

} // namespace

TPDFStructureTree::TPDFStructureTree(TPDFObjectWriter& w, const TPDFEncryption& encryption)
    : w_(w), encryption_(encryption) {
    // Both numbers are needed before their objects can be written: the catalog names the root, and
    // top-level elements name the document as their parent.
    root_ = w_.NewObject();
    document_ = w_.NewObject();
}

int TPDFStructureTree::BeginPage(int pageObject) {
    page_ = pageObject;
    // Pages and link annotations draw from one counter, as they share the parent tree: a page with
    // two links takes 0, 1 and 2. Open elements are left alone, since a text or table may run on
    // to this page.
    pageKey_ = nextKey_++;
    pageParents_.clear();
    return pageKey_;
}

TPDFStructureTree::Element TPDFStructureTree::MakeElement(Key id, std::string type,
                                                          std::string attributes) {
    Element e;
    e.Id = id;
    e.Object = w_.NewObject();
    e.Page = page_;
    e.Type = std::move(type);
    e.Attributes = std::move(attributes);
    return e;
}

void TPDFStructureTree::Open(Element e) {
    open_.push_back(std::move(e));
}

// The object must be the one the string is written into, since encryption goes by its number.
// Escaping comes after encrypting because the encrypted bytes can themselves contain parentheses
// or backslashes.
std::string TPDFStructureTree::TextString(const std::string& utf8, int object) const {
    const bool ascii =
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    std::string bytes = ascii ? utf8 : Utf16TextString(utf8);
    bytes = encryption_.EncryptString(bytes, object, 0);
    return "(" + (encryption_.Enabled() ? EscapeEncryptedString(bytes) : EscapePDFString(bytes)) +
           ")";
}

std::string TPDFStructureTree::Add(const TppStructure& s, const TPDFMarkedContent& content) {
    // The chain of elements the command belongs to, outermost first.
    struct Link {
        Key Id;
        std::string Type, Attributes;
        const TppStructureNode* Node = nullptr;
    };
    std::vector<Link> chain;
    if (s.Path)
        for (const TppStructureNode& n : *s.Path)
            chain.push_back(
                {{static_cast<uint8_t>(n.Kind), n.Number}, NodeType(n), NodeAttributes(n), &n});
    const uint8_t role = static_cast<uint8_t>(kRole + static_cast<uint8_t>(s.Role));
    switch (s.Role) {
    case TppStructureRole::Heading: {
        // The file's first heading is H1 and the rest keep their distance
        // from it: a page range or a report without a title begins with a
        // group's heading.
        const int level = std::clamp<int>(s.Level, 1, 6);
        // Set once, by the first heading. If that has level 3 the shift is 2 and it becomes H1; a
        // later level 4 becomes H2, and a level 2 is held at H1.
        if (headingShift_ < 0) headingShift_ = level - 1;
        chain.push_back(
            {{role, s.Number}, "H" + std::to_string(std::max(1, level - headingShift_)), ""});
        break;
    }
    case TppStructureRole::Paragraph:
        chain.push_back({{role, s.Number}, "P", ""});
        break;
    case TppStructureRole::Figure:
        chain.push_back({{role, s.Number}, "Figure", ""});
        break;
    case TppStructureRole::Content:
        // Plain content goes straight into the innermost node of its path. Without a path it falls
        // through to a paragraph, whose fresh number keeps it apart from the unnamed one before.
        if (!chain.empty()) break;
        [[fallthrough]];
    default: // nothing known: a paragraph of its own
        chain.push_back({{kRole, ++unnamed_}, "P", ""});
        break;
    }
    if (content.Annotation) chain.push_back({{kLink, uint32_t(content.Annotation)}, "Link", ""});

    // Counts the leading elements that stay open. With Table 1, Row 4, Cell 2 open and Table 1,
    // Row 4, Cell 3 arriving, common is 2: only the cell is closed and a new one opened. A closed
    // element is already written, so coming back to its key later starts another element.
    size_t common = 0;
    while (common < open_.size() && common < chain.size() && open_[common].Id == chain[common].Id)
        ++common;
    CloseTo(common);
    for (size_t i = common; i < chain.size(); ++i) {
        Element e = MakeElement(chain[i].Id, chain[i].Type, chain[i].Attributes);
        if (const TppStructureNode* n = chain[i].Node) {
            // For a row, ColumnSpan carries the number of columns of its table, which CompleteRow
            // fills up to.
            if (n->Kind == Node::Row) e.Columns = n->ColumnSpan;
            if (n->Kind == Node::Cell || n->Kind == Node::HeaderCell) {
                e.Column = n->Column;
                e.Span = n->ColumnSpan;
            }
            // Header cells that head cells outside their table are named,
            // so that those cells can say so (/Headers).
            if (n->Kind == Node::HeaderCell && n->Headers) {
                const std::string id = "th" + std::to_string(n->Number);
                e.Attributes += " /ID " + TextString(id, e.Object);
                // Kept unencrypted, because Finish sorts the names and encrypts them for the name
                // tree's own object.
                ids_.emplace_back(id, e.Object);
            }
            if (n->Kind == Node::Cell && n->Headers)
                e.Attributes = "/A << /O /Table /Headers [ " +
                               TextString("th" + std::to_string(n->Headers), e.Object) + " ] >>";
        }
        if (e.Type == "Figure") {
            std::string box;
            for (long double v : content.Box)
                box += PDFNumber(v) + " ";
            e.Attributes = "/Alt " +
                           TextString(s.AltText.empty() ? "figure" : s.AltText, e.Object) +
                           " /A << /O /Layout /BBox [ " + box + "] >>";
        }
        Open(std::move(e));
    }
    // There is always a holder: each role either adds an element or, for Content, finds the chain
    // not empty.
    Element& holder = open_.back();
    // Only the first ActualText is taken, so that the key does not appear twice in the dictionary.
    if (!content.ActualText.empty() && holder.Attributes.find("/ActualText") == std::string::npos)
        holder.Attributes += " /ActualText " + TextString(content.ActualText, holder.Object);
    if (content.MCID >= 0) {
        holder.Kids.push_back({Kid::TKind::Content, content.MCID, page_});
        // The position is the MCID. If MCID 2 comes first, entries 0 and 1 are filled with 0,
        // which EndPage writes as null unless they are set later.
        if (pageParents_.size() <= static_cast<size_t>(content.MCID))
            pageParents_.resize(content.MCID + 1, 0);
        pageParents_[content.MCID] = holder.Object;
    }
    if (content.Annotation) {
        holder.Kids.push_back({Kid::TKind::Annotation, content.Annotation, page_});
        parentTree_.emplace_back(content.AnnotationKey, holder.Object);
    }
    return holder.Type;
}

// Works from the innermost element outwards, so each one is complete, with its kids written,
// before it is written itself. It is taken off open_ first, which leaves its parent at the back.
void TPDFStructureTree::CloseTo(size_t depth) {
    while (open_.size() > depth) {
        Element e = std::move(open_.back());
        open_.pop_back();
        const int parent = open_.empty() ? document_ : open_.back().Object;
        // Must come before Write, as it adds kids to the row.
        if (e.Columns > 0) CompleteRow(e);
        Write(e, parent);
        if (open_.empty()) {
            documentKids_.push_back({Kid::TKind::Element, e.Object, 0});
            continue;
        }
        Element& up = open_.back();
        // Each closing cell sets this anew, so the row's last cell decides whether its filled-in
        // cells are headers.
        if (e.Column >= 0) up.HeaderRow = e.Type == "TH";
        // Besides the cell, a placeholder with MCID -1 is added for each further column it spans:
        // column 1 with span 3 marks columns 2 and 3 as taken. CompleteRow reads these marks and
        // removes them.
        up.Kids.push_back({Kid::TKind::Element, e.Object, 0, e.Column});
        // The columns a cell spans have it.
        for (int c = e.Column + 1; e.Column >= 0 && c < e.Column + e.Span; ++c)
            up.Kids.push_back({Kid::TKind::Content, -1, 0, c});
    }
}

// Writes an empty cell for each column without a kid. In a row of 5 with a cell at 0 and one at 1
// spanning 3, only column 4 gets one. Kids at or beyond Columns are ignored in the count.
void TPDFStructureTree::CompleteRow(Element& row) {
    std::vector<bool> has(row.Columns, false);
    for (const Kid& k : row.Kids)
        if (k.Column >= 0 && k.Column < row.Columns) has[k.Column] = true;
    for (int c = 0; c < row.Columns; ++c) {
        if (has[c]) continue;
        const int cell = w_.NewObject();
        w_.BeginObject(cell);
        w_.WriteLine(std::string("<< /S /") + (row.HeaderRow ? "TH" : "TD") + " /P " +
                     Ref(row.Object) + (row.HeaderRow ? " /A << /O /Table /Scope /Column >>" : "") +
                     " /K [ ] >>");
        w_.EndObject();
        row.Kids.push_back({Kid::TKind::Element, cell, 0, c});
    }
    // The new cells were appended at the end; sorting by column puts them in their reading place.
    std::stable_sort(row.Kids.begin(), row.Kids.end(),
                     [](const Kid& a, const Kid& b) { return a.Column < b.Column; });
    std::erase_if(row.Kids,
                  [](const Kid& k) { return k.Kind == Kid::TKind::Content && k.Object < 0; });
}

// The kids are gathered first and the object is then written in one go. Element 12 followed by
// MCID 3 of the element's own page gives "/K [ 12 0 R 3 ]".
void TPDFStructureTree::Write(const Element& e, int parent) {
    std::string kids;
    for (const Kid& k : e.Kids) {
        kids += ' ';
        switch (k.Kind) {
        case Kid::TKind::Element:
            kids += Ref(k.Object);
            break;
        case Kid::TKind::Content:
            // An MCID of the element's own page stands alone; one of a later
            // page (a text flowing on) names its page.
            kids += k.Page == e.Page ? std::to_string(k.Object)
                                     : "<< /Type /MCR /Pg " + Ref(k.Page) + " /MCID " +
                                           std::to_string(k.Object) + " >>";
            break;
        case Kid::TKind::Annotation:
            kids += "<< /Type /OBJR /Pg " + Ref(k.Page) + " /Obj " + Ref(k.Object) + " >>";
            break;
        }
    }
    // /Type is optional for a structure element and left out: a report has
    // hundreds of them a page. /Pg only where an MCID stands alone.
    w_.BeginObject(e.Object);
    std::string line = "<< /S /" + e.Type + " /P " + Ref(parent);
    if (std::any_of(e.Kids.begin(), e.Kids.end(), [&](const Kid& k) {
            return k.Kind == Kid::TKind::Content && k.Page == e.Page;
        }))
        line += " /Pg " + Ref(e.Page);
    if (!e.Attributes.empty()) line += " " + e.Attributes;
    w_.WriteLine(line);
    w_.WriteLine("/K [" + kids + " ] >>");
    w_.EndObject();
}

void TPDFStructureTree::EndPage() {
    // Does nothing when no page is open, so Finish can call it whether or not the last page was
    // ended.
    if (pageKey_ < 0) return;
    const int array = w_.NewObject();
    w_.BeginObject(array);
    std::string line = "[";
    // Elements still open can be named here, since only their object numbers are needed.
    for (int element : pageParents_)
        line += " " + (element ? Ref(element) : std::string("null"));
    w_.WriteLine(line + " ]");
    w_.EndObject();
    parentTree_.emplace_back(pageKey_, array);
    pageKey_ = -1;
}

void TPDFStructureTree::Finish(const std::string& language) {
    EndPage();
    // Fills documentKids_ with the last top-level elements, so it must come before they are moved
    // into the document element.
    CloseTo(0);
    Element document;
    document.Object = document_;
    document.Type = "Document";
    document.Kids = std::move(documentKids_);
    if (!language.empty()) document.Attributes = "/Lang " + TextString(language, document_);
    Write(document, root_);

    const int parentTree = w_.NewObject();
    // A number tree needs ascending keys, but the entries come out of order: a page with key 0 is
    // added at its end, after its links with keys 1 and 2.
    std::sort(parentTree_.begin(), parentTree_.end());
    w_.BeginObject(parentTree);
    w_.WriteLine("<< /Nums [");
    for (const auto& [key, object] : parentTree_)
        w_.WriteLine(std::to_string(key) + " " + Ref(object));
    w_.WriteLine("] >>");
    w_.EndObject();

    // The header cells' names, in the byte order a name tree keeps.
    int idTree = 0;
    if (!ids_.empty()) {
        idTree = w_.NewObject();
        // Sorted as strings, so "th10" comes before "th2".
        std::sort(ids_.begin(), ids_.end());
        w_.BeginObject(idTree);
        w_.WriteLine("<< /Names [");
        for (const auto& [id, object] : ids_)
            w_.WriteLine(TextString(id, idTree) + " " + Ref(object));
        w_.WriteLine("] >>");
        w_.EndObject();
    }

    // Written last because it names both trees, whose numbers are taken only above. nextKey_ is
    // one past the highest key given out, and without header IDs the /IDTree entry is left out.
    w_.BeginObject(root_);
    w_.WriteLine("<< /Type /StructTreeRoot /K " + Ref(document_) + " /ParentTree " +
                 Ref(parentTree) + " /ParentTreeNextKey " + std::to_string(nextKey_) +
                 (idTree ? " /IDTree " + Ref(idTree) : std::string()));
    // The report's own structure types and the standard ones they read as.
    w_.WriteLine("/RoleMap << /Group /Sect >> >>");
    w_.EndObject();
}

} // namespace repex
