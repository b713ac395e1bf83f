// The client data set's XML file form: DATAPACKET with METADATA (FIELDS,
// PARAMS) and ROWDATA. A NULL is a missing attribute; rows the change log
// marks deleted are left out, and a modified row is merged into the unchanged
// row it follows, as the data-set layer shows them.
//
// The rows are parsed a slice of about a megabyte at a time, straight into the
// columns, so a large packet never has its whole document tree in memory
// beside its values: a first scan finds where ROWDATA's rows are and where
// slices of whole rows can be cut. A packet the scan does not follow, or one
// with an XML error, is parsed as one document, so its error is the one that
// document gives.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <unordered_set>

#include <pugixml.hpp>

#include "engine/data/data_set.h"
#include "engine/data/field_value_parser.h"
#include "engine/data/source_text.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace {

constexpr int kRowOriginal = 1;
constexpr int kRowDeleted = 2;
constexpr int kRowModified = 8;
constexpr int kMaxNesting = 16;

constexpr size_t kSliceBytes = 1 << 20;

// Where a packet's rows are: ROWDATA's content [Begin, End) and the offsets
// inside it after which whole rows end, about kSliceBytes apart.
struct RowLayout {
    size_t Begin = 0, End = 0;
    std::vector<size_t> Cuts;
};

// Follows the markup just far enough to find the rows: elements, end tags,
// comments, processing instructions and CDATA. Anything else (a DOCTYPE, a
// tag that does not end) gives up, and the caller parses the whole document.
std::optional<RowLayout> FindRows(std::string_view text) {
    RowLayout layout;
    size_t pos = 0;
    int depth = 0;
    bool inRows = false;
    size_t lastCut = 0;
    while (true) {
        size_t lt = text.find('<', pos);
        if (lt == std::string_view::npos) return std::nullopt;
        std::string_view rest = text.substr(lt);
        auto skipTo = [&](std::string_view end) {
            size_t at = text.find(end, lt + 2);
            if (at == std::string_view::npos) return false;
            pos = at + end.size();
            return true;
        };
        if (rest.starts_with("<!--")) {
            if (!skipTo("-->")) return std::nullopt;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            if (!skipTo("]]>")) return std::nullopt;
            continue;
        }
        if (rest.starts_with("<?")) {
            if (!skipTo("?>")) return std::nullopt;
            continue;
        }
        if (rest.starts_with("<!")) return std::nullopt;
        bool end = rest.starts_with("</");
        size_t nameBegin = lt + (end ? 2 : 1);
        size_t nameEnd = text.find_first_of(" \t\r\n/>", nameBegin);
        if (nameEnd == std::string_view::npos) return std::nullopt;
        std::string_view name = text.substr(nameBegin, nameEnd - nameBegin);
        size_t gt = nameEnd;
        char quote = 0;
        for (; gt < text.size(); ++gt) {
            char c = text[gt];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            } else if (c == '<') {
                return std::nullopt;
            }
        }
        if (gt >= text.size()) return std::nullopt;
        pos = gt + 1;
        bool selfClosing = !end && text[gt - 1] == '/';
        if (end) {
            --depth;
            if (inRows && depth == 1) {
                layout.End = lt;
                return layout;
            }
        } else if (!selfClosing) {
            ++depth;
            if (!inRows && depth == 2 && name == "ROWDATA") {
                inRows = true;
                layout.Begin = lastCut = pos;
                continue;
            }
        }
        if (depth < 0) return std::nullopt;
        if (inRows && depth == 2 && pos - lastCut >= kSliceBytes) {
            layout.Cuts.push_back(pos);
            lastCut = pos;
        }
        if (!inRows && depth == 0) return std::nullopt; // the root ended without rows
    }
}

class PacketReader {
public:
    PacketReader(std::string_view text, const std::string& source, ReadProgress progress)
        : text_(text), source_(source), progress_(std::move(progress)) {}

    std::shared_ptr<const DataSet> Read() {
        std::optional<RowLayout> layout = FindRows(text_);
        if (layout) {
            try {
                return ReadInSlices(*layout);
            } catch (const InputError&) {
                // The first error in the file is an XML error, if there is
                // one; the whole document's parse names it.
                if (WellFormed(*layout)) throw;
            }
        }
        return ReadWhole();
    }

private:
    void ReadUpTo(size_t offset) const {
        if (progress_) progress_(offset);
    }

