/*
 * Serializes a value described by a TypeLayout to a QIODevice as four header bytes and a body.
 * Encoder walks the steps of a Plan over the value's memory, recursing into list elements, and
 * puts the bytes into a sink. StreamSink buffers them for the device while CountingSink only adds
 * up their lengths, so one walk serves both WriteBody and BodySize and the two agree on size.
 * WriteValue writes the header directly to the device before WriteBody starts its own buffer,
 * which keeps the bytes in order.
 */
#include "sessiondb/veskdynamic.h"

#include "sessiondb/veskdynamicplan.h"

#include <QBuffer>

#include <cstring>
#include <memory>

using namespace veskdynamic_detail;

namespace {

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
        // The flush has already sent the earlier bytes, so a block this large can bypass the
        // buffer without overtaking them.
        if (n >= Chunk)
            write(data, n);
        else {
            std::memcpy(buffer_.get(), data, n);
            used_ = n;
        }
    }

    // Needed after the last put: destroying the sink drops whatever is still buffered.
    void flush()
    {
        if (used_ > 0)
            write(buffer_.get(), used_);
        used_ = 0;
    }

private:
    void write(const void* data, size_t n)
    {
        // A partial write counts as a failure too, not just -1.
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

    // Each step finds its field at base plus offset, so base must point to a value of the type the
    // plan was made for.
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
            // The reference itself is not looked at; eight zero bytes take its place.
            case StepKind::Object: {
                static const char zeros[8] = {};
                sink_.put(zeros, 8);
                break;
            }
            case StepKind::Text:
                text(*reinterpret_cast<const QString*>(p));
                break;
            case StepKind::Interned:
                text(reinterpret_cast<const InternedText*>(p)->text());
                break;
            case StepKind::Pooled: {
                // ReadReservedRun fills this local buffer, so the size of a pooled step must not
                // exceed 256.
                uint8_t run[256];
                ReadReservedRun(*s.type, p, run);
                sink_.put(run, s.size);
                break;
            }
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
        // Leaving here with a bare zero count also means that an empty UTF-8 result below can only
        // be a failure.
        if (s.isEmpty()) {
            count(0, format_.textCountWidth());
            return;
        }
        if (format_.utf8) {
            const QByteArray utf8 = s.toUtf8();
            if (utf8.isEmpty())
                throw EVeskDynamic("UnicodeToUtf8 failed!");
            checkLimit(utf8.size(), IntMax);
            // Counts bytes, not characters: "é" gives 2, then its two bytes.
            count(utf8.size(), format_.textCountWidth());
            sink_.put(utf8.constData(), static_cast<size_t>(utf8.size()));
            return;
        }
        // Counts UTF-16 units: "abc" gives 3, then six bytes.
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
        // One plan, looked up with the first element, serves the whole list.
        const Plan& element = PlanFor(*type.element, first);
        if (!type.list.contiguous) {
            for (int64_t i = 0; i < n; ++i)
                value(element, static_cast<const char*>(type.list.at(p, i)));
            return;
        }
        // Elements whose raw size fills the stride go out as one block: 1000 elements of 8 bytes
        // make a single 8000-byte put.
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
    // Bit 0 is set whatever the options; UTF-8 and the word limit together give 1 + 2 + 4 = 7.
    return static_cast<uint8_t>(1 | (o.testFlag(vdoUTF16ToUTF8) ? 2 : 0) | (o.testFlag(vdoLimitToWordSize) ? 4 : 0) |
                                (o.testFlag(vdoAnsiStringCodePage) ? 8 : 0) |
                                (o.testFlag(vdoCPUArchCompatibility) ? 16 : 0));
}

} // namespace

void TVeskDynamic::WriteValue(QIODevice& stream, const void* value, const TypeLayout& type, quint16 version,
                              TVeskDynamicOptions options, bool preAllocSize)
{
    CheckTopLevel(type);
    // For a QBuffer, BodySize walks the whole value an extra time, so a value that cannot be
    // encoded throws there, before the header is written.
    if (preAllocSize) {
        // A memory stream reserves its final size once; nothing else about the output changes.
        if (auto* buffer = qobject_cast<QBuffer*>(&stream))
            buffer->buffer().reserve(stream.pos() + BodySize(value, type, options) + 4);
    }
    const bool cpu = options.testFlag(vdoCPUArchCompatibility);
    // The version goes out low byte first: 0x0102 becomes 02 01.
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

// Leaves out the four header bytes, and throws on the same unsupported types and exceeded limits
// as WriteBody.
int64_t TVeskDynamic::BodySize(const void* value, const TypeLayout& type, TVeskDynamicOptions options)
{
    CheckTopLevel(type);
    CountingSink sink;
    Encoder<CountingSink> encoder(sink, Format(options));
    encoder.value(PlanFor(type, value), static_cast<const char*>(value));
    return sink.total;
}
