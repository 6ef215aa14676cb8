#include "images/avi_image.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "foundation/errors.h"
#include "foundation/ffmpeg.h"
#include "streams/little_endian.h"
#include "streams/regular_file.h"

namespace tilomat {

namespace {

const char* const kTag = "AVI";

[[noreturn]] void api_failed() {
    throw_error(Text::ru("Ошибка при вызове функции API"), kTag);
}

constexpr uint32_t kBiRgbCode = 0;
constexpr uint32_t kBitFieldsCode = 3;
constexpr int64_t kChunkHeader = 8;  // four-character id and length in front of a frame's bytes

// The frame format as the file's stream header gives it.
DibHeader stream_header(const AVCodecParameters& p) {
    DibHeader h{};
    h.biSize = kDibInfoSize;
    h.biWidth = p.width;
    h.biHeight = p.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(p.bits_per_coded_sample);
    h.biCompression = p.codec_tag;
    // The colour masks of a bit-field stream follow the 40-byte header.
    if (p.codec_tag == kBitFieldsCode && p.extradata_size >= 12) {
        std::memcpy(&h.red_mask, p.extradata, 12);
    }
    return h;
}

// Raw rows are stored bottom-up unless the header's height was negative; the demuxer keeps that
// as a "BottomUp" mark behind the header of uncoded streams.
bool stored_top_down(const AVCodecParameters& p) {
    if (p.codec_tag != kBiRgbCode) return false;
    static const char mark[] = "BottomUp";
    return p.extradata_size < static_cast<int>(sizeof mark) ||
           std::memcmp(p.extradata + p.extradata_size - sizeof mark, mark, sizeof mark) != 0;
}

// The file behind the demuxer's I/O context: read with positioned reads, so that nothing but
// this descriptor is ever read.
struct AviFile {
    int fd = -1;
    int64_t position = 0;
    int64_t length = 0;
};

int read_avi(void* opaque, uint8_t* into, int size) {
    auto& file = *static_cast<AviFile*>(opaque);
    ssize_t got = 0;
    do {
        got = pread(file.fd, into, static_cast<size_t>(size), file.position);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return AVERROR(errno);
    if (got == 0) return AVERROR_EOF;
    file.position += got;
    return static_cast<int>(got);
}

int64_t seek_avi(void* opaque, int64_t offset, int whence) {
    auto& file = *static_cast<AviFile*>(opaque);
    if ((whence & AVSEEK_SIZE) != 0) return file.length;
    int64_t to = offset;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            to += file.position;
            break;
        case SEEK_END:
            to += file.length;
            break;
        default:
            return AVERROR(EINVAL);
    }
    if (to < 0) return AVERROR(EINVAL);
    file.position = to;
    return to;
}

// The demuxer opens nothing by name.
int refuse_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

void index_by_reading(AVFormatContext* context) {
    AVPacket* packet = ff::av_packet_alloc();
    if (packet == nullptr) throw_system_code(ENOMEM);
    while (ff::av_read_frame(context, packet) >= 0)
        ff::av_packet_unref(packet);
    ff::av_packet_free(&packet);
}

}  // namespace

// The file is opened here, as a regular file only, and the demuxer reads it through an I/O
// context of ours: a name never reaches libavformat's protocols (pipe:, tcp: and the like).
struct AviImage::Demuxer {
    AviFile file;
    AVIOContext* io = nullptr;
    AVFormatContext* context = nullptr;

    // Frees only what was taken, so that nothing here loads the libraries.
    ~Demuxer() {
        if (context != nullptr) ff::avformat_close_input(&context);
        if (io != nullptr) {
            ff::av_freep(&io->buffer);
            ff::avio_context_free(&io);
        }
        if (file.fd >= 0) ::close(file.fd);
    }

    // False when the name is no regular file that can be read, or another user holds it
    // without sharing.
    bool open_file(const std::string& name) {
        file.fd = open_regular_file(name, O_RDONLY);
        if (file.fd < 0) return false;
        struct stat info {};
        if (flock(file.fd, LOCK_SH | LOCK_NB) != 0 || fstat(file.fd, &info) != 0) return false;
        file.length = info.st_size;
        constexpr int kBufferSize = 1 << 16;
        auto* buffer = static_cast<uint8_t*>(ff::av_malloc(kBufferSize));
        if (buffer == nullptr) throw_system_code(ENOMEM);
        io = ff::avio_alloc_context(buffer, kBufferSize, 0, &file, read_avi, nullptr, seek_avi);
        if (io == nullptr) {
            ff::av_free(buffer);
            throw_system_code(ENOMEM);
        }
        context = ff::avformat_alloc_context();
        if (context == nullptr) throw_system_code(ENOMEM);
        context->pb = io;
        context->io_open = refuse_open;
        return true;
    }
};

AviImage::AviImage(const std::string& file_name) {
    open(file_name);
}

AviImage::~AviImage() {
    close();
}

void AviImage::open(const std::string& file_name) {
    close();
    auto demuxer = std::make_unique<Demuxer>();
    const AVInputFormat* avi = ff::av_find_input_format("avi");
    // On failure avformat_open_input frees the context; the I/O context stays ours.
    if (!demuxer->open_file(file_name) ||
        ff::avformat_open_input(&demuxer->context, "", avi, nullptr) < 0) {
        throw_error_with_name(Text::ru("Не удалось открыть файл AVI:/n/n%s"), file_name, kTag);
    }
    AVStream* stream = nullptr;
    for (unsigned i = 0; i < demuxer->context->nb_streams && stream == nullptr; ++i) {
        if (demuxer->context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            stream = demuxer->context->streams[i];
        }
    }
    if (stream == nullptr) {
        throw_error_with_name(Text::ru("Не удалось открыть файл AVI:/n/n%s"), file_name, kTag);
    }

    const AVCodecParameters& p = *stream->codecpar;
    const DibHeader header = stream_header(p);
    const PixelFormat format = format_of_dib_header(header);
    if (p.width <= 0 || p.height <= 0) api_failed();
    image_size(format, p.width, p.height);  // a picture too large for memory is refused now

    // A file without an index (one cut short, say) is read through once; the demuxer indexes
    // the chunks it meets.
    if (ff::avformat_index_get_entries_count(stream) == 0) index_by_reading(demuxer->context);

    // Frame n is the index entry stamped n, in order; numbers between them were dropped.
    std::vector<StoredFrame> frames;
    const int entries = ff::avformat_index_get_entries_count(stream);
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry* e = ff::avformat_index_get_entry(stream, i);
        if (e->timestamp < 0 || e->timestamp >= INT32_MAX ||
            (!frames.empty() && e->timestamp <= frames.back().number)) {
            api_failed();
        }
        frames.push_back({static_cast<int32_t>(e->timestamp), e->pos + kChunkHeader, e->size,
                          (e->flags & AVINDEX_KEYFRAME) != 0});
    }

