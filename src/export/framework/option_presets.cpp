/*
 * Gives the export options their values: a whole preset at once, or one option by its name and a
 * text. The presets and the name table expand the same list of option groups, so a group added
 * there reaches them all. By name, the path runs from Find to the property's Set, which parses the
 * text through OptionText, checks the range and lets Store write into the global holder; Get goes
 * the other way. The table of properties is built at first use and holds member pointers rather
 * than objects.
 */
#include "export/framework/option_presets.h"

#include <charconv>
#include <functional>
#include <map>
#include <type_traits>

#include "export/framework/conversions.h"
#include "export/framework/options_component.h"
#include "platform/ascii.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace {

// One value of the window column; kKeep assigns nothing. The html rows
// carry a second window value for the xhtml group.
template <class Group, class Field, class Value>
void AssignWindow(Group& group, Field field, const Value& value) {
    group.Set(field, value);
}
// Overload resolution prefers this one for kKeep, so the row leaves the group's current value
// alone.
template <class Group, class Field> void AssignWindow(Group&, Field, KeepValue) {}
// A row with a single window value gives it to the group whatever its column; Column is there so
// that the macro can write one form of call for both kinds of row.
template <int Column, class Group, class Field, class Value>
void AssignWindow(Group& group, Field field, const Value& value) {
    AssignWindow(group, field, value);
}
// A row with two window values: column 0 takes the first, any other column the second.
template <int Column, class Group, class Field, class First, class Second>
void AssignWindow(Group& group, Field field, const First& first, const Second& second) {
    if constexpr (Column == 0)
        AssignWindow(group, field, first);
    else
        AssignWindow(group, field, second);
}

} // namespace

void ApplyWindowSettings(TExportOptions& c) {
// The optional comma appears only when the row carries a further value, and the number of
// arguments then selects the AssignWindow overload.
#define REPEX_ASSIGN_WINDOW(Class, Type, Name, Initial, Component, Window, Flags, ...)             \
    AssignWindow<column>(group, &Class::Name, Window __VA_OPT__(, ) __VA_ARGS__);
// Each group expands into a block of its own, so the names group and column, which the row macro
// relies on, can be declared anew for every group.
#define REPEX_WINDOW_GROUP(Field, Class, Key, Rows, WindowColumn)                                  \
    {                                                                                              \
        auto& group = c.Field;                                                                     \
        constexpr int column = WindowColumn;                                                       \
        REPEX_COMMON_OPTIONS(REPEX_ASSIGN_WINDOW)                                                  \
        Rows(REPEX_ASSIGN_WINDOW)                                                                  \
    }
    REPEX_OPTION_GROUPS(REPEX_WINDOW_GROUP)
#undef REPEX_WINDOW_GROUP
#undef REPEX_ASSIGN_WINDOW
}

// Works on a temporary component instead of the global options. Loaded() comes last, when all
// window values are in place.
void ApplyWindowPreset() {
    TExportOptions component;
    ApplyWindowSettings(component);
    component.Loaded();
}

// Overwrites the objects in the global holder one by one instead of replacing the holder.
void ApplyDefaultPreset() {
    ExportOptionsHolder fresh;
    ExportOptionsHolder& global = GlobalExportOptions();
    // Every value from the fresh holder; each object keeps its writer class.
    auto assign = [](auto& dst, const auto& src) {
        dst = src;
        // Visible goes through its setter as well, as it does in Store.
        dst.SetVisible(src.Visible);
    };
#define REPEX_DEFAULT_GROUP(Field, ...) assign(global.Field, fresh.Field);
    REPEX_OPTION_GROUPS(REPEX_DEFAULT_GROUP)
#undef REPEX_DEFAULT_GROUP
}

// ---- single options by name -------------------------------------------

