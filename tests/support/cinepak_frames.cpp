// Cinepak fixtures are encoded here, through the platform's encoder, instead of being committed.

#include <memory>
#include <stdexcept>

#include "codings/cinepak_encoder.h"
#include "support/avi_bytes.h"

namespace tilomat::testing {

// Each key frame starts a new encoder, whose first frame is always a key frame. The encoder also
// makes key frames of its own where they come out smaller; those are flagged as ordinary frames,
// which they can stand for, so the stream has key frames exactly where the test wants them.
std::vector<AviFrame> cinepak_frames(int32_t width, int32_t height, int32_t count,
                                     int32_t key_interval,
                                     uint32_t (*pixel)(int32_t frame, int32_t x, int32_t y)) {
    std::unique_ptr<tools::CinepakEncoder> encoder;
    std::vector<uint8_t> rows(static_cast<size_t>(width) * 3 * static_cast<size_t>(height));
    std::vector<AviFrame> frames;
    for (int32_t f = 0; f < count; ++f) {
        const bool key = key_interval > 0 ? f % key_interval == 0 : f == 0;
        if (key) encoder = std::make_unique<tools::CinepakEncoder>(width, height);
        uint8_t* out = rows.data();
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x, out += 3) {
                const uint32_t v = pixel(f, x, y);
                out[0] = static_cast<uint8_t>(v >> 16);
                out[1] = static_cast<uint8_t>(v >> 8);
                out[2] = static_cast<uint8_t>(v);
            }
        }
        bool made_key = false;
        const tools::Bytes packet = encoder->encode(rows.data(), width * 3, made_key);
        if (key && !made_key) throw std::runtime_error("a new encoder began without a key frame");
        frames.push_back({std::string(packet.begin(), packet.end()), key});
    }
    return frames;
}

}  // namespace tilomat::testing
