/*
 * Makes names and messages harmless to print by replacing their control characters. A name is cut
 * into alternating printable and control runs, each quoted in its own way; a message first has its
 * known names replaced by that form, and whatever control characters remain are then masked.
 */
#include "cli/shown_name.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace tilomat {

namespace {

bool is_control(char c) {
    // Where char is signed, UTF-8 bytes would be negative and pass for control characters without
    // the cast.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// A control character in the $'...' form.
std::string escaped(char c) {
    switch (c) {
        case '\a':
            return "\\a";
        case '\b':
            return "\\b";
        case '\t':
            return "\\t";
        case '\n':
            return "\\n";
        case '\v':
            return "\\v";
        case '\f':
            return "\\f";
        case '\r':
            return "\\r";
        default:
            break;
    }
    char octal[8];
    std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(static_cast<uint8_t>(c)));
    return octal;
}

}  // namespace

std::string shown_name(std::string_view name) {
    if (std::none_of(name.begin(), name.end(), is_control)) return std::string(name);
    std::string shown;
    for (size_t at = 0; at < name.size();) {
        const bool control = is_control(name[at]);
        size_t end = at;
        // Extends the run while the kind stays the same: a, line break, b becomes 'a'$'\n''b'.
        while (end < name.size() && is_control(name[end]) == control)
            ++end;
        const std::string_view run = name.substr(at, end - at);
        if (control) {
            shown += "$'";
            for (const char c : run)
                shown += escaped(c);
            shown += '\'';
        } else {
            shown += '\'';
            // A quote cannot stand inside single quotes, so it closes them, adds \' and reopens
            // them.
            for (const char c : run)
                shown += c == '\'' ? std::string("'\\''") : std::string(1, c);
            shown += '\'';
        }
        at = end;
    }
    return shown;
}

std::string shown_text(std::string text, std::vector<std::string> names) {
    // A longer name first: a shorter one may be part of it (a container inside a path).
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& name : names) {
        if (name.empty() || std::none_of(name.begin(), name.end(), is_control)) continue;
        const std::string shown = shown_name(name);
        // The quoted form holds no control characters, so a shorter name that has one no longer
        // matches inside a replaced path.
        for (size_t at = text.find(name); at != std::string::npos;
             at = text.find(name, at + shown.size())) {
            text.replace(at, name.size(), shown);
        }
    }
    // Must come last: masked earlier, the names would no longer be found in the text.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c != '\n' && is_control(c); }, '?');
    return text;
}

}  // namespace tilomat