namespace {

// Always throws, which is why the parsers below may end in a call to it without returning a value.
[[noreturn]] void BadValue(const std::string& key, const std::string& value,
                           const std::string& expected) {
    // The value may come from a file or the environment: a short, escaped
    // excerpt only, and nothing of a secret.
    std::string shown = IsSecretExportOption(key) ? "" : " " + QuotedExcerpt(value);
    throw Error("option " + key + ": invalid value" + shown + " (expected " + expected + ")");
}

// Case does not matter, so "On" counts as true. An empty text is an error, not false.
bool ParseBool(const std::string& key, const std::string& v) {
    std::string l = ToLowerAscii(v);
    if (l == "true" || l == "1" || l == "yes" || l == "on") return true;
    if (l == "false" || l == "0" || l == "no" || l == "off") return false;
    BadValue(key, v, "true or false");
}

int ParseInt(const std::string& key, const std::string& v) {
    int value = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // The whole text must be consumed: "12px" stops early and fails, as do a leading space, a plus
    // sign and a number too large for int. A minus sign is accepted here; the range is checked in
    // AddProperty.
    if (v.empty() || ec != std::errc() || end != v.data() + v.size())
        BadValue(key, v, "a whole number");
    return value;
}

// The position of a name is the value of its enumerator, for reading and for writing, so the order
// must follow TPixelFormat. The same holds for the other enum tables below.
const char* const kPixelFormats[] = {"pfDevice", "pf1bit",  "pf4bit",  "pf8bit",  "pf15bit",
                                     "pf16bit",  "pf24bit", "pf32bit", "pfCustom"};

template <class E, size_t N>
E ParseEnum(const std::string& key, const std::string& v, const char* const (&names)[N]) {
    // Matches without regard to case and turns the position into the value. On failure the message
    // lists every name.
    for (size_t i = 0; i < N; ++i)
        if (ToLowerAscii(names[i]) == ToLowerAscii(v)) return static_cast<E>(i);
    std::string all;
    for (size_t i = 0; i < N; ++i)
        all += (i ? ", " : "") + std::string(names[i]);
    BadValue(key, v, "one of " + all);
}

// In this table and the next a position is a bit number: "text" is bit 0, "image" bit 1, "line"
// bit 2. Reordering the names would change what a stored set means.
const char* const kItemKinds[] = {"text", "image", "line", "shape", "rtf", "barcode", "checkbox"};
const char* const kPermissions[] = {"print", "modify", "copy", "annot"};
const char* const kCharSpacings[] = {"cs10CPI", "cs12CPI", "cs15CPI", "csCondensed"};
const char* const kLineSpacings[] = {"ls6LPI", "ls8LPI"};
const char* const kPageBands[] = {"pbEveryPage", "pbOnce", "pbNone"};
const char* const kConformances[] = {"none", "PDF/A-2b", "PDF/A-3b"};

// Turns names with commas between them into bits: "text,line" gives 1 + 4 = 5. The words "all" and
// "none" work only alone, and an empty text means none. The result is a uint8_t, so a table can
// have at most eight names.
template <size_t N>
uint8_t ParseSet(const std::string& key, const std::string& v, const char* const (&names)[N]) {
    std::string l = ToLowerAscii(v);
    if (l == "all") return static_cast<uint8_t>((1u << N) - 1);
    if (l == "none" || l.empty()) return 0;
    uint8_t bits = 0;
    size_t start = 0;
    // The test includes the end of the text, so a trailing comma yields an empty last name, which
    // ParseEnum rejects. Spaces are not trimmed either, while a repeated name changes nothing.
    while (start <= l.size()) {
        size_t comma = l.find(',', start);
        std::string part =
            l.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        bits |= static_cast<uint8_t>(1u << static_cast<unsigned>(ParseEnum<int>(key, part, names)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return bits;
}

// Writes the form ParseSet reads back: 5 of the item kinds becomes "text,line", a full set "all"
// and an empty one "none".
template <size_t N> std::string FormatSet(uint8_t bits, const char* const (&names)[N]) {
    if (bits == (1u << N) - 1) return "all";
    std::string s;
    for (size_t i = 0; i < N; ++i)
        if (bits & (1u << i)) s += (s.empty() ? "" : ",") + std::string(names[i]);
    return s.empty() ? "none" : s;
}

// Unlike ParseSet, this drops empty parts: "a;;b;" gives a and b, and an empty text gives an empty
// list. An entry cannot itself contain a semicolon, since there is no escape for it.
std::vector<std::string> SplitList(const std::string& v) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < v.size()) {
        size_t semi = v.find(';', start);
        std::string part =
            v.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        if (!part.empty()) out.push_back(part);
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return out;
}

// How each type of option is written in `--option` values.
template <class T> struct OptionText;
// The general template is only declared, so an option of a type without a specialization here
// fails to compile instead of being written in some default way.
template <> struct OptionText<bool> {
    static bool Parse(const std::string& k, const std::string& v) { return ParseBool(k, v); }
    static std::string Format(bool v) { return v ? "true" : "false"; }
};
template <> struct OptionText<int> {
    static int Parse(const std::string& k, const std::string& v) { return ParseInt(k, v); }
    static std::string Format(int v) { return std::to_string(v); }
};
template <> struct OptionText<std::string> {
    static std::string Parse(const std::string&, const std::string& v) { return v; }
    static std::string Format(const std::string& v) { return v; }
};
template <> struct OptionText<std::vector<std::string>> {
    static std::vector<std::string> Parse(const std::string&, const std::string& v) {
        return SplitList(v);
    }
    static std::string Format(const std::vector<std::string>& v) {
        std::string s;
        for (const auto& f : v)
            s += (s.empty() ? "" : ";") + f;
        return s;
    }
};
// Takes the name table itself as a template argument, so each enum type below needs just one line.
// Format uses the value as an index and needs it to lie within the table.
template <class E, const auto& Names> struct EnumText {
    static E Parse(const std::string& k, const std::string& v) { return ParseEnum<E>(k, v, Names); }
    static std::string Format(E v) { return Names[static_cast<int>(v)]; }
};
template <> struct OptionText<TPixelFormat> : EnumText<TPixelFormat, kPixelFormats> {};
template <> struct OptionText<TPRNCharSpacing> : EnumText<TPRNCharSpacing, kCharSpacings> {};
template <> struct OptionText<TPRNLineSpacing> : EnumText<TPRNLineSpacing, kLineSpacings> {};
template <> struct OptionText<TXLSXPageBands> : EnumText<TXLSXPageBands, kPageBands> {};
template <> struct OptionText<TPDFConformance> : EnumText<TPDFConformance, kConformances> {};
template <> struct OptionText<TReportExportItems> {
    static TReportExportItems Parse(const std::string& k, const std::string& v) {
        return TReportExportItems(ParseSet(k, v, kItemKinds));
    }
    static std::string Format(TReportExportItems v) { return FormatSet(v.Bits(), kItemKinds); }
};
template <> struct OptionText<TPDFPermissions> {
    static TPDFPermissions Parse(const std::string& k, const std::string& v) {
        return TPDFPermissions(ParseSet(k, v, kPermissions));
    }
    static std::string Format(TPDFPermissions v) { return FormatSet(v.Bits(), kPermissions); }
};

// Stores a value in the holder's object; Visible goes through SetVisible.
template <class O, class C, class V> void Store(O& object, V C::*field, const V& value) {
    object.*field = value;
}
// Chosen over the general Store for the bool members declared in TExportDeviceOptions. Comparing
// the member pointer at run time finds Visible among them; bools declared in derived classes take
// the general path.
template <class O> void Store(O& object, bool TExportDeviceOptions::*field, const bool& value) {
    if (field == &TExportDeviceOptions::Visible)
        object.SetVisible(value);
    else
        object.*field = value;
}

// One option with its type hidden: Set and Get work on text alone, so options of every type fit
// into one table.
struct Property {
    std::string Key;
    OptionFlags Flags = kPlain;
    std::function<void(const std::string& key, const std::string& value)> Set;
    std::function<std::string()> Get;
};

using Table = std::vector<Property>;

// Properties reach their object through the holder at each call, since the
// holder may be re-created.
template <class T, class O, class C>
void AddProperty(Table& t, std::string key, OptionFlags flags, O ExportOptionsHolder::*group,
                 T C::*field) {
    t.push_back(
        {std::move(key), flags,
         [group, field, flags](const std::string& k, const std::string& v) {
             (void)flags; // only whole numbers have a range
             // Parsing and the range check both come before Store, so a rejected value leaves the
             // option as it was.
             T value = OptionText<T>::Parse(k, v);
             if constexpr (std::is_same_v<T, int>)
                 if (flags.Min <= flags.Max && (value < flags.Min || value > flags.Max))
                     BadValue(k, v,
                              "a whole number from " + std::to_string(flags.Min) + " to " +
                                  std::to_string(flags.Max));
             Store(GlobalExportOptions().*group, field, value);
         },
         [group, field] { return OptionText<T>::Format(GlobalExportOptions().*group.*field); }});
}

// Built once at the first call and never changed afterwards, so references into it stay valid.
const Table& Properties() {
    static const Table table = [] {
        Table t;
// The key is the group's key, a point and the member's name: a group g with a member Visible gives
// "g.Visible".
#define REPEX_PROPERTY(Class, Type, Name, Initial, Component, Window, Flags, ...)                  \
    AddProperty<Type>(t, key + "." #Name, Flags, group, &Class::Name);
#define REPEX_PROPERTY_GROUP(Field, Class, Key, Rows, WindowColumn)                                \
    {                                                                                              \
        const std::string key = #Key;                                                              \
        auto group = &ExportOptionsHolder::Field;                                                  \
        REPEX_COMMON_OPTIONS(REPEX_PROPERTY)                                                       \
        Rows(REPEX_PROPERTY)                                                                       \
    }
        REPEX_OPTION_GROUPS(REPEX_PROPERTY_GROUP)
#undef REPEX_PROPERTY_GROUP
#undef REPEX_PROPERTY
        return t;
    }();
    return table;
}

// Ignores case and throws for an unknown name, so callers can use the result without a check.
const Property& Find(const std::string& key) {
    std::string l = ToLowerAscii(key);
    for (const Property& property : Properties())
        if (ToLowerAscii(property.Key) == l) return property;
    throw Error("unknown export option \"" + key +
                "\" (see the list of options in docs/options.md)");
}

} // namespace

void SetExportOption(const std::string& key, const std::string& value) {
    // Passes the key as the caller wrote it, so an error message shows that spelling.
    Find(key).Set(key, value);
}

// Gives the real value even for an option flagged as secret; code that shows it must ask
// IsSecretExportOption first.
std::string GetExportOption(const std::string& key) {
    return Find(key).Get();
}

// Keys come in table order, group by group, with the case they are declared in.
std::vector<std::string> ExportOptionKeys() {
    std::vector<std::string> keys;
    for (const Property& property : Properties())
        keys.push_back(property.Key);
    return keys;
}

// Searches for itself instead of calling Find because an unknown key must give false here, not an
// error.
bool IsSecretExportOption(const std::string& key) {
    std::string l = ToLowerAscii(key);
    for (const Property& property : Properties())
        if (ToLowerAscii(property.Key) == l) return property.Flags.Secret;
    return false;
}

} // namespace repex
