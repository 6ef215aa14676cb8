/*
 * Turns the outcome of one batch source into a line of JSON and appends such lines to a file.
 * batch_log_line puts the object together by hand and sends each free text through json_string,
 * which goes through the bytes one UTF-8 character at a time. BatchLog owns the descriptor: open
 * must succeed before write has an effect, and the first write that fails ends all output, which
 * failed() then tells.
 */
#include "cli/batch_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tilomat {

namespace {

// The length of the valid UTF-8 character at the start of text, or 0. Overlong forms,
// surrogates and values above U+10FFFF are not valid.
size_t utf8_length(std::string_view text) {
    // Bytes go through uint8_t because char may be signed, and the range checks would then fail
    // for 0x80 and up. The text must not be empty: byte 0 is read before any size check.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 the second byte starts at 0xA0, as E0 80 80 would be an overlong form; after
        // 0xED it ends at 0x9F, which shuts out the surrogates from U+D800 on.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

std::string escaped(const char* format, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string json_string(std::string_view text) {
    std::string json = "\"";
    while (!text.empty()) {
        const auto c = static_cast<uint8_t>(text[0]);
        const size_t length = utf8_length(text);
        if (length == 0) {
            json += escaped("\\udc%02x", c);
            text.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c == '\n') {
            json += "\\n";
        } else if (c == '\t') {
            json += "\\t";
        } else if (c == '\r') {
            json += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            json += escaped("\\u%04x", c);
        } else {
            json.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return json + '"';
}

std::string batch_log_line(const std::string& source, const std::string& output, BatchStatus status,
                           const std::string& error, int64_t milliseconds) {
    // A failed item keeps its output name in the line, as long as it has one.
    const bool no_tile =
        output.empty() || status == BatchStatus::NotAPicture || status == BatchStatus::DanglingLink;
    std::string line = "{\"source\": " + json_string(source) +
                       ", \"output\": " + (no_tile ? "null" : json_string(output));
    switch (status) {
        case BatchStatus::Made:
            line += ", \"status\": \"made\"";
            break;
        case BatchStatus::UpToDate:
            line += ", \"status\": \"skipped\", \"reason\": \"up to date\"";
            break;
        case BatchStatus::NotAPicture:
            line += ", \"status\": \"skipped\", \"reason\": \"not a picture\"";
            break;
        case BatchStatus::DanglingLink:
            line += ", \"status\": \"skipped\", \"reason\": \"dangling link\"";
            break;
        case BatchStatus::Failed:
            line += ", \"status\": \"failed\", \"error\": " + json_string(error);
            break;
    }
    return line + ", \"milliseconds\": " + std::to_string(milliseconds) + "}\n";
}

BatchLog::~BatchLog() {
    if (fd_ >= 0) close(fd_);
}

bool BatchLog::open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

void BatchLog::write(const std::string& line) {
    if (fd_ < 0) return;
    // A write may take only part of the line, so the rest is sent from done on, and EINTR just
    // tries again. Once failed_ is set the loop is not entered, so nothing is appended behind a
    // line that was cut short.
    for (size_t done = 0; done < line.size() && !failed_;) {
        const ssize_t written = ::write(fd_, line.data() + done, line.size() - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
        } else if (written == 0 || errno != EINTR) {
            failed_ = true;
        }
    }
}

}  // namespace tilomat
