// The client data set's XML file form: DATAPACKET with METADATA (FIELDS,
// PARAMS) and ROWDATA. A NULL is a missing attribute; rows the change log
// marks deleted are left out, and a modified row is merged into the original
// it follows, as the data-set layer shows them.
#include <charconv>
#include <cstring>
#include <unordered_set>

#include <pugixml.hpp>

#include "engine/data_set.h"
#include "engine/field_value_parser.h"
#include "engine/source_text.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace {

// Parses the XML text into one document, builds a DataSet from the field declarations, then
// appends the rows in file order. ReadClientDataSet converts the bytes to UTF-8 and hands them to
// PacketReader::Read, which needs the fields before the rows because ReadRow finds each
// attribute's place by field name. ReadRows and ReadRow call each other for nested data sets, one
// level deeper each time. A row marked original is held back until the next row shows whether it
// is changed or deleted. Errors in the packet go through Fail, which turns a position in the text
// into a line and throws, so no half-read set is returned.
constexpr int kRowOriginal = 1;
// This value and kRowModified are tested as bits, so 2 and 3 both count as deleted and 8 and 9
// both as modified. kRowOriginal is compared with the whole value instead.
constexpr int kRowDeleted = 2;
constexpr int kRowModified = 8;
// Bounds the recursion of ReadFields and ReadRows. The outermost data set is depth 0, so depth 16
// is still read and depth 17 is an error.
constexpr int kMaxNesting = 16;

class PacketReader {
public:
    // Keeps references only: the text and the source name must outlive the reader.
    PacketReader(const std::string& text, const std::string& source)
        : text_(text), source_(source) {}

    std::shared_ptr<const DataSet> Read() {
        pugi::xml_document doc;
        // The encoding is forced because the text is UTF-8 by now, whatever its XML declaration
        // says. With no conversion in the parser, its offsets are also offsets into text_, which
        // Fail relies on to find the line.
        pugi::xml_parse_result ok =
            doc.load_buffer(text_.data(), text_.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!ok) Fail(ok.offset, std::string("malformed XML: ") + ok.description());
        pugi::xml_node packet = doc.child("DATAPACKET");
        if (!packet) Fail(doc.first_child(), "the root element must be DATAPACKET");
        pugi::xml_node metadata = packet.child("METADATA");
        if (!metadata) Fail(packet, "DATAPACKET has no METADATA element");
        pugi::xml_node fieldsNode = metadata.child("FIELDS");
        if (!fieldsNode) Fail(metadata, "METADATA has no FIELDS element");
        std::vector<FieldDef> fields = ReadFields(fieldsNode, 0);
        auto set = std::make_shared<DataSet>(source_, fields);
        // Without a PARAMS element this is a null node with no attributes, so the loop does
        // nothing.
        for (pugi::xml_attribute a : metadata.child("PARAMS").attributes())
            set->Params.emplace_back(a.name(), a.value());
        // A packet without ROWDATA is accepted and gives a set with fields and no rows, since
        // ReadRows returns at once for a null node.
        ReadRows(packet.child("ROWDATA"), *set, "ROW", 0);
        return set;
    }

private:
    [[noreturn]] void Fail(ptrdiff_t offset, const std::string& what) const {
        throw InputError(source_, LineOfOffset(text_, offset), what);
    }
    // A null node, such as the first child of an empty document, is reported at the start of the
    // text.
    [[noreturn]] void Fail(pugi::xml_node node, const std::string& what) const {
        Fail(node ? node.offset_debug() : 0, what);
    }

    // When `known` comes back false the returned String is only a filler, so the caller must test
    // `known` first. Names match by exact case. An unlisted subtype of string or r8 is ignored,
    // and one of bin.hex gives Blob.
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

    // An absent attribute counts as 0, but one that is present must be digits to its end: "10"
    // gives 10, while "", "10px" and "-1" fail.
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
            // Rows refer to fields by name alone, so two fields with one name could not be told
            // apart.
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

    int RowState(pugi::xml_node row) const { return IntAttribute(row, "RowState"); }

