/*
 * Expands the option table into the component's constructor and its loaded step. The constructor
 * sends the component column through the setters, which write the component's copy and the global
 * holder together. Loaded then overwrites each holder object with the component's copy.
 */
#include "export/framework/options_component.h"

namespace repex {

namespace {

// One value of a column of option_table.h, assigned through the
// component's setter; kKeep assigns nothing.
template <class Group, class Field, class Value>
void Assign(Group& group, Field field, const Value& value) {
    group.Set(field, value);
}
template <class Group, class Field> void Assign(Group&, Field, KeepValue) {}

} // namespace

TExportOptions::TExportOptions() {
#define REPEX_ASSIGN_COMPONENT(Class, Type, Name, Initial, Component, ...)                         \
    Assign(group, &Class::Name, Component);
#define REPEX_CONSTRUCT_GROUP(Field, Class, Key, Rows, WindowColumn)                               \
    {                                                                                              \
        auto& group = Field;                                                                       \
        REPEX_COMMON_OPTIONS(REPEX_ASSIGN_COMPONENT)                                               \
        Rows(REPEX_ASSIGN_COMPONENT)                                                               \
    }
    REPEX_OPTION_GROUPS(REPEX_CONSTRUCT_GROUP)
#undef REPEX_CONSTRUCT_GROUP
#undef REPEX_ASSIGN_COMPONENT
}

// This is when options the constructor skipped reach the holder: RTF RichTextAsImage keeps the
// holder's earlier value until here, then takes the component's.
void TExportOptions::Loaded() {
#define REPEX_LOAD_GROUP(Field, ...) Field.CopyToGlobal();
    REPEX_OPTION_GROUPS(REPEX_LOAD_GROUP)
#undef REPEX_LOAD_GROUP
}

} // namespace repex
