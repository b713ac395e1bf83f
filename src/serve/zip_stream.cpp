/*
 * Writes ZIP records in order through a callback and counts the bytes, since that count gives the
 * offsets the directory needs. Add sends an entry's header, deflated data and descriptor and
 * remembers its figures; Finish writes the directory and end record from them. Call Finish once,
 * after the last Add. An Error leaves the sink with an incomplete archive, so the stream cannot be
 * continued after one.
 */
#include "zip_stream.h"

#include <zlib.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "platform/errors.h"

namespace repex::serve {

namespace {

// The largest value of a 32-bit size or offset field. Put keeps written_ within it, so the
// narrowing casts of offsets and compressed sizes lose nothing.
constexpr std::uint64_t kZipLimit = 0xFFFFFFFFull; // without ZIP64 extensions

// `value` as `bytes` (at most 8) little-endian bytes.
void Le(std::string& out, std::uint64_t value, int bytes) {
    // Lowest byte first: 0x04034b50 in 4 bytes becomes 50 4b 03 04.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void Zeros(std::string& out, int bytes) {
    out.append(static_cast<size_t>(bytes), '\0');
}

} // namespace

ZipStream::ZipStream(std::function<bool(std::string_view)> write) : write_(std::move(write)) {
    // The entries' time: SOURCE_DATE_EPOCH when set, so an archive of the
    // same report is the same bytes, else now (local time, as ZIP keeps it).
    std::time_t t = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) t = std::strtoll(epoch, nullptr, 10);
    std::tm tm{};
    // Converted as UTC, so the machine's time zone does not change the stamp.
    gmtime_r(&t, &tm);
    // ZIP dates begin in 1980 and tm_year counts from 1900; an earlier time becomes 1 January
    // 1980, as its year would be negative below.
    if (tm.tm_year < 80) tm = std::tm{0, 0, 0, 1, 0, 80, 0, 0, 0, 0, nullptr};
    // Seconds are halved to fit 5 bits: 13:45:31 packs as 26624 + 1440 + 15 = 28079. Likewise the
    // date 2024-03-15 packs as 22528 + 96 + 15 = 22639.
    dosTime_ = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    dosDate_ =
        static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

void ZipStream::Put(std::string_view bytes) {
    // Deflate often keeps a block back and gives no output yet; the sink is not called for that.
    if (bytes.empty()) return;
    if (written_ + bytes.size() > kZipLimit)
        throw Error("the report's files pass 4 GiB, more than a ZIP archive holds");
    if (!write_(bytes)) throw Error("the receiver of the ZIP archive went away");
    written_ += bytes.size();
}

void ZipStream::Add(const std::string& name, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot read the report's file " + name);
    Entry entry;
    entry.Name = name;
    entry.Offset = static_cast<std::uint32_t>(written_);
    std::string header;
    Le(header, 0x04034b50, 4);
    Le(header, 20, 2);     // version needed: deflate
    Le(header, 0x0808, 2); // sizes in a data descriptor; UTF-8 name
    Le(header, 8, 2);      // deflated
    Le(header, dosTime_, 2);
    Le(header, dosDate_, 2);
    Zeros(header, 12); // crc and sizes follow the data
    Le(header, name.size(), 2);
    Le(header, 0, 2);
    header += name;
    Put(header);

    z_stream z{};
    // Negative window bits give raw deflate data without the zlib header and trailer, as ZIP
    // entries need.
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error("cannot start compressing the ZIP archive");
    // Frees the deflate state on every way out, also when Put throws in the loop.
    struct End {
        z_stream& z;
        ~End() { deflateEnd(&z); }
    } end{z};
    std::string input(1 << 16, '\0'), output(1 << 16, '\0');
    std::uint64_t size = 0, compressed = 0;
    std::uint32_t crc = crc32(0, nullptr, 0);
    bool more = true;
    while (more) {
        in.read(input.data(), static_cast<std::streamsize>(input.size()));
        const auto got = static_cast<uInt>(in.gcount());
        if (in.bad()) throw Error("cannot read the report's file " + name);
        // A file of exactly 65536 bytes reaches its end only on a second read of 0 bytes; that
        // pass, like the single one of an empty file, still runs deflate with Z_FINISH to close
        // the data.
        more = !in.eof();
        crc = crc32(crc, reinterpret_cast<const Bytef*>(input.data()), got);
        size += got;
        z.next_in = reinterpret_cast<Bytef*>(input.data());
        z.avail_in = got;
        // A full output buffer may mean more is pending; space left over means this input is used
        // up.
        do {
            z.next_out = reinterpret_cast<Bytef*>(output.data());
            z.avail_out = static_cast<uInt>(output.size());
            deflate(&z, more ? Z_NO_FLUSH : Z_FINISH);
            const size_t have = output.size() - z.avail_out;
            compressed += have;
            Put({output.data(), have});
        } while (z.avail_out == 0);
    }
    // Put limits only the compressed bytes; a file that compresses well can pass 4 GiB before
    // that.
    if (size > kZipLimit) throw Error("the report's file " + name + " passes 4 GiB");
    entry.Crc = crc;
    entry.Size = static_cast<std::uint32_t>(size);
    entry.Compressed = static_cast<std::uint32_t>(compressed);
    std::string descriptor;
    Le(descriptor, 0x08074b50, 4);
    Le(descriptor, entry.Crc, 4);
    Le(descriptor, entry.Compressed, 4);
    Le(descriptor, entry.Size, 4);
    Put(descriptor);
    entries_.push_back(std::move(entry));
}

void ZipStream::Finish() {
    const std::uint64_t start = written_;
    std::string directory;
    for (const Entry& e : entries_) {
        Le(directory, 0x02014b50, 4);
        Le(directory, 0x0314, 2); // made by: Unix, 2.0
        Le(directory, 20, 2);
        Le(directory, 0x0808, 2);
        Le(directory, 8, 2);
        Le(directory, dosTime_, 2);
        Le(directory, dosDate_, 2);
        Le(directory, e.Crc, 4);
        Le(directory, e.Compressed, 4);
        Le(directory, e.Size, 4);
        Le(directory, e.Name.size(), 2);
        Zeros(directory, 6);              // extra, comment, disk
        Le(directory, 0, 2);              // internal attributes
        Le(directory, 0100644u << 16, 4); // -rw-r--r--
        Le(directory, e.Offset, 4);
        directory += e.Name;
    }
    // The end record holds the number of entries in 16 bits.
    if (entries_.size() > 0xFFFF) throw Error("the report has more files than a ZIP archive holds");
    std::string& record = directory;
    // Taken before the end record is appended to the same string, as it must cover the directory
    // alone.
    const std::uint64_t directorySize = directory.size();
    Le(record, 0x06054b50, 4);
    Le(record, 0, 4); // this disk, the directory's disk
    Le(record, entries_.size(), 2);
    Le(record, entries_.size(), 2);
    Le(record, directorySize, 4);
    Le(record, start, 4);
    Le(record, 0, 2); // no comment
    Put(directory);
}

} // namespace repex::serve