    // Every value starts as monostate, the NULL, and stays so unless an attribute fills it.
    // Required fields are not checked here: a modified row may list only what changed, so the
    // check has to wait until it is merged.
    DataSet::Row ReadRow(pugi::xml_node row, const DataSet& set, int depth) const {
        DataSet::Row values(set.Fields().size());
        for (pugi::xml_attribute a : row.attributes()) {
            std::string_view name = a.name();
            if (name == "RowState") continue;
            int i = set.FieldIndex(std::string(name));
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
            // A nested set is a child element named after its field, not an attribute: for a field
            // Items, <Items> holds rows named ROW or ROWItems. When the element is missing,
            // ReadRows adds nothing and the value is an empty set, not a NULL, so a required
            // nested field passes CheckRequired.
            pugi::xml_node holder = row.child(f.Name.c_str());
            auto nested = std::make_shared<DataSet>(set.Source(), *f.NestedFields);
            ReadRows(holder, *nested, "ROW" + f.Name, depth + 1);
            values[i] = std::shared_ptr<const DataSet>(std::move(nested));
        }
        return values;
    }

    void CheckRequired(pugi::xml_node row, const DataSet& set, const DataSet::Row& values) const {
        for (size_t i = 0; i < values.size(); ++i) {
            const FieldDef& f = set.Fields()[i];
            if (f.Required && std::holds_alternative<std::monostate>(values[i]))
                Fail(row, "the required field " + QuotedExcerpt(f.Name) + " has no value");
        }
    }

    // At most one row waits in `pending`. For example, a row with RowState 1, A="1" and B="x",
    // followed by one with RowState 8 and B="y", adds the single row 1, y. Had the second row
    // carried RowState 2, neither would be added.
    void ReadRows(pugi::xml_node rowData, DataSet& set, const std::string& rowName,
                  int depth) const {
        if (!rowData) return;
        if (depth > kMaxNesting) Fail(rowData, "nested data sets are nested too deeply");
        DataSet::Row pending;
        pugi::xml_node pendingNode;
        auto flush = [&] {
            // A null pendingNode means that nothing waits, which lets the loop and the end call
            // flush without asking first.
            if (!pendingNode) return;
            CheckRequired(pendingNode, set, pending);
            set.AddRow(std::move(pending));
            pending = {};
            pendingNode = {};
        };
        for (pugi::xml_node row : rowData.children()) {
            if (row.type() != pugi::node_element) continue;
            if (row.name() != std::string_view("ROW") && row.name() != rowName)
                Fail(row, std::string("unexpected element <") + row.name() + "> among the rows");
            int state = RowState(row);
            if (state & kRowDeleted) {
                // A deleted row is no data; neither is the original it replaces.
                pendingNode = {};
                continue;
            }
            DataSet::Row values = ReadRow(row, set, depth);
            // A modified row with no original waiting skips the merge and is added below as a row
            // of its own, so it must then hold the required fields itself.
            if ((state & kRowModified) && pendingNode) {
                // The modified row holds the changed values; the rest are the original's.
                for (pugi::xml_attribute a : row.attributes()) {
                    // Looping over the attributes, not over `values`, keeps an absent one from
                    // overwriting the original's value with a NULL. The index is negative for
                    // RowState when no field has that name.
                    int i = set.FieldIndex(a.name());
                    if (i >= 0) pending[i] = std::move(values[i]);
                }
                // A required field still missing after the merge is then reported at the modified
                // row's line.
                pendingNode = row;
                flush();
                continue;
            }
            flush();
            pending = std::move(values);
            pendingNode = row;
            // Only a row whose RowState is exactly 1 is left waiting for the next one. So whatever
            // a later deleted or modified row finds in `pending` is an original, never an ordinary
            // row.
            if (state != kRowOriginal) flush();
        }
        flush();
    }

    const std::string& text_;
    const std::string& source_;
};

} // namespace

std::shared_ptr<const DataSet> ReadClientDataSet(std::string_view bytes,
                                                 const std::string& source) {
    // The reader refers to this string, so it has to live until Read returns.
    std::string text = XmlSourceToUtf8(bytes, source);
    return PacketReader(text, source).Read();
}

} // namespace repex
