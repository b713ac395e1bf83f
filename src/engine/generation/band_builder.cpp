/*
 * Turns the component templates of a band into placed components for the current record. BuildBand
 * makes one pass that filters the components, fetches each one's content and lays it out, and a
 * second that moves components down and sets the band's height from what grew. Text comes from
 * ComponentText, which prefers an expression over the component's kind. Everything is read from
 * the shared GenerationState, whose field, chart and rich-text entries must be in place beforehand
 * and whose pipelines must stand on the record to print. The state also collects the notes on
 * dropped control characters and undefined rich-text fonts or colors.
 */
#include "engine/generation/band_builder.h"

#include <algorithm>

#include "engine/data/display_format.h"
#include "engine/generation/band_emitter.h"
#include "engine/generation/chart_layout.h"
#include "engine/generation/chart_series.h"
#include "engine/generation/report_expressions.h"
#include "platform/barcode.h"
#include "platform/control_characters.h"
#include "platform/errors.h"
#include "platform/settings.h"

namespace repex {

namespace {

// Bar-code data the symbology refuses (letters in an EAN-13, say) is the
// report's input fault: say so here, naming the component and where its data
// came from, rather than failing later inside a writer.
void CheckBarCodeData(const ComponentTemplate& c, const std::string& data,
                      const GenerationState& state) {
    // A throwaway bar code with the component's size and data. It is measured only to see whether
    // that throws; the measurement itself is dropped.
    TppDrawBarCode barCode;
    barCode.Width = c.Width;
    barCode.Height = c.Height;
    SetBarCode(barCode, c, data);
    barCode.PrintHumanReadable = false; // the bars decide; the text need not be laid out
    try {
        MeasureBarCode(barCode.Spec(), ScreenPixelsPerInch());
    } catch (const InputError& e) {
        throw InputError(state.Template ? state.Template->File : std::string(), c.Line,
                         ComponentAndRecord(c, state) + ": " + e.Problem());
    }
}

// The search goes on behind the inserted text, so a replacement that contains `what` cannot loop.
// `what` must not be empty, as an empty text is found at every position.
std::string Replace(std::string s, const std::string& what, const std::string& with) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
    return s;
}

// A page count not known yet (one pass) prints as "?".
std::string CountText(int count) {
    return count > 0 ? std::to_string(count) : "?";
}

std::string PageNumberText(int number, const std::string& fmt) {
    return fmt.empty() ? std::to_string(number) : FormatFloat(fmt, number);
}

// Sets `type` along with the text, also when the text is "?" because a count is not known. A
// display format is not applied to that "?".
std::string SystemVariableText(const ComponentTemplate& c, const GenerationState& state,
                               TppDataType& type) {
    const std::string& fmt = c.DisplayFormat;
    switch (c.Variable) {
    case SystemVariableKind::PageNo:
        type = TppDataType::dtInteger;
        return PageNumberText(state.PageNo, fmt);
    case SystemVariableKind::PageCount:
        type = TppDataType::dtInteger;
        return state.PageCount == 0 ? "?" : PageNumberText(state.PageCount, fmt);
    case SystemVariableKind::ReportPageNo:
        type = TppDataType::dtInteger;
        return PageNumberText(state.AbsolutePageNo, fmt);
    case SystemVariableKind::ReportPageCount:
        type = TppDataType::dtInteger;
        return state.AbsolutePageCount == 0 ? "?" : PageNumberText(state.AbsolutePageCount, fmt);
    case SystemVariableKind::PageNoDesc:
        type = TppDataType::dtString;
        // The display format plays no part here. With "{page} of {count}", page 3 and no count
        // yet, the result is "3 of ?".
        return Replace(Replace(Replace(Replace(c.Text, "{page}", std::to_string(state.PageNo)),
                                       "{count}", CountText(state.PageCount)),
                               "{reportPage}", std::to_string(state.AbsolutePageNo)),
                       "{reportCount}", CountText(state.AbsolutePageCount));
    case SystemVariableKind::PrintDate:
        type = TppDataType::dtDate;
        return FormatDateTime(fmt.empty() ? "yyyy/mm/dd" : fmt, state.PrintTime);
    case SystemVariableKind::PrintTime:
        type = TppDataType::dtTime;
        return FormatDateTime(fmt.empty() ? "hh:nn:ss" : fmt, state.PrintTime);
    case SystemVariableKind::PrintDateTime:
        type = TppDataType::dtDateTime;
        return FormatDateTime(fmt.empty() ? "yyyy/mm/dd hh:nn:ss" : fmt, state.PrintTime);
    }
    // Reached only by a value outside the cases above; `type` then keeps what the caller set.
    return {};
}

// `type` goes in as the caller's default and is overwritten only when the component is bound to a
// field. Without a binding the value is empty and the default stands.
FieldValue FieldOf(const ComponentTemplate& c, const GenerationState& state, FieldType& type) {
    auto it = state.Fields.find(&c);
    if (it == state.Fields.end()) return {};
    type = it->second.Type;
    return it->second.Pipeline->Value(it->second.FieldIndex);
}

// The one rule for control characters in report text, counted for the
// job's warning. Bar-code data keeps them: symbologies encode them (GS1's
// group separator) and no writer puts the data in a file as text.
void CountDropped(int64_t dropped, const ComponentTemplate& c, GenerationState& state) {
    if (dropped == 0) return;
    // A zero count marks the first occurrence, so the place has to be noted before the count is
    // raised. Later ones add to the count alone.
    if (state.Dropped.Count == 0) state.Dropped.First = ComponentAndRecord(c, state);
    state.Dropped.Count += dropped;
}

void NoteRichTextFaults(const RichTextMetrics& text, const ComponentTemplate& c,
                        GenerationState& state) {
    const RichTextMetrics::Notes notes = text.Faults();
    CountDropped(notes.DroppedControls, c, state);
    // Only the first undefined font or color is kept for the warning, while dropped controls are
    // counted for every text. An index below zero means there was none.
    if (state.UndefinedRichText.empty() && (notes.UndefinedFont >= 0 || notes.UndefinedColor >= 0))
        state.UndefinedRichText = UndefinedRichTextWarning(notes, ComponentAndRecord(c, state));
}

void DropControls(std::string& text, const ComponentTemplate& c, GenerationState& state) {
    CountDropped(static_cast<int64_t>(DropControlCharacters(text)), c, state);
}

void LayOutText(PlacedComponent& p, const ComponentTemplate& c, GenerationState& state) {
    const TextStyle& s = c.Style;
    TextMeasurer& m = *state.Measurer;
    p.LineHeight = m.LineHeight(s.Font) + s.Leading;
    // Memos take the wrapped path even with WordWrap off; WrapText is told of the flag and still
    // gives the lines. AutoSize is looked at only for text that does not wrap.
    bool memo = c.Kind == ComponentKind::Memo || c.Kind == ComponentKind::DBMemo;
    p.Wrapped = memo || s.WordWrap;
    if (p.Wrapped) {
        p.Lines = WrapText(m, s.Font, p.Text, p.Width, s.WordWrap);
        // Stretching can raise the height but not take it below the design: 5 lines of 12 in a box
        // of 40 give 60, 2 lines stay at 40. Only stretched text is marked as splittable.
        if (c.Stretch) {
            p.Height =
                std::max<int64_t>(static_cast<int64_t>(p.Lines.size()) * p.LineHeight, c.Height);
            p.Splittable = true;
        }
    } else if (s.AutoSize) {
        // The box shrinks or widens to its text while the aligned edge or centre stays put. With
        // Left 100, Width 80 and a text 50 wide, Left becomes 130 for right and 115 for centred.
        // Left must be worked out before Width is overwritten.
        int w = m.TextWidth(s.Font, p.Text);
        if (s.Alignment == TTextAlignment::taRightJustified)
            p.Left += p.Width - w;
        else if (s.Alignment == TTextAlignment::taCentered)
            p.Left += p.Width / 2 - w / 2;
        p.Width = w;
        p.Height = std::max<int64_t>(p.Height, p.LineHeight);
    }
}

void LayOutRichText(PlacedComponent& p, const ComponentTemplate& c, GenerationState& state) {
    if (c.Kind == ComponentKind::RichText) {
        // Fixed rich text uses metrics already held in the state, so it is not parsed again for
        // each band. Text from a field differs by record and is loaded below.
        p.Rtf = std::make_shared<const std::string>(c.Text);
        p.RichText = state.RichTexts.at(&c);
    } else {
        FieldType type = FieldType::Memo;
        const FieldValue v = FieldOf(c, state, type);
        auto* s = std::get_if<std::string>(&v);
        // Returning with RichText unset is the sign to BuildBand that there is nothing to place.
        if (!s || s->empty()) return;
        p.Rtf = std::make_shared<const std::string>(*s);
        // The lookup cannot miss: without a binding FieldOf gives no text, and the function has
        // returned by now.
        auto it = state.Fields.find(&c);
        const DataPipeline& pl = *it->second.Pipeline;
        p.RichText =
            LoadRichTextMetrics(*p.Rtf, pl.Source() + ": field " + c.Field + " of record " +
                                            std::to_string(pl.CurrentRow() + 1));
        NoteRichTextFaults(*p.RichText, c, state);
    }
    p.StartChar = 0;
    p.EndChar = p.RichText->CharCount();
    if (c.Stretch) {
        p.Height = std::max<int64_t>(p.RichText->Height(0, p.EndChar, p.Width), c.Height);
        p.Splittable = true;
    }
}

// A non-null result also means that state.Expressions is set, so callers use it without a test of
// their own. Null covers both a report without an evaluator and a component without expressions.
const ComponentExpressions* ExpressionsOf(const ComponentTemplate& c,
                                          const GenerationState& state) {
    if (!state.Expressions) return nullptr;
    auto it = state.ComponentExprs.find(&c);
    return it == state.ComponentExprs.end() ? nullptr : &it->second;
}

} // namespace