    const AVRational base = stream->time_base;
    frame_rate_ = base.num > 0 && base.den > 0
                      ? static_cast<int32_t>(int64_t{base.den} * 65536 / base.num)
                      : kDefaultFrameRate;
    codec_ = header.biCompression;
    compressed_ = codec_ != kBiRgbCode && codec_ != kBitFieldsCode;
    top_down_ = !compressed_ && stored_top_down(p);
    format_ = format;
    width_ = p.width;
    height_ = p.height;
    frame_count_ = frames.empty() ? 0 : frames.back().number + 1;
    frames_ = std::move(frames);
    current_frame_ = -1;
    buffered_frame_ = -1;
    demuxer_ = std::move(demuxer);
}

void AviImage::close() {
    buffer_.free();
    demuxer_.reset();
    frames_.clear();
    frame_count_ = 0;
    current_frame_ = -1;
    buffered_frame_ = -1;
}

void AviImage::require_stream() const {
    if (!demuxer_) throw_error(Text::ru("Использование без инициализации"), kTag);
}

void AviImage::SETNUM(int32_t num) {
    require_stream();
    if (num >= frame_count()) throw_error(Text::ru("SETNUM: слишком большое значение num"), kTag);
    current_frame_ = num;
}

const AviImage::StoredFrame* AviImage::recorded_up_to(int32_t frame) const {
    auto after = std::upper_bound(frames_.begin(), frames_.end(), frame,
                                  [](int32_t n, const StoredFrame& f) { return n < f.number; });
    return after == frames_.begin() ? nullptr : &*std::prev(after);
}

const AviImage::StoredFrame* AviImage::recorded(int32_t frame) const {
    const StoredFrame* f = recorded_up_to(frame);
    return f != nullptr && f->number == frame ? f : nullptr;
}

bool AviImage::is_key_frame() const {
    require_stream();
    const StoredFrame* f = current_frame_ >= 0 ? recorded(current_frame_) : nullptr;
    return f != nullptr && f->key;
}

int32_t AviImage::size() const {
    if (!demuxer_ || current_frame_ < 0) return 0;
    if (!compressed_) return image_size(format_, width_, height_);
    const StoredFrame* f = recorded(current_frame_);
    return f != nullptr ? f->size : 0;
}

uint8_t* AviImage::lock() {
    if (!demuxer_ || current_frame_ < 0)
        throw_error(Text::ru("Использование без инициализации"), kTag);
    // A dropped raw frame shows the last one recorded before it; a dropped compressed frame has
    // no bytes, and decoding it leaves the picture as it was.
    const StoredFrame* frame =
        compressed_ ? recorded(current_frame_) : recorded_up_to(current_frame_);
    const int32_t wanted = frame != nullptr ? frame->number : -1;
    if (buffered_frame_ == wanted && buffer_.valid()) return buffer_.pin();

    const int32_t length =
        compressed_ ? (frame != nullptr ? frame->size : 0) : image_size(format_, width_, height_);
    if (!buffer_.valid() || buffer_.size() < length) buffer_.alloc(length);
    uint8_t* p = buffer_.pin();
    buffered_frame_ = -1;
    if (frame != nullptr) {
        read_frame(*frame, p);
    } else if (!compressed_) {
        std::memset(p, 0, static_cast<size_t>(length));  // nothing recorded yet: black
    }
    buffered_frame_ = wanted;
    return p;
}

void AviImage::read_frame(const StoredFrame& frame, uint8_t* into) {
    AVIOContext* io = demuxer_->context->pb;
    // The chunk in front of the bytes must say the length the index says.
    uint8_t chunk[kChunkHeader];
    if (ff::avio_seek(io, frame.position - kChunkHeader, SEEK_SET) < 0 ||
        ff::avio_read(io, chunk, sizeof chunk) != static_cast<int>(sizeof chunk)) {
        api_failed();
    }
    if (load_le32(chunk + 4) != static_cast<uint32_t>(frame.size)) api_failed();
    if (compressed_) {
        if (ff::avio_read(io, into, frame.size) != frame.size) api_failed();
        return;
    }
    // Raw rows must fill the picture; they are kept bottom-up whatever order they were stored in.
    const int32_t row = stride(format_, width_);
    if (frame.size < image_size(format_, width_, height_)) api_failed();
    for (int32_t r = 0; r < height_; ++r) {
        uint8_t* target = into + static_cast<ptrdiff_t>(row) * (top_down_ ? height_ - 1 - r : r);
        if (ff::avio_read(io, target, row) != row) api_failed();
    }
}

}  // namespace tilomat