    // The packet with its rows cut out, then the rows slice by slice.
    std::shared_ptr<const DataSet> ReadInSlices(const RowLayout& layout) {
        pugi::xml_document doc;
        if (!ParseHead(doc, layout)) throw InputError(source_, 0, "malformed XML");
        cutBegin_ = layout.Begin;
        cutLength_ = layout.End - layout.Begin;
        auto set = ReadHead(doc);
        cutLength_ = 0;
        Pending pending;
        size_t from = layout.Begin;
        for (size_t to : SliceEnds(layout)) {
            pugi::xml_document slice;
            if (!ParseSlice(slice, from, to)) throw InputError(source_, 0, "malformed XML");
            base_ = static_cast<ptrdiff_t>(from);
            ReadRowNodes(slice, *set, "ROW", 0, pending);
            ReadUpTo(to);
            from = to;
        }
        Flush(*set, pending);
        base_ = 0;
        set->ShrinkToFit();
        return set;
    }

    bool ParseHead(pugi::xml_document& doc, const RowLayout& layout) const {
        std::string head;
        head.reserve(text_.size() - (layout.End - layout.Begin));
        head.append(text_.substr(0, layout.Begin)).append(text_.substr(layout.End));
        return doc.load_buffer(head.data(), head.size(), pugi::parse_default, pugi::encoding_utf8);
    }

    static std::vector<size_t> SliceEnds(const RowLayout& layout) {
        std::vector<size_t> ends = layout.Cuts;
        ends.push_back(layout.End);
        return ends;
    }