std::string ComponentAndRecord(const ComponentTemplate& c, const GenerationState& state,
                               const DataPipeline* record) {
    std::string where = "component \"" + c.Name + "\"";
    auto b = state.Fields.find(&c);
    // A field binding takes precedence over the `record` passed in, as it tells exactly where the
    // data came from. Rows count from 0 and are named from 1, so row 2 reads as "record 3 of ...".
    // With no current row the record part is left out.
    const bool field = b != state.Fields.end() && b->second.Pipeline && !c.Field.empty();
    if (field) record = b->second.Pipeline;
    if (record && record->CurrentRow() >= 0)
        where += " (record " + std::to_string(record->CurrentRow() + 1) + " of " +
                 record->Source() + (field ? ", field " + c.Field : std::string()) + ")";
    return where;
}

std::string ComponentText(const ComponentTemplate& c, GenerationState& state, TppDataType& dataType,
                          std::optional<TColor>* formatColor) {
    dataType = TppDataType::dtString;
    std::string text;
    // Formatting can also pick a color, which goes to the caller if it asked for one. Labels,
    // memos and system variables do not come through here and leave `formatColor` untouched.
    auto formatted = [&](const FieldValue& v, FieldType type) {
        FormattedValue f = FormatValueStyled(v, type, c.DisplayFormat);
        if (formatColor) *formatColor = f.Color;
        return f.Text;
    };
    const ComponentExpressions* exprs = ExpressionsOf(c, state);
    // An expression replaces whatever the kind would print, hence the early return. The
    // component's own DataType must therefore be applied here as well as at the end.
    if (exprs && exprs->Value) {
        ExprValue v = state.Expressions->Evaluate(*exprs->Value, c.Line,
                                                  "component \"" + c.Name + "\": expression");
        FieldType type = FieldTypeOf(exprs->Value->Type());
        // A value at midnight is shown as a plain date, the same rule ExprText follows.
        if (auto* t = std::get_if<DateTimeValue>(&v); t && t->Milliseconds % 86400000 == 0)
            type = FieldType::Date;
        dataType = DataTypeOf(type);
        text = formatted(FieldValueOf(v), type);
        if (c.DataType) dataType = *c.DataType;
        return text;
    }
    switch (c.Kind) {
    case ComponentKind::Label:
    case ComponentKind::Memo:
        text = c.Text;
        break;
    case ComponentKind::SystemVariable:
        text = SystemVariableText(c, state, dataType);
        break;
    case ComponentKind::DBCalc: {
        FieldType type = state.Calcs.Type(c);
        dataType = DataTypeOf(type);
        // A count is a whole number whatever type the calculation reports.
        if (c.Function == CalcFunction::Count) dataType = TppDataType::dtLongint;
        text = formatted(state.Calcs.Value(c), type);
        break;
    }
    // The remaining kinds print their field. One without a binding gives an empty value of type
    // String.
    default: {
        FieldType type = FieldType::String;
        const FieldValue v = FieldOf(c, state, type);
        dataType = DataTypeOf(type);
        text = formatted(v, type);
        break;
    }
    }
    if (c.DataType) dataType = *c.DataType;
    return text;
}

