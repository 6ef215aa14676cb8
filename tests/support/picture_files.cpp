// Picture file fixtures are encoded here, through the platform's encoders, instead of being
// committed.

#include "support/picture_files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <stdexcept>

namespace tilomat::testing {

namespace {

// Fills only the first plane, so the rows must belong to a packed format, or a palette format
// whose colours go in the second plane. The caller owns the returned frame and frees it.
AVFrame* frame_of(const PictureSpec& picture) {
    AVFrame* frame = av_frame_alloc();
    frame->format = picture.format;
    frame->width = picture.width;
    frame->height = picture.height;
    if (av_frame_get_buffer(frame, 0) < 0) throw std::runtime_error("no frame");
    const auto format = static_cast<AVPixelFormat>(picture.format);
    // The bytes a row takes in the spec, without padding. The frame's own linesize may be larger
    // because FFmpeg aligns its rows, so the picture is copied row by row: row y starts at y * row
    // in the spec but at y * linesize in the frame.
    const int row = av_image_get_linesize(format, picture.width, 0);
    for (int32_t y = 0; y < picture.height; ++y) {
        std::memcpy(frame->data[0] + y * frame->linesize[0], picture.rows.data() + y * row,
                    static_cast<size_t>(row));
    }
    // Encoders that subsample colour read the pixel right of the last one and the row below the
    // last one when the size is odd: they repeat the picture's edge.
    const size_t pixel = static_cast<size_t>(row / picture.width);
    // For a 24-bit picture 3 pixels wide, row is 9 and pixel is 3: bytes 6 to 8 of each row are
    // repeated at 9 to 11, in the row's padding.
    for (int32_t y = 0; y < picture.height && picture.width % 2 == 1; ++y) {
        uint8_t* last = frame->data[0] + y * frame->linesize[0] + row - pixel;
        std::memcpy(last + pixel, last, pixel);
    }
    // This comes after the columns, and it copies the whole linesize, so that the extra row also
    // carries the repeated pixel at its right end.
    if (picture.height % 2 == 1) {
        uint8_t* last = frame->data[0] + (picture.height - 1) * frame->linesize[0];
        std::memcpy(last + frame->linesize[0], last, static_cast<size_t>(frame->linesize[0]));
    }
    if (!picture.palette.empty()) {
        // The second plane of a palette format holds 4 bytes an entry, which are the spec's 32-bit
        // words as they lie in memory.
        std::memcpy(frame->data[1], picture.palette.data(), 4 * picture.palette.size());
    }
    return frame;
}

// The frame in a format the encoder takes.
AVFrame* convert_for(const AVCodec* codec, AVFrame* frame) {
    for (const AVPixelFormat* f = codec->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == frame->format) return frame;
    }
    AVFrame* converted = av_frame_alloc();
    converted->format = codec->pix_fmts[0];
    converted->width = frame->width;
    converted->height = frame->height;
    av_frame_get_buffer(converted, 0);
    // Source and target have the same size, so only the pixel format changes. Point sampling with
    // accurate rounding and full horizontal chroma keeps neighbouring pixels from being blended
    // more than the target format requires.
    SwsContext* scaler = sws_getContext(
        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
        frame->height, codec->pix_fmts[0], SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
        nullptr, nullptr, nullptr);
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, converted->data,
              converted->linesize);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    return converted;
}

}  // namespace

std::string picture_file(const std::string& encoder, const PictureSpec& picture,
                         const std::string& options) {
    // The level holds for the whole process, so FFmpeg stays silent for later tests too.
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder.c_str());
    if (codec == nullptr) throw std::runtime_error("no encoder " + encoder);
    AVFrame* frame = convert_for(codec, frame_of(picture));
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = picture.width;
    context->height = picture.height;
    // Taken from the frame and not from the spec, since convert_for may have changed the format.
    context->pix_fmt = static_cast<AVPixelFormat>(frame->format);
    // Video encoders want a time base before they open, even for a single picture; the value does
    // not matter to a still.
    context->time_base = {1, 25};
    // Declares samples that use the full 0 to 255 range, as JPEG does, instead of the narrower
    // video range.
    context->color_range = AVCOL_RANGE_JPEG;
    AVDictionary* settings = nullptr;
    av_dict_parse_string(&settings, options.c_str(), "=", ":", 0);
    // avcodec_open2 takes the options it knows out of the dictionary and leaves the others in it,
    // so what remains is freed whether or not opening succeeded.
    const int opened = avcodec_open2(context, codec, &settings);
    av_dict_free(&settings);
    if (opened < 0) throw std::runtime_error(encoder + " refused the picture");
    AVPacket* packet = av_packet_alloc();
    std::string file;
    avcodec_send_frame(context, frame);
    // A null frame marks the end of the input. An encoder that holds pictures back then gives them
    // out, and the loop below ends once it is drained.
    avcodec_send_frame(context, nullptr);
    while (avcodec_receive_packet(context, packet) >= 0) {
        file.append(reinterpret_cast<const char*>(packet->data), static_cast<size_t>(packet->size));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avcodec_free_context(&context);
    av_frame_free(&frame);
    if (file.empty()) throw std::runtime_error(encoder + " wrote nothing");
    return file;
}

// The segment's length field, 0x22 or 34, counts its own 2 bytes, 6 of "Exif", 8 of TIFF header, 2
// of entry count, 12 of entry and 4 of next-IFD offset. The literal needs its explicit length of
// 28 because it holds zero bytes. The orientation is the low byte of the value; the 7 zeros after
// it finish the entry and give a next offset of 0.
std::string with_exif_orientation(const std::string& jpeg, int orientation) {
    // APP1 "Exif": a little-endian TIFF header and one IFD holding the orientation as a SHORT.
    const std::string exif = std::string(
                                 "\xFF\xE1\x00\x22"
                                 "Exif\0\0"
                                 "II*\0\x08\0\0\0"
                                 "\x01\0"
                                 "\x12\x01\x03\0\x01\0\0\0",
                                 28) +
                             static_cast<char>(orientation) + std::string(7, '\0');
    // The first 2 bytes are the start marker, which must stay in front.
    return jpeg.substr(0, 2) + exif + jpeg.substr(2);
}

// Finds only a baseline header (FF C0); a progressive JPEG has another marker and throws.
std::string with_jpeg_size(std::string jpeg, uint16_t width, uint16_t height) {
    const size_t frame = jpeg.find("\xFF\xC0");
    if (frame == std::string::npos) throw std::runtime_error("no baseline frame header");
    // Height comes before width in the header, 5 bytes after the marker's start: 2 of marker, 2 of
    // length, 1 of precision. Both are big-endian, so a width of 300 (0x012C) puts 01 at offset 7
    // and 2C at offset 8.
    const uint16_t fields[2] = {height, width};
    for (size_t i = 0; i < 4; ++i)
        jpeg[frame + 5 + i] = static_cast<char>(fields[i / 2] >> (i % 2 == 0 ? 8 : 0));
    return jpeg;
}

}  // namespace tilomat::testing
