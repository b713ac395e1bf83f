// The page format: per page its fields, then per draw command a kind byte,
// the common fields and the kind's own. Numbers are host-order (the file
// lives as long as the process that writes it); strings are a length and
// their bytes; a picture is an index into the spool's picture table.
#include "viewer/page_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "device/temporary_files.h"
#include "platform/errors.h"

namespace repex::host {

namespace {

// Turns a page into one run of bytes at the end of a file and rebuilds an equal page from that
// run. Append serialises through Writer, writes the run at end_ and only then adds the entry that
// makes the page countable; Read copies that entry and the picture table, then loads and decodes
// the bytes with Reader outside the lock. Apart from the kind, nothing in the bytes says which
// field comes next, so every write must have its read in the same order and of the same type. The
// mutex guards the entries, the picture table and end_.
enum class Kind : uint8_t { Text, Line, Shape, Image, RichText, BarCode };

class Writer {
public:
    // Copies the object's memory as it stands, so it suits only plain values: a std::string passed
    // here would store its pointers, not its text. Strings go through Str.
    template <class T> void Raw(const T& v) {
        const char* p = reinterpret_cast<const char*>(&v);
        bytes.append(p, sizeof v);
    }
    // The length in front lets the text hold any byte, zero included: "Ab" takes six bytes, four
    // for the length 2 and two for the letters.
    void Str(const std::string& s) {
        Raw(uint32_t(s.size()));
        bytes += s;
    }
    void Font(const TFont& f) {
        Str(f.Name);
        Raw(f.Size), Raw(f.Style), Raw(f.Color), Raw(f.Charset), Raw(f.PixelsPerInch);
    }
    void Pen(const TPen& p) { Raw(p.Color), Raw(p.Width), Raw(p.Style); }
    void Brush(const TBrush& b) { Raw(b.Color), Raw(b.Style); }
    std::string bytes;
};

class Reader {
public:
    // Keeps a reference, not a copy, so the string must outlive the reader.
    explicit Reader(const std::string& b) : bytes(b) {}
    template <class T> T Raw() {
        T v{};
        // Checked before copying, so a short record throws instead of reading past its end: with
        // 10 bytes and at = 8, a four-byte value would end at 12.
        if (at + sizeof v > bytes.size()) throw Error("The page spool is damaged.");
        std::memcpy(&v, bytes.data() + at, sizeof v);
        at += sizeof v;
        return v;
    }
    // Takes the type from the destination, so a member written with Raw is read back at the same
    // width even after its type changes.
    template <class T> void Get(T& v) { v = Raw<T>(); }
    std::string Str() {
        uint32_t n = Raw<uint32_t>();
        // substr would quietly return a shorter string when too few bytes are left, hence the
        // check first.
        if (at + n > bytes.size()) throw Error("The page spool is damaged.");
        std::string s = bytes.substr(at, n);
        at += n;
        return s;
    }
    TFont Font() {
        TFont f;
        f.Name = Str();
        Get(f.Size), Get(f.Style), Get(f.Color), Get(f.Charset), Get(f.PixelsPerInch);
        return f;
    }
    TPen Pen() {
        TPen p;
        Get(p.Color), Get(p.Width), Get(p.Style);
        return p;
    }
    TBrush Brush() {
        TBrush b;
        Get(b.Color), Get(b.Style);
        return b;
    }
    const std::string& bytes;
    size_t at = 0;
};

// The order here is the one ReadPageDef expects; change both together.
void WritePageDef(Writer& w, const TppPageDef& d) {
    w.Raw(d.mmWidth), w.Raw(d.mmHeight), w.Raw(d.mmMarginLeft), w.Raw(d.mmMarginRight);
    w.Raw(d.mmMarginTop), w.Raw(d.mmMarginBottom);
    w.Str(d.PaperName);
}

TppPageDef ReadPageDef(Reader& r) {
    TppPageDef d;
    r.Get(d.mmWidth), r.Get(d.mmHeight), r.Get(d.mmMarginLeft), r.Get(d.mmMarginRight);
    r.Get(d.mmMarginTop), r.Get(d.mmMarginBottom);
    d.PaperName = r.Str();
    return d;
}

} // namespace

PageSpool::PageSpool() {
    int error = 0;
    UniqueFd file = CreateUnnamedTemporaryFile(error);
    if (!file)
        throw Error("Cannot make the preview's page file in " + TemporaryFolderInMessage() + ": " +
                    std::strerror(error));
    // The descriptor passes to the spool here, and the destructor closes it.
    fd_ = file.Release();
}

PageSpool::~PageSpool() {
    if (fd_ >= 0) close(fd_);
}

void PageSpool::Append(const TppPage& page) {
    Writer w;
    WritePageDef(w, page.PageDef);
    w.Raw(page.PrinterSetup.Orientation);
    w.Str(page.PrinterSetup.PrinterName);
    w.Str(page.DocumentName);
    w.Raw(page.LastPage), w.Raw(page.AbsolutePageNo), w.Raw(page.AbsolutePageCount);
    w.Raw(page.Final);
    w.Raw(uint32_t(page.DrawCommandCount()));
    // Held until the method returns, not just for the pictures: end_ must not move between the
    // write and the new entry, or two appends could write over each other.
    std::lock_guard<std::mutex> guard(mutex_); // the picture table
    for (int i = 0; i < page.DrawCommandCount(); ++i) {
        const TppDrawCommand& c = page.DrawCommand(i);
        // Each branch calls this before writing its own fields, because Read needs the kind first
        // to choose which command to create.
        auto common = [&](Kind k) {
            w.Raw(k);
            w.Raw(c.Left), w.Raw(c.Top), w.Raw(c.Width), w.Raw(c.Height), w.Raw(c.DataType);
            w.Str(c.Component);
            w.Raw(c.PageBand);
        };
        if (auto* t = dynamic_cast<const TppDrawText*>(&c)) {
            common(Kind::Text);
            w.Str(t->Text);
            w.Font(t->Font);
            w.Raw(t->Color), w.Raw(t->Transparent), w.Raw(t->TextAlignment), w.Raw(t->AutoSize);
            w.Raw(t->IsMemo), w.Raw(t->WordWrap), w.Raw(t->Leading);
            w.Raw(uint32_t(t->WrappedText.size()));
            for (const std::string& line : t->WrappedText)
                w.Str(line);
            w.Str(t->DisplayFormat);
        } else if (auto* l = dynamic_cast<const TppDrawLine*>(&c)) {
            common(Kind::Line);
            w.Pen(l->Pen);
            w.Raw(l->Weight), w.Raw(l->LinePosition), w.Raw(l->LineStyle);
        } else if (auto* s = dynamic_cast<const TppDrawShape*>(&c)) {
            common(Kind::Shape);
            w.Pen(s->Pen);
            w.Brush(s->Brush);
            w.Raw(s->ShapeType), w.Raw(s->XCornerRound), w.Raw(s->YCornerRound);
        } else if (auto* im = dynamic_cast<const TppDrawImage*>(&c)) {
            common(Kind::Image);
            // Stands for no picture: Read finds it outside the table and leaves the command's
            // picture unset.
            uint32_t id = UINT32_MAX;
            if (im->Picture) {
                // Pictures are matched by address, not content. With two in the table, a new one
                // gets index 2, and a later command sharing that object gets 2 again.
                auto [it, added] = pictureIds_.try_emplace(im->Picture.get(), pictures_.size());
                // The table's share keeps the picture alive, so its address cannot be reused by
                // another picture while it serves as a key.
                if (added) pictures_.push_back(im->Picture);
                id = it->second;
            }
            w.Raw(id);
            w.Raw(im->Stretch), w.Raw(im->MaintainAspectRatio), w.Raw(im->Center);
            w.Raw(im->Transparent);
        } else if (auto* r = dynamic_cast<const TppDrawRichText*>(&c)) {
            common(Kind::RichText);
            w.Str(r->RichTextStream);
            w.Raw(r->StartCharPos), w.Raw(r->EndCharPos), w.Raw(r->Color), w.Raw(r->Transparent);
        } else if (auto* b = dynamic_cast<const TppDrawBarCode*>(&c)) {
            common(Kind::BarCode);
            w.Str(b->Data);
            w.Raw(b->AutoSize), w.Raw(b->Orientation), w.Raw(b->BarColor), w.Raw(b->Color);
            w.Font(b->Font);
            w.Raw(b->BarCodeType), w.Raw(b->PrintHumanReadable), w.Raw(b->CalcCheckDigit);
            w.Raw(b->ModuleWidth), w.Raw(b->WideBarRatio);
        }
    }
    const std::string& bytes = w.bytes;
    size_t done = 0;
    // A write may take only part of the bytes: if 600 of 1000 are written, the next round puts the
    // other 400 at end_ + 600.
    while (done < bytes.size()) {
        ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, off_t(end_ + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw Error(std::string("Cannot keep the preview's pages: ") + std::strerror(errno));
        done += size_t(n);
    }
    // Reached only after the whole run is written. If a write throws, end_ and the entries are
    // unchanged, so the partial page is not counted and the next append writes over it.
    entries_.push_back({end_, uint32_t(bytes.size()), page.PageDef});
    end_ += bytes.size();
}

int PageSpool::Count() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return int(entries_.size());
}

// Answers from memory without touching the file; an index outside the entries throws
// std::out_of_range.
TppPageDef PageSpool::PageDef(int index) const {
    std::lock_guard<std::mutex> guard(mutex_);
    return entries_.at(size_t(index)).PageDef;
}

std::unique_ptr<TppPage> PageSpool::Read(int index) const {
    Entry e;
    std::vector<std::shared_ptr<const TPicture>> pictures;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        e = entries_.at(size_t(index));
        // Copying the shared pointers lets decoding go on without the lock while an append grows
        // the table. It already holds each picture this page refers to, since those were added
        // before its entry.
        pictures = pictures_;
    }
    std::string bytes(e.Size, '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        // pread takes its own offset and leaves the file position alone, so reads and an append
        // can share the descriptor.
        ssize_t n = pread(fd_, bytes.data() + done, bytes.size() - done, off_t(e.Offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended early; without this case the loop would never finish.
        if (n <= 0) throw Error("The preview's page file cannot be read back.");
        done += size_t(n);
    }
    Reader r(bytes);
    auto page = std::make_unique<TppPage>();
    page->PageDef = ReadPageDef(r);
    r.Get(page->PrinterSetup.Orientation);
    page->PrinterSetup.PrinterName = r.Str();
    page->DocumentName = r.Str();
    r.Get(page->LastPage), r.Get(page->AbsolutePageNo), r.Get(page->AbsolutePageCount);
    r.Get(page->Final);
    const uint32_t count = r.Raw<uint32_t>();
    for (uint32_t i = 0; i < count; ++i) {
        const Kind kind = r.Raw<Kind>();
        auto common = [&](TppDrawCommand& c) {
            r.Get(c.Left), r.Get(c.Top), r.Get(c.Width), r.Get(c.Height), r.Get(c.DataType);
            c.Component = r.Str();
            r.Get(c.PageBand);
        };
        switch (kind) {
        case Kind::Text: {
            // The command joins the page first and is filled in place, so commands keep the order
            // they were written in.
            auto& t = page->Add<TppDrawText>();
            common(t);
            t.Text = r.Str();
            t.Font = r.Font();
            r.Get(t.Color), r.Get(t.Transparent), r.Get(t.TextAlignment), r.Get(t.AutoSize);
            r.Get(t.IsMemo), r.Get(t.WordWrap), r.Get(t.Leading);
            const uint32_t lines = r.Raw<uint32_t>();
            for (uint32_t k = 0; k < lines; ++k)
                t.WrappedText.push_back(r.Str());
            t.DisplayFormat = r.Str();
            break;
        }
        case Kind::Line: {
            auto& l = page->Add<TppDrawLine>();
            common(l);
            l.Pen = r.Pen();
            r.Get(l.Weight), r.Get(l.LinePosition), r.Get(l.LineStyle);
            break;
        }
        case Kind::Shape: {
            auto& s = page->Add<TppDrawShape>();
            common(s);
            s.Pen = r.Pen();
            s.Brush = r.Brush();
            r.Get(s.ShapeType), r.Get(s.XCornerRound), r.Get(s.YCornerRound);
            break;
        }
        case Kind::Image: {
            auto& im = page->Add<TppDrawImage>();
            common(im);
            const uint32_t id = r.Raw<uint32_t>();
            // The page shares the spool's picture object instead of copying it.
            if (id < pictures.size()) im.Picture = pictures[id];
            r.Get(im.Stretch), r.Get(im.MaintainAspectRatio), r.Get(im.Center);
            r.Get(im.Transparent);
            break;
        }
        case Kind::RichText: {
            auto& rt = page->Add<TppDrawRichText>();
            common(rt);
            rt.RichTextStream = r.Str();
            r.Get(rt.StartCharPos), r.Get(rt.EndCharPos), r.Get(rt.Color), r.Get(rt.Transparent);
            break;
        }
        case Kind::BarCode: {
            auto& b = page->Add<TppDrawBarCode>();
            common(b);
            b.Data = r.Str();
            r.Get(b.AutoSize), r.Get(b.Orientation), r.Get(b.BarColor), r.Get(b.Color);
            b.Font = r.Font();
            r.Get(b.BarCodeType), r.Get(b.PrintHumanReadable), r.Get(b.CalcCheckDigit);
            r.Get(b.ModuleWidth), r.Get(b.WideBarRatio);
            break;
        }
        // The length of an unknown kind cannot be told, so nothing after it could be located; the
        // whole page is given up.
        default:
            throw Error("The page spool is damaged.");
        }
    }
    return page;
}

} // namespace repex::host
