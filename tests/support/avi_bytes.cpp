/*
 * Builds a whole AVI file in memory from an AviSpec, as nested RIFF chunks. Inner parts are
 * finished as strings first, so their lengths are known when the enclosing header is written. The
 * header list comes first, then the frames, then the optional index, which is gathered in the same
 * loop as the frames.
 */
#include "support/avi_bytes.h"

#include <cstring>

#include "support/le_bytes.h"

namespace tilomat::testing {

namespace {

void put_fourcc(std::string& s, const char code[4]) {
    s.append(code, 4);
}

// A chunk: id, length, data, padded to an even length.
std::string chunk(const char id[4], const std::string& data) {
    std::string s;
    put_fourcc(s, id);
    // The length leaves out the padding byte: 3 bytes of data give a length of 3 but take 12 bytes
    // in the file.
    put32(s, static_cast<uint32_t>(data.size()));
    s += data;
    if (data.size() % 2 != 0) s += '\0';
    return s;
}

std::string list(const char type[4], const std::string& body) {
    // The type is part of the list's data, so the length counts its 4 bytes.
    std::string data(type, 4);
    return chunk("LIST", data + body);
}

std::string main_header(const AviSpec& spec) {
    std::string h;
    // Microseconds per frame: scale 1 and rate 15 give 66666. A rate of 0 is divided as 1, so a
    // test can still write such a header.
    put32(h, 1000000u * spec.scale / (spec.rate == 0 ? 1 : spec.rate));
    put32(h, 0);
    put32(h, 0);
    put32(h, spec.with_index ? 0x10u : 0u);  // has an index
    put32(h, static_cast<uint32_t>(spec.frames.size()));
    put32(h, 0);
    put32(h, 1);
    put32(h, 0);
    put32(h, static_cast<uint32_t>(spec.width));
    // The sign is dropped here; stream_format keeps it, and there it tells the row order.
    put32(h, static_cast<uint32_t>(spec.height < 0 ? -spec.height : spec.height));
    for (int i = 0; i < 4; ++i)
        put32(h, 0);
    return chunk("avih", h);
}

std::string stream_header(const AviSpec& spec) {
    std::string h;
    put_fourcc(h, "vids");
    put32(h, spec.compression);
    put32(h, 0);
    put32(h, 0);
    put32(h, 0);
    put32(h, spec.scale);
    put32(h, spec.rate);
    put32(h, 0);
    put32(h, static_cast<uint32_t>(spec.frames.size()));
    put32(h, 0);
    put32(h, 0xFFFFFFFF);
    put32(h, 0);
    for (int i = 0; i < 4; ++i)
        put16(h, 0);
    return chunk("strh", h);
}

std::string stream_format(const AviSpec& spec) {
    std::string f;
    put32(f, 40);
    put32(f, static_cast<uint32_t>(spec.width));
    put32(f, static_cast<uint32_t>(spec.height));
    put16(f, 1);
    put16(f, spec.bits);
    put32(f, spec.compression);
    for (int i = 0; i < 5; ++i)
        put32(f, 0);
    // The masks follow the 40-byte header without being counted in its size field, making 52 bytes
    // in all.
    if (spec.compression == 3) {
        put32(f, spec.red_mask);
        put32(f, spec.green_mask);
        put32(f, spec.blue_mask);
    }
    return chunk("strf", f);
}

}  // namespace

uint32_t fourcc(const char code[4]) {
    uint32_t v;
    std::memcpy(&v, code, 4);
    return v;
}

std::string avi_bytes(const AviSpec& spec) {
    const std::string header =
        list("hdrl", main_header(spec) + list("strl", stream_header(spec) + stream_format(spec)));
    std::string movi_body;
    std::string index;
    for (const AviFrame& frame : spec.frames) {
        // Index offsets count from the "movi" type, as most writers do.
        const auto offset = static_cast<uint32_t>(4 + movi_body.size());
        movi_body += chunk("00dc", frame.bytes);
        put_fourcc(index, "00dc");
        put32(index, frame.key ? 0x10u : 0u);
        put32(index, offset);
        put32(index, static_cast<uint32_t>(frame.bytes.size()));
    }
    std::string body = "AVI " + header + list("movi", movi_body);
    if (spec.with_index) body += chunk("idx1", index);
    std::string file = "RIFF";
    // The size counts from "AVI " on, without the 8 bytes before it.
    put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

}  // namespace tilomat::testing
