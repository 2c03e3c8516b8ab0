#include "sessiondb/veskdynamic.h"

#include "sessiondb/veskdynamicplan.h"

#include <QBuffer>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Plain fields are copied as they lie in memory, which is their file form only on a
// little-endian machine.
static_assert(std::endian::native == std::endian::little, "the packed encoding copies little-endian memory");

using namespace veskdynamic_detail;

namespace {

constexpr int64_t WordMax = 65535;
constexpr int64_t IntMax = 2147483647;
constexpr size_t Chunk = 256 * 1024;

std::string LimitMessage(int64_t len, int64_t maxLen)
{
    return "Invalid dynamic array size " + std::to_string(len) + " (max " + std::to_string(maxLen) + ")";
}

// The options that shape the body.
struct Format
{
    bool utf8 = false;
    bool word = false;
    bool cpu = false;

    explicit Format(TVeskDynamicOptions o)
        : utf8(o.testFlag(vdoUTF16ToUTF8)), word(o.testFlag(vdoLimitToWordSize)),
          cpu(o.testFlag(vdoCPUArchCompatibility))
    {
    }
    int textCountWidth() const { return word ? 2 : 4; }
    int listCountWidth() const { return word ? 2 : cpu ? 4 : 8; }
    int64_t minimum(const MinimumSize& m) const
    {
        return m.bytes + m.texts * textCountWidth() + m.lists * listCountWidth();
    }
};

void CheckTopLevel(const TypeLayout& type)
{
    switch (type.kind) {
    case FieldKind::Record:
    case FieldKind::StaticArray:
    case FieldKind::Bytes:
    case FieldKind::List:
    case FieldKind::Text:
        return;
    default:
        throw EVeskDynamicInvalidType(type);
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

// Collects the encoding and hands it to the stream in large blocks.
class StreamSink
{
public:
    explicit StreamSink(QIODevice& device) : device_(device), buffer_(new char[Chunk]) {}

    void put(const void* data, size_t n)
    {
        if (n <= Chunk - used_) {
            std::memcpy(buffer_.get() + used_, data, n);
            used_ += n;
            return;
        }
        flush();
        if (n >= Chunk)
            write(data, n);
        else {
            std::memcpy(buffer_.get(), data, n);
            used_ = n;
        }
    }

    void flush()
    {
        if (used_ > 0)
            write(buffer_.get(), used_);
        used_ = 0;
    }

private:
    void write(const void* data, size_t n)
    {
        if (device_.write(static_cast<const char*>(data), static_cast<qint64>(n)) != static_cast<qint64>(n))
            throw EVeskDynamic("Stream write error");
    }

    QIODevice& device_;
    std::unique_ptr<char[]> buffer_;
    size_t used_ = 0;
};

// Counts what would be written.
struct CountingSink
{
    int64_t total = 0;
    void put(const void*, size_t n) { total += static_cast<int64_t>(n); }
};

template <class Sink> class Encoder
{
public:
    Encoder(Sink& sink, Format format) : sink_(sink), format_(format) {}

    void value(const Plan& plan, const char* base)
    {
        for (const Step& s : plan.steps) {
            const char* p = base + s.offset;
            switch (s.kind) {
            case StepKind::Raw:
                sink_.put(p, s.size);
                break;
            case StepKind::Bool:
                sink_.put(p, 1);
                break; // a bool is stored as 0 or 1
            case StepKind::Object: {
                static const char zeros[8] = {};
                sink_.put(zeros, 8);
                break;
            }
            case StepKind::Text:
                text(*reinterpret_cast<const QString*>(p));
                break;
            case StepKind::List:
                list(*s.type, p);
                break;
            case StepKind::Unsupported:
                throw EVeskDynamicInvalidType(*s.type);
            }
        }
    }

private:
    // Counts go out as the low bytes of a little-endian 64-bit number.
    void count(int64_t n, int width) { sink_.put(&n, static_cast<size_t>(width)); }

    void checkLimit(int64_t n, int64_t max)
    {
        if (format_.word && n > WordMax)
            throw EVeskDynamicWordLimit(n);
        if (n > max)
            throw EVeskDynamicLimit(n, max);
    }

    void text(const QString& s)
    {
        if (s.isEmpty()) {
            count(0, format_.textCountWidth());
            return;
        }
        if (format_.utf8) {
            const QByteArray utf8 = s.toUtf8();
            if (utf8.isEmpty())
                throw EVeskDynamic("UnicodeToUtf8 failed!");
            checkLimit(utf8.size(), IntMax);
            count(utf8.size(), format_.textCountWidth());
            sink_.put(utf8.constData(), static_cast<size_t>(utf8.size()));
            return;
        }
        checkLimit(s.size(), IntMax);
        count(s.size(), format_.textCountWidth());
        sink_.put(s.constData(), static_cast<size_t>(s.size()) * 2);
    }

    void list(const TypeLayout& type, const char* p)
    {
        const int64_t n = type.list.size(p);
        checkLimit(n, format_.cpu ? IntMax : INT64_MAX);
        count(n, format_.listCountWidth());
        if (n == 0)
            return; // the element type is never visited
        const char* first = static_cast<const char*>(type.list.at(p, 0));
        const Plan& element = PlanFor(*type.element, first);
        if (element.rawSize == static_cast<uint32_t>(type.stride)) {
            sink_.put(first, static_cast<size_t>(n) * element.rawSize);
            return;
        }
        for (int64_t i = 0; i < n; ++i)
            value(element, first + i * type.stride);
    }

    Sink& sink_;
    Format format_;
};

uint8_t HeaderFlags(TVeskDynamicOptions o)
{
    return static_cast<uint8_t>(1 | (o.testFlag(vdoUTF16ToUTF8) ? 2 : 0) | (o.testFlag(vdoLimitToWordSize) ? 4 : 0) |
                                (o.testFlag(vdoAnsiStringCodePage) ? 8 : 0) |
                                (o.testFlag(vdoCPUArchCompatibility) ? 16 : 0));
}

// ---------------------------------------------------------------------------------------------
// Reading

// Reads a seekable stream through a read-ahead buffer; knows how many bytes are left, and gives
// the bytes it read ahead back to the stream when it is done.
class StreamSource
{
public:
    explicit StreamSource(QIODevice& device) : device_(device), buffer_(new char[Chunk])
    {
        cur_ = end_ = buffer_.get();
        deviceLeft_ = std::max<int64_t>(0, device.size() - device.pos());
    }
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
        if (static_cast<int64_t>(n) > left())
            throw EVeskDynamic("Stream read error");
        const size_t have = static_cast<size_t>(end_ - cur_);
        std::memcpy(to, cur_, have);
        to += have;
        n -= have;
        cur_ = end_ = buffer_.get();
        if (n >= Chunk) {
            readDevice(to, n);
            return;
        }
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

class Decoder
{
public:
    Decoder(StreamSource& source, Format format) : source_(source), format_(format) {}

    void value(const Plan& plan, char* base)
    {
        for (const Step& s : plan.steps) {
            char* p = base + s.offset;
            switch (s.kind) {
            case StepKind::Raw:
                source_.read(p, s.size);
                break;
            case StepKind::Bool: {
                uint8_t b = 0;
                source_.read(&b, 1);
                *reinterpret_cast<bool*>(p) = b != 0;
                break;
            }
            case StepKind::Object: {
                char ignored[8];
                source_.read(ignored, 8);
                reinterpret_cast<ObjectHandle*>(p)->object.reset();
                break;
            }
            case StepKind::Text:
                text(*reinterpret_cast<QString*>(p));
                break;
            case StepKind::List:
                list(s, p);
                break;
            case StepKind::Unsupported:
                throw EVeskDynamicInvalidType(*s.type);
            }
        }
    }

private:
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

    // A count read from the stream must fit into the bytes that are left.
    void checkFits(int64_t n, int64_t unitSize)
    {
        const int64_t max = source_.left() / std::max<int64_t>(1, unitSize);
        if (n < 0 || n > max)
            throw EVeskDynamicLimit(n, max);
    }

    void text(QString& s)
    {
        const int64_t n = count(format_.textCountWidth());
        checkFits(n, format_.utf8 ? 1 : 2);
        if (n == 0) {
            s = QString();
            return;
        }
        if (format_.utf8) {
            scratch_.resize(static_cast<size_t>(n));
            source_.read(scratch_.data(), scratch_.size());
            s = QString::fromUtf8(scratch_.data(), static_cast<qsizetype>(n));
            if (s.isEmpty())
                throw EVeskDynamic("Utf8ToUnicode failed!");
            return;
        }
        s = QString(static_cast<qsizetype>(n), Qt::Uninitialized);
        source_.read(s.data(), static_cast<size_t>(n) * 2);
    }

    void list(const Step& step, char* p)
    {
        const TypeLayout& type = *step.type;
        const int64_t n = count(format_.listCountWidth());
        checkFits(n, format_.minimum(step.element));
        type.list.resize(p, n);
        if (n == 0)
            return;
        char* first = static_cast<char*>(type.list.atMutable(p, 0));
        const Plan& element = PlanFor(*type.element, first);
        if (element.rawSize == static_cast<uint32_t>(type.stride)) {
            source_.read(first, static_cast<size_t>(n) * element.rawSize);
            return;
        }
        for (int64_t i = 0; i < n; ++i)
            value(element, first + i * type.stride);
    }

    StreamSource& source_;
    Format format_;
    std::vector<char> scratch_;
};

// ---------------------------------------------------------------------------------------------
// Comparing

bool SameValue(const Plan& plan, const char* a, const char* b);

bool SameList(const TypeLayout& type, const char* a, const char* b)
{
    if (type.list.sharesData(a, b))
        return true;
    const qsizetype n = type.list.size(a);
    if (n != type.list.size(b))
        return false;
    if (n == 0)
        return true;
    const char* firstA = static_cast<const char*>(type.list.at(a, 0));
    const char* firstB = static_cast<const char*>(type.list.at(b, 0));
    const Plan& element = PlanFor(*type.element, firstA);
    if (element.rawSize == static_cast<uint32_t>(type.stride))
        return std::memcmp(firstA, firstB, static_cast<size_t>(n) * element.rawSize) == 0;
    for (qsizetype i = 0; i < n; ++i)
        if (!SameValue(element, firstA + i * type.stride, firstB + i * type.stride))
            return false;
    return true;
}

bool SameValue(const Plan& plan, const char* a, const char* b)
{
    if (a == b)
        return true;
    for (const Step& s : plan.steps) {
        const char* pa = a + s.offset;
        const char* pb = b + s.offset;
        switch (s.kind) {
        case StepKind::Raw:
            if (std::memcmp(pa, pb, s.size) != 0)
                return false;
            break;
        case StepKind::Bool:
            if (*reinterpret_cast<const bool*>(pa) != *reinterpret_cast<const bool*>(pb))
                return false;
            break;
        case StepKind::Object:
            break; // no meaning in a file
        case StepKind::Text:
            if (*reinterpret_cast<const QString*>(pa) != *reinterpret_cast<const QString*>(pb))
                return false;
            break;
        case StepKind::List:
            if (!SameList(*s.type, pa, pb))
                return false;
            break;
        case StepKind::Unsupported:
            throw EVeskDynamicInvalidType(*s.type);
        }
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------

EVeskDynamicInvalidType::EVeskDynamicInvalidType(const TypeLayout& type)
    : EVeskDynamic(std::string("Unsupported field type ") + TypeKindName(type)), TypeKind(TypeKindCode(type))
{
}

EVeskDynamicLimit::EVeskDynamicLimit(int64_t len, int64_t maxLen)
    : EVeskDynamic(LimitMessage(len, maxLen)), Len(len), MaxLen(maxLen)
{
}

EVeskDynamicWordLimit::EVeskDynamicWordLimit(int64_t len) : EVeskDynamicLimit(len, WordMax) {}

void TVeskDynamic::WriteValue(QIODevice& stream, const void* value, const TypeLayout& type, quint16 version,
                              TVeskDynamicOptions options, bool preAllocSize)
{
    CheckTopLevel(type);
    if (preAllocSize) {
        // A memory stream reserves its final size once; nothing else about the output changes.
        if (auto* buffer = qobject_cast<QBuffer*>(&stream))
            buffer->buffer().reserve(stream.pos() + BodySize(value, type, options) + 4);
    }
    const bool cpu = options.testFlag(vdoCPUArchCompatibility);
    const char header[4] = {static_cast<char>(cpu ? 1 : 2), static_cast<char>(HeaderFlags(options)),
                            static_cast<char>(version & 0xFF), static_cast<char>(version >> 8)};
    if (stream.write(header, 4) != 4)
        throw EVeskDynamic("Stream write error");
    WriteBody(stream, value, type, options);
}

void TVeskDynamic::WriteBody(QIODevice& stream, const void* value, const TypeLayout& type, TVeskDynamicOptions options)
{
    CheckTopLevel(type);
    StreamSink sink(stream);
    Encoder<StreamSink> encoder(sink, Format(options));
    try {
        encoder.value(PlanFor(type, value), static_cast<const char*>(value));
    } catch (...) {
        sink.flush(); // what was encoded before the failure stays in the stream
        throw;
    }
    sink.flush();
}

bool TVeskDynamic::ReadValue(QIODevice& stream, void* value, const TypeLayout& type, quint16 version, bool forceV1)
{
    CheckTopLevel(type);
    if (stream.isSequential())
        throw EVeskDynamic("Stream read error: the stream cannot seek");
    if (stream.size() - stream.pos() < 4)
        throw EVeskDynamic("Stream read error");
    uint8_t header[4];
    if (stream.read(reinterpret_cast<char*>(header), 4) != 4)
        throw EVeskDynamic("Stream read error");

    TVeskDynamicOptions options;
    options.setFlag(vdoUTF16ToUTF8, header[1] & 2);
    options.setFlag(vdoLimitToWordSize, header[1] & 4);
    options.setFlag(vdoAnsiStringCodePage, header[1] & 8);
    const bool cpu = (header[1] & 16) || (forceV1 && header[0] == 1);
    options.setFlag(vdoCPUArchCompatibility, cpu);
    const quint16 streamVersion = static_cast<quint16>(header[2] | (header[3] << 8));
    if (streamVersion != version || header[0] != (cpu ? 1 : 2)) {
        stream.seek(stream.pos() - 4);
        return false;
    }
    ReadBody(stream, value, type, options);
    return true;
}

void TVeskDynamic::ReadBody(QIODevice& stream, void* value, const TypeLayout& type, TVeskDynamicOptions options)
{
    CheckTopLevel(type);
    if (stream.isSequential())
        throw EVeskDynamic("Stream read error: the stream cannot seek");
    StreamSource source(stream);
    Decoder decoder(source, Format(options));
    decoder.value(PlanFor(type, value), static_cast<char*>(value));
}

int64_t TVeskDynamic::BodySize(const void* value, const TypeLayout& type, TVeskDynamicOptions options)
{
    CheckTopLevel(type);
    CountingSink sink;
    Encoder<CountingSink> encoder(sink, Format(options));
    encoder.value(PlanFor(type, value), static_cast<const char*>(value));
    return sink.total;
}

bool TVeskDynamic::CompareValues(const void* a, const void* b, const TypeLayout& type)
{
    CheckTopLevel(type);
    return SameValue(PlanFor(type, a), static_cast<const char*>(a), static_cast<const char*>(b));
}