    bool ParseSlice(pugi::xml_document& slice, size_t from, size_t to) const {
        return slice.load_buffer(text_.data() + from, to - from,
                                 pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
    }

    bool WellFormed(const RowLayout& layout) const {
        pugi::xml_document doc;
        if (!ParseHead(doc, layout)) return false;
        size_t from = layout.Begin;
        for (size_t to : SliceEnds(layout)) {
            pugi::xml_document slice;
            if (!ParseSlice(slice, from, to)) return false;
            from = to;
        }
        return true;
    }

    std::shared_ptr<const DataSet> ReadWhole() {
        pugi::xml_document doc;
        pugi::xml_parse_result ok =
            doc.load_buffer(text_.data(), text_.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!ok) Fail(ok.offset, std::string("malformed XML: ") + ok.description());
        auto set = ReadHead(doc);
        Pending pending;
        pugi::xml_node rowData = doc.child("DATAPACKET").child("ROWDATA");
        if (rowData) ReadRowNodes(rowData, *set, "ROW", 0, pending);
        Flush(*set, pending);
        set->ShrinkToFit();
        return set;
    }

    // The fields and parameters, from METADATA.
    std::shared_ptr<DataSet> ReadHead(const pugi::xml_document& doc) const {
        pugi::xml_node packet = doc.child("DATAPACKET");
        if (!packet) Fail(doc.first_child(), "the root element must be DATAPACKET");
        pugi::xml_node metadata = packet.child("METADATA");
        if (!metadata) Fail(packet, "DATAPACKET has no METADATA element");
        pugi::xml_node fieldsNode = metadata.child("FIELDS");
        if (!fieldsNode) Fail(metadata, "METADATA has no FIELDS element");
        std::vector<FieldDef> fields = ReadFields(fieldsNode, 0);
        auto set = std::make_shared<DataSet>(source_, fields);
        for (pugi::xml_attribute a : metadata.child("PARAMS").attributes())
            set->Params.emplace_back(a.name(), a.value());
        return set;
    }

    [[noreturn]] void Fail(ptrdiff_t offset, const std::string& what) const {
        throw InputError(source_, LineOfOffset(text_, offset), what);
    }
    [[noreturn]] void Fail(pugi::xml_node node, const std::string& what) const {
        Fail(node ? OffsetOf(node) : 0, what);
    }

    static FieldType TypeOf(std::string_view type, std::string_view subtype, bool& known) {
        known = true;
        if (type == "string")
            return subtype == "FixedChar" ? FieldType::FixedChar : FieldType::String;
        if (type == "string.uni") return FieldType::WideString;
        if (type == "i1") return FieldType::Int8;
        if (type == "i2") return FieldType::Int16;
        if (type == "i4") return FieldType::Int32;
        if (type == "i8") return FieldType::Int64;
        if (type == "ui1") return FieldType::UInt8;
        if (type == "ui2") return FieldType::UInt16;
        if (type == "ui4") return FieldType::UInt32;
        if (type == "r4") return FieldType::Single;
        if (type == "r8") return subtype == "Money" ? FieldType::Currency : FieldType::Double;
        if (type == "fixed") return FieldType::Bcd;
        if (type == "fixedFMT") return FieldType::FmtBcd;
        if (type == "boolean") return FieldType::Boolean;
        if (type == "date") return FieldType::Date;
        if (type == "time") return FieldType::Time;
        if (type == "dateTime") return FieldType::DateTime;
        if (type == "SQLdateTime") return FieldType::SQLDateTime;
        if (type == "bin.hex") {
            if (subtype == "Text" || subtype == "WideText") return FieldType::Memo;
            if (subtype == "Graphics") return FieldType::Graphic;
            return FieldType::Blob;
        }
        if (type == "nested") return FieldType::Nested;
        known = false;
        return FieldType::String;
    }

    int IntAttribute(pugi::xml_node node, const char* name) const {
        pugi::xml_attribute a = node.attribute(name);
        if (!a) return 0;
        std::string_view v = a.value();
        int n = 0;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (ec != std::errc() || end != v.data() + v.size() || n < 0)
            Fail(node, std::string(name) + " " + QuotedExcerpt(v) + " is not a whole number");
        return n;
    }

    std::vector<FieldDef> ReadFields(pugi::xml_node fieldsNode, int depth) const {
        if (depth > kMaxNesting) Fail(fieldsNode, "nested data sets are nested too deeply");
        std::vector<FieldDef> fields;
        std::unordered_set<std::string> names; // a set: a wide packet has thousands
        for (pugi::xml_node f : fieldsNode.children()) {
            if (f.type() != pugi::node_element) continue;
            if (std::strcmp(f.name(), "FIELD") != 0)
                Fail(f, std::string("unexpected element <") + f.name() + "> in FIELDS");
            FieldDef def;
            def.Name = f.attribute("attrname").value();
            if (def.Name.empty()) Fail(f, "a FIELD has no attrname");
            if (!names.insert(def.Name).second)
                Fail(f, "the field " + QuotedExcerpt(def.Name) + " is declared twice");
            std::string type = f.attribute("fieldtype").value();
            bool known = false;
            def.Type = TypeOf(type, f.attribute("SUBTYPE").value(), known);
            if (!known)
                Fail(f, "the field " + QuotedExcerpt(def.Name) + " has the unknown fieldtype " +
                            QuotedExcerpt(type));
            def.Width = IntAttribute(f, "WIDTH");
            def.Decimals = IntAttribute(f, "DECIMALS");
            def.Required = std::string_view(f.attribute("required").value()) == "true";
            def.ReadOnly = std::string_view(f.attribute("readonly").value()) == "true";
            if (def.Type == FieldType::Nested) {
                pugi::xml_node nested = f.child("FIELDS");
                if (!nested)
                    Fail(f, "the nested field " + QuotedExcerpt(def.Name) + " has no FIELDS");
                def.NestedFields =
                    std::make_shared<std::vector<FieldDef>>(ReadFields(nested, depth + 1));
            }
            fields.push_back(std::move(def));
        }
        return fields;
    }

    int RowState(pugi::xml_node row) const {
        for (pugi::xml_attribute a : row.attributes()) // most rows have none
            if (a.name()[0] == 'R' && std::strcmp(a.name(), "RowState") == 0)
                return IntAttribute(row, "RowState");
        return 0;
    }

    // The index of an attribute's field: most packets write the attributes
    // in the fields' order, so the one after the last is tried first.
    int FieldOfAttribute(const DataSet& set, std::string_view name, int& guess) const {
        const std::vector<FieldDef>& fields = set.Fields();
        if (guess >= 0 && guess < static_cast<int>(fields.size()) && fields[guess].Name == name)
            return guess++;
        int i = set.FieldIndex(std::string(name));
        guess = i + 1;
        return i;
    }

    DataSet::Row ReadRow(pugi::xml_node row, const DataSet& set, int depth) const {
        DataSet::Row values(set.Fields().size());
        int guess = 0;
        for (pugi::xml_attribute a : row.attributes()) {
            std::string_view name = a.name();
            if (name == "RowState") continue;
            int i = FieldOfAttribute(set, name, guess);
            if (i < 0)
                Fail(row,
                     "the row has a value for " + QuotedExcerpt(name) + ", which is not a field");
            try {
                values[i] = ParseFieldValue(set.Fields()[i], a.value());
            } catch (const ValueError& e) {
                Fail(row, "field " + QuotedExcerpt(set.Fields()[i].Name) + ": " + e.what());
            }
        }
        for (size_t i = 0; i < set.Fields().size(); ++i) {
            const FieldDef& f = set.Fields()[i];
            if (f.Type != FieldType::Nested) continue;
            pugi::xml_node holder = row.child(f.Name.c_str());
            auto nested = std::make_shared<DataSet>(set.Source(), *f.NestedFields);
            if (holder) {
                if (depth + 1 > kMaxNesting) Fail(holder, "nested data sets are nested too deeply");
                Pending pending;
                ReadRowNodes(holder, *nested, "ROW" + f.Name, depth + 1, pending);
                Flush(*nested, pending);
            }
            values[i] = std::shared_ptr<const DataSet>(std::move(nested));
        }
        return values;
    }

    // A row waiting for the change log's modified row that may follow it.
    struct Pending {
        DataSet::Row Values;
        ptrdiff_t Offset = -1; // of its element; -1: none
    };

    void Flush(DataSet& set, Pending& pending) const {
        if (pending.Offset < 0) return;
        for (size_t i = 0; i < pending.Values.size(); ++i) {
            const FieldDef& f = set.Fields()[i];
            if (f.Required && std::holds_alternative<std::monostate>(pending.Values[i]))
                Fail(pending.Offset,
                     "the required field " + QuotedExcerpt(f.Name) + " has no value");
        }
        set.AddRow(pending.Values);
        pending.Values.clear();
        pending.Offset = -1;
    }

    // A node's offset in the file: in a slice, from the slice's start; in the
    // head, with the rows cut out before it.
    ptrdiff_t OffsetOf(pugi::xml_node node) const {
        ptrdiff_t offset = node.offset_debug();
        if (cutLength_ && offset >= static_cast<ptrdiff_t>(cutBegin_))
            offset += static_cast<ptrdiff_t>(cutLength_);
        return base_ + offset;
    }

    void ReadRowNodes(pugi::xml_node parent, DataSet& set, const std::string& rowName, int depth,
                      Pending& pending) const {
        for (pugi::xml_node row : parent.children()) {
            if (row.type() != pugi::node_element) continue;
            if (row.name() != std::string_view("ROW") && row.name() != rowName)
                Fail(row, std::string("unexpected element <") + row.name() + "> among the rows");
            int state = RowState(row);
            if (state & kRowDeleted) {
                // A deleted row is no data; neither is the unchanged row it replaces.
                pending.Offset = -1;
                continue;
            }
            DataSet::Row values = ReadRow(row, set, depth);
            if ((state & kRowModified) && pending.Offset >= 0) {
                // The modified row holds the changed values; the rest are the unchanged row's.
                for (pugi::xml_attribute a : row.attributes()) {
                    int i = set.FieldIndex(a.name());
                    if (i >= 0) pending.Values[i] = std::move(values[i]);
                }
                pending.Offset = OffsetOf(row);
                Flush(set, pending);
                continue;
            }
            Flush(set, pending);
            pending.Values = std::move(values);
            pending.Offset = OffsetOf(row);
            if (state != kRowOriginal) Flush(set, pending);
        }
    }

    std::string_view text_;
    const std::string& source_;
    ReadProgress progress_; // empty when the text is not the file's bytes
    ptrdiff_t base_ = 0;    // of the slice being read
    size_t cutBegin_ = 0;   // the rows cut out of the head's document
    size_t cutLength_ = 0;
};

} // namespace

std::shared_ptr<const DataSet> ReadClientDataSet(std::string_view bytes, const std::string& source,
                                                 const ReadProgress& progress) {
    std::string decoded;
    std::string_view text = XmlSourceAsUtf8(bytes, source, decoded);
    // The checks went through the whole file, which stays mapped (and in
    // memory) until the rows are read: the slices hand its pages back as the
    // columns grow. Offsets in a decoded text are not the file's.
    return PacketReader(text, source, decoded.empty() ? progress : ReadProgress{}).Read();
}

} // namespace repex
