/*
 * Reads a value back from a seekable stream. ReadValue checks the 4-byte header and hands its
 * options to ReadBody, which sets a Decoder to walk the type's plan over a StreamSource. The
 * Decoder calls itself for list elements, and checks each count against the bytes left before it
 * makes room for the content. Budget, scratch buffer and text cache belong to one Decoder and so
 * last for one body.
 */
#include "sessiondb/veskdynamic.h"

#include "sessiondb/veskdynamicplan.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace veskdynamic_detail;

namespace {

// Reads a seekable stream through a read-ahead buffer; knows how many bytes are left, and gives
// the bytes it read ahead back to the stream when it is done.
class StreamSource
{
public:
    explicit StreamSource(QIODevice& device) : device_(device), buffer_(new char[Chunk])
    {
        cur_ = end_ = buffer_.get();
        // Measured once, here; a position beyond the end counts as nothing left.
        deviceLeft_ = std::max<int64_t>(0, device.size() - device.pos());
    }
    // Leaves the stream just behind the last byte used, also when an exception unwinds. If 262144
    // bytes were read ahead and the value took 1000, it seeks back 261144.
    ~StreamSource()
    {
        if (end_ > cur_)
            device_.seek(device_.pos() - (end_ - cur_));
    }
    StreamSource(const StreamSource&) = delete;
    StreamSource& operator=(const StreamSource&) = delete;

    int64_t left() const { return (end_ - cur_) + deviceLeft_; }

    void read(void* to, size_t n)
    {
        if (n <= static_cast<size_t>(end_ - cur_)) {
            std::memcpy(to, cur_, n);
            cur_ += n;
            return;
        }
        readSlow(static_cast<char*>(to), n);
    }

private:
    void readSlow(char* to, size_t n)
    {
        // Checked before a byte is taken, so a request that is too long does not use up the rest.
        if (static_cast<int64_t>(n) > left())
            throw EVeskDynamic("Stream read error");
        const size_t have = static_cast<size_t>(end_ - cur_);
        std::memcpy(to, cur_, have);
        to += have;
        n -= have;
        cur_ = end_ = buffer_.get();
        // A large remainder goes straight to its destination instead of through the buffer.
        if (n >= Chunk) {
            readDevice(to, n);
            return;
        }
        // Covers the n bytes still needed, because n is below Chunk here and, by the check above,
        // not above deviceLeft_. Asked for 50 with 10 buffered, the call copies 10, refills and
        // copies 40.
        const size_t want = static_cast<size_t>(std::min<int64_t>(Chunk, deviceLeft_));
        readDevice(buffer_.get(), want);
        end_ = buffer_.get() + want;
        std::memcpy(to, cur_, n);
        cur_ += n;
    }

    void readDevice(char* to, size_t n)
    {
        if (device_.read(to, static_cast<qint64>(n)) != static_cast<qint64>(n))
            throw EVeskDynamic("Stream read error");
        deviceLeft_ -= static_cast<int64_t>(n);
    }

    QIODevice& device_;
    std::unique_ptr<char[]> buffer_;
    char* cur_ = nullptr;
    char* end_ = nullptr;
    int64_t deviceLeft_ = 0;
};

// Callers pass at least one byte, so an empty result means that nothing could be decoded.
QString DecodeUtf8(const char* bytes, int64_t n)
{
    QString s = QString::fromUtf8(bytes, static_cast<qsizetype>(n));
    if (s.isEmpty())
        throw EVeskDynamic("Utf8ToUnicode failed!");
    return s;
}

// Short texts repeat all over a session (car numbers, flags, status letters, section and line
// names): the decoded records share one copy of each instead of allocating it again and again.
class TextCache
{
public:
    static constexpr int MaxBytes = 32;

    // `size` is in bytes and at least 1, so an unused entry (size 0) cannot match. Entries are
    // keyed by raw bytes alone, which works because one decoder keeps to one encoding. The
    // reference is good until another text takes the entry, so the caller copies it at once.
    const QString& text(const char* raw, int size, bool utf8)
    {
        if (!entries_)
            entries_ = std::make_unique<Entry[]>(Size);
        // FNV-1a hash of the raw bytes; the mask below picks an entry and relies on Size being a
        // power of two.
        uint32_t h = 2166136261u;
        for (int i = 0; i < size; ++i)
            h = (h ^ static_cast<uint8_t>(raw[i])) * 16777619u;
        Entry& e = entries_[h & (Size - 1)];
        if (e.size == size && std::memcmp(e.raw, raw, static_cast<size_t>(size)) == 0)
            return e.text;
        // Decoded before size and raw change: if it throws, the entry still holds its old text
        // with the matching key. A different text with the same index replaces the old one.
        e.text = utf8 ? DecodeUtf8(raw, size)
                      : QString(reinterpret_cast<const QChar*>(raw), static_cast<qsizetype>(size / 2));
        e.size = size;
        std::memcpy(e.raw, raw, static_cast<size_t>(size));
        return e.text;
    }

private:
    static constexpr uint32_t Size = 1024;
    struct Entry
    {
        int size = 0;
        char raw[MaxBytes];
        QString text;
    };
    std::unique_ptr<Entry[]> entries_;
};

class Decoder
{
public:
    Decoder(StreamSource& source, Format format, int64_t budget) : source_(source), format_(format), budget_(budget) {}

