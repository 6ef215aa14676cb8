/*
 * Keeps a few dialog choices in a small text file. Loading reads the text and parses it line by
 * line, apply setting one field per recognised pair; saving formats the settings and hands the
 * text to replace_file. The words that format_extra_settings writes must stay among those apply
 * accepts, or a saved choice is lost at the next load.
 */
#include "app/extra_settings.h"

#include <fstream>
#include <iterator>

#include "streams/replace_file.h"

namespace tilomat {

namespace {

constexpr const char* kFileName = "tlmat.ini";
// A settings file longer than this is not ours: only its beginning is read.
constexpr std::streamsize kLongest = 64 * 1024;

std::string_view trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

void apply(ExtraSettings& settings, std::string_view key, std::string_view value) {
    if (key == "blend") {
        if (value == "linear") settings.blend = BlendMode::Linear;
        if (value == "cut") settings.blend = BlendMode::Cut;
    } else if (key == "equalize") {
        if (value == "0" || value == "1") settings.equalize = value == "1";
    }
}

}  // namespace

std::string extra_settings_file_name(const std::string& settings_file) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the bare file name is left.
    // "conf/tlmat.cfg" keeps "conf/".
    return settings_file.substr(0, settings_file.rfind('/') + 1) + kFileName;
}

ExtraSettings parse_extra_settings(std::string_view text) {
    ExtraSettings settings;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Advanced before the line is examined, so that skipping a line without "=" cannot loop
        // forever. A last line without a newline still counts, and of repeated keys the last
        // readable value wins.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        apply(settings, trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
    }
    return settings;
}

std::string format_extra_settings(const ExtraSettings& settings) {
    std::string text = "blend=";
    text += settings.blend == BlendMode::Cut ? "cut" : "linear";
    text += "\nequalize=";
    text += settings.equalize ? "1" : "0";
    text += '\n';
    return text;
}

ExtraSettings load_extra_settings(const std::string& file_name) {
    std::ifstream file(file_name, std::ios::binary);
    std::string text(static_cast<size_t>(kLongest), '\0');
    // When the file could not be opened, gcount is 0, the text becomes empty and parsing it yields
    // the defaults.
    file.read(text.data(), kLongest);
    text.resize(static_cast<size_t>(file.gcount()));
    return parse_extra_settings(text);
}

void save_extra_settings(const std::string& file_name, const ExtraSettings& settings) {
    const std::string text = format_extra_settings(settings);
    replace_file(file_name, [&](FileMemory& file) {
        file.write(text.data(), 0, static_cast<int32_t>(text.size()));
    });
}

}  // namespace tilomat