// The chart's records: the band's own where the chart charts the band's
// pipeline, else all its pipeline holds now (a detail pipeline's, those of
// the master record).
std::shared_ptr<const ChartDrawing> BuildChart(const ComponentTemplate& c, GenerationState& state) {
    const ChartBinding& b = state.Charts.at(&c);
    // The scope's rows are used only when they belong to the very pipeline this chart reads; rows
    // of another would be indexes into the wrong data. The evaluator and the template are
    // dereferenced below, so both must be set for a band with a chart.
    const std::vector<int>& rows =
        b.SectionPipeline && state.ScopeRows && state.ScopePipeline == b.Pipeline
            ? *state.ScopeRows
            : b.Pipeline->Rows();
    return LayOutComponentChart(
        c, CollectChartData(c, b, rows, *state.Expressions, state.Template->File), *state.Measurer);
}

// `offsetTop` is subtracted from the design tops, so positions come out relative to the part of
// the band being built. The placed components keep pointers to their templates, which must outlive
// the returned band.
BandInstance BuildBand(const std::vector<const ComponentTemplate*>& components, int offsetTop,
                       int designHeight, bool keepTogether, GenerationState& state) {
    BandInstance band;
    band.KeepTogether = keepTogether;
    band.Height = designHeight;
    // The unshifted bottom edge of a component that grew, in band coordinates, and by how much.
    struct Growth {
        int64_t DesignBottom, Grow;
    };
    std::vector<Growth> growths;
    for (const ComponentTemplate* c : components) {
        if (!c->Visible) continue;
        const ComponentExpressions* exprs = ExpressionsOf(*c, state);
        // Leaving the loop here, before anything is fetched, means a hidden component takes no
        // place, pushes nothing down and adds no notes to the state.
        if (exprs && !state.Expressions->Holds(exprs->Visible, c->Line,
                                               "component \"" + c->Name + "\": visibleWhen"))
            continue;
        PlacedComponent p;
        p.Template = c;
        p.Left = c->Left;
        p.Top = c->Top - offsetTop;
        p.Width = c->Width;
        p.Height = c->Height;
        if (c->PrintsText()) {
            p.Text = ComponentText(*c, state, p.DataType, &p.FontColor);
            if (exprs && exprs->Style &&
                state.Expressions->Holds(exprs->Style, c->Line,
                                         "component \"" + c->Name + "\": styleWhen")) {
                const ConditionalStyle& s = c->StyleWhen;
                // Comes after ComponentText, so a color from styleWhen wins over one from the
                // display format. Parts the style does not set keep their earlier value.
                if (s.FontColor) p.FontColor = s.FontColor;
                if (s.Color) p.Background = s.Color;
                if (s.FontStyle) p.FontStyle = s.FontStyle;
            }
            // Must come before the layout, which measures and wraps the text as it will be
            // printed.
            DropControls(p.Text, *c, state);
            LayOutText(p, *c, state);
        } else if (c->Kind == ComponentKind::RichText || c->Kind == ComponentKind::DBRichText) {
            LayOutRichText(p, *c, state);
            if (!p.RichText) continue; // an empty rich-text field prints nothing
        } else if (c->Kind == ComponentKind::DBImage) {
            FieldType type = FieldType::Graphic;
            const FieldValue v = FieldOf(*c, state, type);
            auto* bytes = std::get_if<std::string>(&v);
            if (!bytes || bytes->empty()) continue;
            // Bytes were found, so the binding exists and at() does not throw.
            const FieldBinding& b = state.Fields.at(c);
            try {
                p.Picture = TPicture::Decode(*bytes, b.Pipeline->Source() + ": field " + c->Field);
            } catch (const PictureError& e) {
                // A picture that cannot be decoded is reported as an input error with its source,
                // record and field, so that the bad record can be found.
                throw InputError(b.Pipeline->Source(),
                                 "record " + std::to_string(b.Pipeline->CurrentRow() + 1) +
                                     ", field " + c->Field + ": " + e.what());
            }
        } else if (c->Kind == ComponentKind::Image) {
            p.Picture = c->Picture;
        } else if (c->Kind == ComponentKind::DBBarCode) {
            p.Text = ComponentText(*c, state, p.DataType);
            // An empty field places no bar code at all. A fixed bar code with empty text, further
            // down, is still placed and just skips the check.
            if (p.Text.empty()) continue;
            CheckBarCodeData(*c, p.Text, state);
        } else if (c->Kind == ComponentKind::BarCode) {
            p.Text = c->Text;
            if (!p.Text.empty()) CheckBarCodeData(*c, p.Text, state);
        } else if (c->Kind == ComponentKind::Chart) {
            p.Chart = BuildChart(*c, state);
        } else if (c->Kind == ComponentKind::CheckBox) {
            p.Checked = c->Checked;
        } else if (c->Kind == ComponentKind::DBCheckBox) {
            FieldType type = FieldType::Boolean;
            const FieldValue v = FieldOf(*c, state, type);
            auto n = NumberOf(v);
            // A value that does not give a number, such as an empty field, leaves the box
            // unchecked.
            p.Checked = n && *n != 0;
        }
        // Taken after the layout, so it covers stretched text and rich text as well as an
        // auto-sized line taller than its box. Top is still the design position here.
        int64_t grow = p.Height - c->Height;
        if (grow > 0) growths.push_back({p.Top + c->Height, grow});
        band.Items.push_back(std::move(p));
    }
    // What lies below a component that grew moves down with it.
    int64_t bandGrow = 0;
    // A pass of its own, because a component may come before the one above it in the list. With a
    // component at 0, 20 high, that grew by 30, one at 25 moves to 55; if it is 10 high, its
    // bottom goes from 35 to 65 and the band grows by 30.
    for (PlacedComponent& p : band.Items) {
        int64_t shift = 0;
        for (const Growth& g : growths)
            if (p.Top >= g.DesignBottom) shift = std::max(shift, g.Grow);
        // Taken before the shift, so the difference below holds both the move and the component's
        // own growth.
        int64_t designBottom = p.Top + p.Template->Height;
        p.Top += shift;
        // A component whose design bottom lies above this part of the band counts only as far as
        // it reaches in: from -30, 20 high and grown to 50, it ends at 20 and adds 20, not 30.
        bandGrow = std::max(bandGrow, p.Top + p.Height - std::max<int64_t>(designBottom, 0));
    }
    band.Height = designHeight + std::max<int64_t>(bandGrow, 0);
    return band;
}

} // namespace repex