    // `base` must point to a constructed value, since texts, lists and handles are assigned to and
    // not created. Steps come in file order, so each must consume exactly its own bytes or the
    // ones after it would read from the wrong place.
    void value(const Plan& plan, char* base)
    {
        for (const Step& s : plan.steps) {
            char* p = base + s.offset;
            switch (s.kind) {
            case StepKind::Raw:
                source_.read(p, s.size);
                break;
            // Reduced to true or false first, because a bool must not hold another byte value.
            case StepKind::Bool: {
                uint8_t b = 0;
                source_.read(&b, 1);
                *reinterpret_cast<bool*>(p) = b != 0;
                break;
            }
            // The 8 bytes are skipped, whatever they hold, to keep the stream in step.
            case StepKind::Object: {
                char ignored[8];
                source_.read(ignored, 8);
                reinterpret_cast<ObjectHandle*>(p)->object.reset();
                break;
            }
            case StepKind::Text:
                text(*reinterpret_cast<QString*>(p));
                break;
            case StepKind::Interned: {
                QString s;
                text(s);
                *reinterpret_cast<InternedText*>(p) = s;
                break;
            }
            case StepKind::Pooled: {
                uint8_t run[256];
                source_.read(run, s.size);
                WriteReservedRun(*s.type, p, run);
                break;
            }
            case StepKind::List:
                list(s, p);
                break;
            case StepKind::Unsupported:
                throw EVeskDynamicInvalidType(*s.type);
            }
        }
    }

private:
    // Two bytes are read unsigned (FF FF is 65535), four and eight signed (all FF is -1), so a
    // negative count can reach checkFits, which refuses it.
    int64_t count(int width)
    {
        if (width == 2) {
            uint16_t n = 0;
            source_.read(&n, 2);
            return n;
        }
        if (width == 4) {
            int32_t n = 0;
            source_.read(&n, 4);
            return n;
        }
        int64_t n = 0;
        source_.read(&n, 8);
        return n;
    }

    // Memory about to be made for a list's elements or a text's characters.
    void charge(int64_t bytes)
    {
        // Inside scratch elements nothing is counted, nested lists and texts included, as their
        // memory does not stay.
        if (scratchDepth_ > 0)
            return;
        // A running total over the whole value: with a budget of 1000 and 900 spent, a list of 200
        // bytes raises with 1100 as its Bytes.
        spent_ += bytes;
        if (budget_ >= 0 && spent_ > budget_)
            throw EVeskDynamicBudget(spent_, budget_);
    }

    // A count read from the stream must fit into the bytes that are left.
    void checkFits(int64_t n, int64_t unitSize)
    {
        // Dividing what is left avoids the overflow that multiplying a huge count could cause.
        // With 100 bytes left and at least 20 per element, 5 is the most. The lower limit of 1
        // prevents a division by zero for elements that take no bytes.
        const int64_t max = source_.left() / std::max<int64_t>(1, unitSize);
        if (n < 0 || n > max)
            throw EVeskDynamicLimit(n, max);
    }

    void text(QString& s)
    {
        const int64_t n = count(format_.textCountWidth());
        const int64_t bytes = n * (format_.utf8 ? 1 : 2);
        checkFits(n, format_.utf8 ? 1 : 2);
        if (n == 0) {
            s = QString();
            return;
        }
        // Up to 16 UTF-16 units or 32 UTF-8 bytes go through the cache.
        if (bytes <= TextCache::MaxBytes) {
            char raw[TextCache::MaxBytes];
            source_.read(raw, static_cast<size_t>(bytes));
            s = cache_.text(raw, static_cast<int>(bytes), format_.utf8);
            return;
        }
        // An upper bound for UTF-8, where n bytes give at most n units.
        charge(n * 2); // UTF-16 units, also for a text stored as UTF-8
        if (format_.utf8) {
            scratch_.resize(static_cast<size_t>(n));
            source_.read(scratch_.data(), scratch_.size());
            s = DecodeUtf8(scratch_.data(), n);
            return;
        }
        // Left unfilled because the read overwrites all of it.
        s = QString(static_cast<qsizetype>(n), Qt::Uninitialized);
        source_.read(s.data(), static_cast<size_t>(bytes));
    }

