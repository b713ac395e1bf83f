#include "engine/template/template_patcher.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <stdexcept>

#include <pugixml.hpp>

#include "engine/template/template_element_writer.h"
#include "engine/template/template_source_map.h"
#include "engine/template/template_vocabulary.h"
#include "platform/codepage.h"
#include "platform/xml_text.h"

namespace repex {

namespace {

// A text the patcher cannot place safely; the file is then written whole.
struct PatchRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Escaped(std::string_view text, char q) {
    return q ? XmlAttributeEscaped(text, q) : XmlEscaped(text);
}

std::string CData(std::string_view text) {
    std::string out = "<![CDATA[";
    for (size_t at = 0;;) {
        size_t end = text.find("]]>", at);
        if (end == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        // "]]>" cannot stand in a CDATA section: end it between "]]" and ">".
        out.append(text.substr(at, end + 2 - at));
        out += "]]><![CDATA[";
        at = end + 2;
    }
    return out + "]]>";
}

// One element of the model and what it stands for in the file.
struct Child {
    enum Kind { Page, Group, Band, Component } What;
    const TemplateSource* Source;
    const BandTemplate* BandModel = nullptr;
    const char* BandName = nullptr;
    const GroupTemplate* GroupModel = nullptr;
    const ComponentTemplate* ComponentModel = nullptr;
    int Index = 0; // a component's place in its band, from 1
    // Components and groups print in the order they are written; bands and
    // the page may stand anywhere among them.
    bool Ordered() const { return What == Group || What == Component; }
};

// The elements the model holds; the others are written as the file has them.
bool DesignedElement(std::string_view name) {
    for (BandKind k :
         {BandKind::Title, BandKind::PageHeader, BandKind::GroupHeader, BandKind::Detail,
          BandKind::GroupFooter, BandKind::PageFooter, BandKind::Summary})
        if (name == BandElementName(k)) return true;
    for (const auto& [n, k] : ComponentElementNames())
        if (name == n) return true;
    return name == "page" || name == "group";
}

struct Edit {
    size_t Begin, End;
    std::string Text;
};

class Patcher {
public:
    Patcher(const ReportTemplate& t, std::string target, const TemplateFileText& file,
            TemplateSourceMap map)
        : t_(t), target_(std::move(target)), s_(file.Text), map_(std::move(map)) {
        nl_ = s_.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
        quote_ = map_.UsualQuote();
        unit_ = IndentUnit();
    }

    std::string Run() {
        const SourceElementSpan* root = map_.Root();
        if (!root || !t_.ReportSource.Known || t_.ReportSource.Offset != root->Begin)
            throw PatchRefused("the file's <report> is not the one loaded");
        std::vector<Edit> edits;
        Attributes(*root, ReportValues(t_), t_.ReportSource, edits);
        std::vector<Child> children;
        if (PageNeedsElement(t_)) children.push_back({Child::Page, &t_.PageSource});
        SectionChildren(t_.Main, true, children);
        Children(*root, children, edits);
        return Applied(s_, 0, std::move(edits));
    }

private:
    static void SectionChildren(const ReportSection& s, bool main, std::vector<Child>& out) {
        auto band = [&](const BandTemplate& b) {
            if (b.Present) out.push_back({Child::Band, &b.Source, &b, BandElementName(b.Kind)});
        };
        band(s.Title);
        if (main) band(s.PageHeader);
        for (const GroupTemplate& g : s.Groups)
            out.push_back({Child::Group, &g.Source, nullptr, nullptr, &g});
        band(s.Detail);
        if (main) band(s.PageFooter);
        band(s.Summary);
    }

    static std::vector<Child> ChildrenOf(const Child& c) {
        std::vector<Child> out;
        switch (c.What) {
        case Child::Group:
            for (const BandTemplate* b : {&c.GroupModel->Header, &c.GroupModel->Footer})
                if (b->Present)
                    out.push_back({Child::Band, &b->Source, b, BandElementName(b->Kind)});
            break;
        case Child::Band:
            for (const ComponentTemplate& k : c.BandModel->Components)
                out.push_back({Child::Component, &k.Source, nullptr, nullptr, nullptr, &k,
                               static_cast<int>(out.size()) + 1});
            break;
        case Child::Component:
            if (c.ComponentModel->SubReport)
                SectionChildren(*c.ComponentModel->SubReport, false, out);
            break;
        case Child::Page:
            break;
        }
        return out;
    }

    ElementValues ValuesOf(const Child& c) const {
        switch (c.What) {
        case Child::Page:
            return PageValues(t_);
        case Child::Group:
            return GroupValues(*c.GroupModel);
        case Child::Band:
            return BandValues(*c.BandModel);
        case Child::Component:
            break;
        }
        return ComponentValues(*c.ComponentModel, target_, c.Index);
    }

    static const char* ElementName(const Child& c) {
        switch (c.What) {
        case Child::Page:
            return "page";
        case Child::Group:
            return "group";
        case Child::Band:
            return c.BandName;
        case Child::Component:
            break;
        }
        return ComponentElementName(c.ComponentModel->Kind);
    }

    // The element of the file a model element was loaded from, if it is
    // still there under its own name.
    const SourceElementSpan* SpanOf(const Child& c) const {
        if (!c.Source->Known) return nullptr;
        const SourceElementSpan* span = map_.At(c.Source->Offset);
        return span && span->Name == ElementName(c) ? span : nullptr;
    }

    // The element in place: its attributes and text, then its children.
    void InPlace(const Child& c, const SourceElementSpan& span, std::vector<Edit>& out) {
        claimed_.insert(span.Begin);
        Attributes(span, ValuesOf(c), *c.Source, out);
        const bool chart =
            c.What == Child::Component && c.ComponentModel->Kind == ComponentKind::Chart;
        if (chart)
            Series(span, c.ComponentModel->Chart.Series, out);
        else if (c.What != Child::Page)
            Children(span, ChildrenOf(c), out);
    }

    // A chart's <series>: each one the model still has as the file writes it
    // stays; a changed one is written anew in its place, new ones after the
    // last, and those gone are taken out with their line.
    void Series(const SourceElementSpan& span, const std::vector<ChartSeriesTemplate>& series,
                std::vector<Edit>& out) {
        std::vector<const SourceElementSpan*> file;
        for (size_t begin : span.Children)
            if (const SourceElementSpan* s = map_.At(begin); s && s->Name == "series")
                file.push_back(s);
        if (file.empty() && !series.empty())
            throw PatchRefused("<chart> holds no <series> to patch");
        for (size_t i = 0; i < std::max(file.size(), series.size()); ++i) {
            if (i >= series.size()) {
                out.push_back(Removal(*file[i]));
                continue;
            }
            const char q = file[std::min(i, file.size() - 1)]->Attributes.empty()
                               ? quote_
                               : file[std::min(i, file.size() - 1)]->Attributes.back().Quote;
            const std::string text = SeriesText(series[i], q);
            if (i < file.size()) {
                if (!SameSeries(*file[i], series[i]))
                    out.push_back({file[i]->Begin, file[i]->End, text});
                continue;
            }
            out.push_back(
                {file.back()->End, file.back()->End, nl_ + LineIndent(file.back()->Begin) + text});
        }
    }

    // Whether the file's <series> says what the model's does.
    bool SameSeries(const SourceElementSpan& e, const ChartSeriesTemplate& s) const {
        auto raw = [&](const char* name) -> std::optional<std::string_view> {
            const SourceAttributeSpan* a = e.Attribute(name);
            if (!a) return std::nullopt;
            return s_.substr(a->ValueBegin, a->ValueEnd - a->ValueBegin);
        };
        auto same = [&](const char* name, const std::string& value) {
            auto text = raw(name);
            const char q = text ? e.Attribute(name)->Quote : '"';
            return text ? *text == Escaped(value, q) : value.empty();
        };
        if (e.Attributes.size() > 3 || !same("name", s.Name) || !same("value", s.Value))
            return false;
        auto colour = raw("color");
        if (!colour) return !s.Color;
        return s.Color && ParseColorName(std::string(*colour)) == s.Color;
    }

    static std::string SeriesText(const ChartSeriesTemplate& s, char q) {
        std::string text = "<series";
        auto attribute = [&](const char* name, const std::string& value) {
            text += std::string(" ") + name + "=" + q + Escaped(value, q) + q;
        };
        if (!s.Name.empty()) attribute("name", s.Name);
        attribute("value", s.Value);
        if (s.Color) attribute("color", ColorName(*s.Color));
        return text + "/>";
    }

    void Attributes(const SourceElementSpan& span, const ElementValues& values,
                    const TemplateSource& src, std::vector<Edit>& out) {
        const char q = span.Attributes.empty() ? quote_ : span.Attributes.back().Quote;
        for (const AttributeChange& a : ElementChanges(values, src)) {
            if (a.Fate == AttributeFate::Keep) continue;
            if (a.Content) {
                Content(span, a, src.ContentIsCData, out);
                continue;
            }
            if (a.Fate == AttributeFate::Add) {
                out.push_back({span.AttrsEnd, span.AttrsEnd,
                               " " + a.Name + "=" + q + Escaped(a.Text, q) + q});
                continue;
            }
            const SourceAttributeSpan* at = span.Attribute(a.Name);
            if (!at) throw PatchRefused("<" + span.Name + "> has no " + a.Name + " to change");
            if (a.Fate == AttributeFate::Replace) {
                out.push_back({at->ValueBegin, at->ValueEnd, Escaped(a.Text, at->Quote)});
            } else { // Drop, with the space before it
                size_t from = at->Begin;
                while (from > 0 && IsSpace(s_[from - 1]))
                    --from;
                out.push_back({from, at->ValueEnd + 1, ""});
            }
        }
    }

    void Content(const SourceElementSpan& span, const AttributeChange& a, bool cdata,
                 std::vector<Edit>& out) {
        const std::string text = a.Fate == AttributeFate::Drop ? ""
                                 : cdata                       ? CData(a.Text)
                                                               : Escaped(a.Text, 0);
        if (!span.Empty) {
            if (!span.Children.empty())
                throw PatchRefused("<" + span.Name + "> holds elements besides its text");
            out.push_back({span.InnerBegin, span.InnerEnd, text});
        } else if (!text.empty()) {
            out.push_back({span.TagClose, span.End, ">" + text + "</" + span.Name + ">"});
        }
    }

    // The children of an element: those still in their place are patched,
    // those gone are taken out with their line, and new, moved or
    // reordered ones are written after the one before them in the model.
    void Children(const SourceElementSpan& span, const std::vector<Child>& children,
                  std::vector<Edit>& out) {
        const std::set<size_t> here(span.Children.begin(), span.Children.end());
        std::vector<const SourceElementSpan*> spans(children.size(), nullptr);
        std::set<size_t> taken; // a copy that kept its source is written anew
        for (size_t i = 0; i < children.size(); ++i) {
            const SourceElementSpan* s = SpanOf(children[i]);
            if (s && here.count(s->Begin) && !claimed_.count(s->Begin) &&
                taken.insert(s->Begin).second)
                spans[i] = s;
        }
        KeepLongestOrderedRun(children, spans);
        std::set<size_t> kept;
        for (const SourceElementSpan* s : spans)
            if (s) kept.insert(s->Begin);
        for (size_t begin : span.Children) {
            const SourceElementSpan* s = map_.At(begin);
            // What the designer does not edit (attachments, the e-invoice
            // mapping, data sources and their pipelines) stays as it is.
            if (kept.count(begin) || !DesignedElement(s->Name)) continue;
            out.push_back(Removal(*s));
        }
        const std::string indent = ChildIndent(span, spans);
        const SourceElementSpan* previous = nullptr;
        std::vector<std::string> atStart;
        for (size_t i = 0; i < children.size(); ++i) {
            if (spans[i]) {
                InPlace(children[i], *spans[i], out);
                previous = spans[i];
                continue;
            }
            std::string text = nl_ + indent + ElementText(children[i], indent);
            if (previous)
                out.push_back({previous->End, previous->End, std::move(text)});
            else
                atStart.push_back(std::move(text));
        }
        if (atStart.empty()) return;
        std::string text;
        for (const std::string& piece : atStart)
            text += piece;
        if (span.Empty) {
            out.push_back({span.TagClose, span.End,
                           ">" + text + nl_ + LineIndent(span.Begin) + "</" + span.Name + ">"});
        } else if (span.Children.empty() && Blank(span.InnerBegin, span.InnerEnd)) {
            out.push_back({span.InnerBegin, span.InnerEnd, text + nl_ + LineIndent(span.Begin)});
        } else {
            out.push_back({span.InnerBegin, span.InnerBegin, std::move(text)});
        }
    }

    // Of the ordered children in place, the longest run whose file order is
    // the model's stays; the others are written anew where the model has
    // them (a component brought to the front is moved, not all the rest).
    static void KeepLongestOrderedRun(const std::vector<Child>& children,
                                      std::vector<const SourceElementSpan*>& spans) {
        std::vector<size_t> idx;
        for (size_t i = 0; i < children.size(); ++i)
            if (spans[i] && children[i].Ordered()) idx.push_back(i);
        // Patience sorting: tails[k] is the run of length k+1 ending in the
        // smallest file offset, so the whole takes n log n.
        const size_t n = idx.size();
        std::vector<size_t> tails, before(n, n);
        auto offset = [&](size_t a) { return spans[idx[a]]->Begin; };
        for (size_t a = 0; a < n; ++a) {
            auto at = std::lower_bound(tails.begin(), tails.end(), offset(a),
                                       [&](size_t t, size_t o) { return offset(t) < o; });
            if (at != tails.begin()) before[a] = *(at - 1);
            if (at == tails.end())
                tails.push_back(a);
            else
                *at = a;
        }
        const size_t best = tails.empty() ? n : tails.back();
        std::set<size_t> run;
        for (size_t a = best; a < n; a = before[a])
            run.insert(idx[a]);
        for (size_t i : idx)
            if (!run.count(i)) spans[i] = nullptr;
    }

    // A model element not in place: new ones in canonical form, moved ones
    // with the file's own text, patched and indented for their new place.
    std::string ElementText(const Child& c, const std::string& indent) {
        if (const SourceElementSpan* old = SpanOf(c); old && !claimed_.count(old->Begin)) {
            std::vector<Edit> local;
            InPlace(c, *old, local);
            std::string text =
                Applied(s_.substr(old->Begin, old->End - old->Begin), old->Begin, std::move(local));
            const std::string oldIndent = LineIndent(old->Begin);
            std::string moved;
            for (size_t at = 0;;) {
                size_t line = text.find('\n', at);
                moved.append(text, at, line == std::string::npos ? line : line + 1 - at);
                if (line == std::string::npos) break;
                at = line + 1;
                if (text.compare(at, oldIndent.size(), oldIndent) == 0) {
                    moved += indent;
                    at += oldIndent.size();
                }
            }
            return moved;
        }
        pugi::xml_document doc;
        TemplateXmlBuilder builder(t_, target_);
        switch (c.What) {
        case Child::Page:
            builder.Page(doc);
            break;
        case Child::Group:
            builder.Group(doc, *c.GroupModel);
            break;
        case Child::Band:
            builder.Band(doc, c.BandName, *c.BandModel);
            break;
        case Child::Component:
            builder.Component(doc, *c.ComponentModel, c.Index);
            break;
        }
        std::string text;
        bool first = true;
        for (pugi::xml_node n : doc.children()) {
            if (!first) text += nl_ + indent;
            first = false;
            Write(n, indent, text);
        }
        return text;
    }

    // A new node, as the rest of the file writes: its quotes, line ends and
    // indentation.
    void Write(pugi::xml_node n, const std::string& indent, std::string& out) const {
        if (n.type() == pugi::node_comment) {
            out += "<!--" + std::string(n.value()) + "-->";
            return;
        }
        out += "<" + std::string(n.name());
        for (pugi::xml_attribute a : n.attributes())
            out += " " + std::string(a.name()) + "=" + quote_ + Escaped(a.value(), quote_) + quote_;
        pugi::xml_node first = n.first_child();
        if (!first) {
            out += "/>";
            return;
        }
        out += ">";
        if (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata) {
            out +=
                first.type() == pugi::node_cdata ? CData(first.value()) : Escaped(first.value(), 0);
        } else {
            for (pugi::xml_node child : n.children()) {
                out += nl_ + indent + unit_;
                Write(child, indent + unit_, out);
            }
            out += nl_ + indent;
        }
        out += "</" + std::string(n.name()) + ">";
    }

    // An element taken out: with its line when it stands on one of its own.
    Edit Removal(const SourceElementSpan& s) const {
        size_t lineStart = s_.rfind('\n', s.Begin == 0 ? 0 : s.Begin - 1);
        lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
        size_t lineEnd = s_.find('\n', s.End);
        if (lineEnd != std::string_view::npos && Blank(lineStart, s.Begin) && Blank(s.End, lineEnd))
            return {lineStart, lineEnd + 1, ""};
        return {s.Begin, s.End, ""};
    }

    // The indentation of the children: their own, else one step in from the
    // element's.
    std::string ChildIndent(const SourceElementSpan& span,
                            const std::vector<const SourceElementSpan*>& spans) const {
        for (const SourceElementSpan* s : spans)
            if (s && StartsLine(s->Begin)) return LineIndent(s->Begin);
        for (size_t begin : span.Children)
            if (StartsLine(begin)) return LineIndent(begin);
        return LineIndent(span.Begin) + unit_;
    }

    bool Blank(size_t from, size_t to) const {
        for (size_t i = from; i < to; ++i)
            if (!IsSpace(s_[i])) return false;
        return true;
    }

    bool StartsLine(size_t at) const {
        size_t i = at;
        while (i > 0 && (s_[i - 1] == ' ' || s_[i - 1] == '\t'))
            --i;
        return i == 0 || s_[i - 1] == '\n';
    }

    // The spaces and tabs that open the line of `at`, when nothing else
    // stands before it on the line.
    std::string LineIndent(size_t at) const {
        size_t i = at;
        while (i > 0 && (s_[i - 1] == ' ' || s_[i - 1] == '\t'))
            --i;
        if (i > 0 && s_[i - 1] != '\n') return {};
        return std::string(s_.substr(i, at - i));
    }

    // The step by which the file indents a child from its parent.
    std::string IndentUnit() const {
        const SourceElementSpan* root = map_.Root();
        for (size_t begin : root ? root->Children : std::vector<size_t>{})
            if (StartsLine(begin) && StartsLine(root->Begin)) {
                std::string outer = LineIndent(root->Begin), inner = LineIndent(begin);
                if (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0)
                    return inner.substr(outer.size());
            }
        return "  ";
    }

    // text (which starts at offset base of the file) with the edits made.
    static std::string Applied(std::string_view text, size_t base, std::vector<Edit> edits) {
        std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
            if (a.Begin != b.Begin) return a.Begin < b.Begin;
            return (a.End == a.Begin) && (b.End != b.Begin); // insertions first
        });
        std::string out;
        size_t at = base;
        for (const Edit& e : edits) {
            if (e.Begin < at || e.End < e.Begin || e.End > base + text.size())
                throw PatchRefused("two changes meet at the same place in the file");
            out.append(text.substr(at - base, e.Begin - at));
            out += e.Text;
            at = e.End;
        }
        out.append(text.substr(at - base));
        return out;
    }