    void list(const Step& step, char* p)
    {
        const TypeLayout& type = *step.type;
        const int64_t n = count(format_.listCountWidth());
        checkFits(n, format_.minimum(step.element));
        if (!type.list.contiguous) {
            // The elements are decoded into one scratch value each in turn (the list keeps what it
            // derives from them): they take no memory that stays.
            type.list.resize(p, n);
            // A counter and not a flag, since such lists can be nested and the inner one must not
            // end the outer one's exemption.
            ++scratchDepth_;
            for (int64_t i = 0; i < n; ++i) {
                // Asked for anew for each element and decoded before the next is requested, as the
                // address may be the same scratch value.
                char* at = static_cast<char*>(type.list.atMutable(p, i));
                value(PlanFor(*type.element, at), at);
            }
            --scratchDepth_;
            // Runs after the last element, and for an empty list too.
            if (type.list.finishRead)
                type.list.finishRead(p);
            return;
        }
        // Charged before resize, so a list over the budget is refused before its memory is taken.
        charge(n * type.stride);
        type.list.resize(p, n);
        if (n == 0)
            return;
        char* first = static_cast<char*>(type.list.atMutable(p, 0));
        const Plan& element = PlanFor(*type.element, first);
        // Elements without gaps are read in one go: 1000 of 24 bytes are a single read of 24000.
        // Otherwise padding, texts or nested lists call for a walk of each element.
        if (element.rawSize == static_cast<uint32_t>(type.stride)) {
            source_.read(first, static_cast<size_t>(n) * element.rawSize);
            return;
        }
        for (int64_t i = 0; i < n; ++i)
            value(element, first + i * type.stride);
    }

    StreamSource& source_;
    Format format_;
    int64_t budget_ = -1; // none when negative
    int64_t spent_ = 0;
    int scratchDepth_ = 0; // inside the elements of a list that keeps none of them
    std::vector<char> scratch_;
    TextCache cache_;
};

} // namespace

// Fewer than 4 bytes raise an error, while a complete header that does not match gives false with
// the stream put back.
bool TVeskDynamic::ReadValue(QIODevice& stream, void* value, const TypeLayout& type, quint16 version, bool forceV1,
                             int64_t decodedBudget)
{
    CheckTopLevel(type);
    if (stream.isSequential())
        throw EVeskDynamic("Stream read error: the stream cannot seek");
    if (stream.size() - stream.pos() < 4)
        throw EVeskDynamic("Stream read error");
    char header[4];
    if (stream.read(header, 4) != 4)
        throw EVeskDynamic("Stream read error");
    const std::optional<TVeskDynamicOptions> options = HeaderOptions(std::string_view(header, 4), version, forceV1);
    if (!options) {
        stream.seek(stream.pos() - 4);
        return false;
    }
    ReadBody(stream, value, type, *options, decodedBudget);
    return true;
}

// Byte 0 is the format (1 with 4-byte list counts, else 2), byte 1 the flags, bytes 2 and 3 the
// version, low byte first. For version 5, the bytes 01 10 05 00 (hex) are accepted; 01 00 05 00
// only with forceV1, which then turns on the 4-byte list counts.
std::optional<TVeskDynamicOptions> TVeskDynamic::HeaderOptions(std::string_view header, quint16 version, bool forceV1)
{
    if (header.size() < 4)
        return std::nullopt;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(header[i]); };
    TVeskDynamicOptions options;
    // The flag bits in the header are not all the enum's values (the code page option is 1 there
    // and 8 here), so each is mapped by itself.
    options.setFlag(vdoUTF16ToUTF8, byte(1) & 2);
    options.setFlag(vdoLimitToWordSize, byte(1) & 4);
    options.setFlag(vdoAnsiStringCodePage, byte(1) & 8);
    const bool cpu = (byte(1) & 16) || (forceV1 && byte(0) == 1);
    options.setFlag(vdoCPUArchCompatibility, cpu);
    const quint16 streamVersion = static_cast<quint16>(byte(2) | (byte(3) << 8));
    if (streamVersion != version || byte(0) != (cpu ? 1 : 2))
        return std::nullopt;
    return options;
}

void TVeskDynamic::ReadBody(QIODevice& stream, void* value, const TypeLayout& type, TVeskDynamicOptions options,
                            int64_t decodedBudget)
{
    // Checked here as well because ReadFromNH comes in without passing through ReadValue.
    CheckTopLevel(type);
    if (stream.isSequential())
        throw EVeskDynamic("Stream read error: the stream cannot seek");
    // Declared before the decoder, which keeps a reference to it; its destructor sets the stream's
    // final position.
    StreamSource source(stream);
    Decoder decoder(source, Format(options), decodedBudget);
    decoder.value(PlanFor(type, value), static_cast<char*>(value));
}