    const ReportTemplate& t_;
    std::string target_;
    std::string_view s_;
    TemplateSourceMap map_;
    std::string nl_, unit_;
    char quote_ = '"';
    std::set<size_t> claimed_; // elements of the file already written in place
};

} // namespace

TemplatePatch PatchTemplateText(const ReportTemplate& t, const std::string& targetPath) {
    TemplatePatch patch;
    if (!t.SourceText) {
        patch.Problem = "the template was not loaded from a file";
        return patch;
    }
    const TemplateFileText& file = *t.SourceText;
    if (file.CodePage < 0) {
        patch.Problem = "the file is in " + file.Encoding + ", which repex writes as UTF-8";
        return patch;
    }
    std::optional<TemplateSourceMap> map = TemplateSourceMap::Scan(file.Text);
    if (!map) {
        patch.Problem = "the file's markup could not be followed";
        return patch;
    }
    try {
        std::string text = Patcher(t, targetPath, file, std::move(*map)).Run();
        if (file.CodePage != 0) {
            std::string bytes = EncodeToCodePage(text, file.CodePage);
            if (DecodeFromCodePage(bytes, file.CodePage) != text)
                throw PatchRefused("a new value holds characters " + file.Encoding +
                                   " cannot hold, so the file is written in UTF-8");
            text = std::move(bytes);
        }
        patch.Bytes = file.Prefix + text;
    } catch (const PatchRefused& e) {
        patch.Problem = e.what();
    }
    return patch;
}

} // namespace repex
