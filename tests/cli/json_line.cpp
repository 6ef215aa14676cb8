/*
 * Parses a flat JSON object in one forward pass without building tokens. parse_json_line makes a
 * Reader for a single use, and object() drives it, reading names and values in turn. The helpers
 * share the position at_ and move it past what they accept. A failure comes back as nullopt or
 * false and ends the whole parse, and since at_ is not restored, a Reader cannot be used again.
 */
#include "json_line.h"

#include <cstdint>

namespace tilomat::testing {

namespace {

class Reader {
  public:
    // Only a view is kept, so the text has to outlive the Reader.
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<JsonObject> object() {
        JsonObject members;
        if (!take('{')) return std::nullopt;
        // The empty object is handled apart because the loop demands a name. For the same reason a
        // comma before the closing brace fails.
        if (take('}')) return at_end() ? std::optional(members) : std::nullopt;
        do {
            auto name = string();
            if (!name || !take(':')) return std::nullopt;
            std::optional<std::string> value;
            if (!word("null")) {
                // peek() has already skipped the spaces before the value, which number() relies
                // on.
                value = peek() == '"' ? string() : number();
                if (!value) return std::nullopt;
            }
            // emplace refuses a name that is already there, so a repeated member fails the parse.
            if (!members.emplace(*name, value).second) return std::nullopt;
        } while (take(','));
        // Only spaces and tabs may follow the brace. Even a line break at the end makes the result
        // empty.
        return take('}') && at_end() ? std::optional(members) : std::nullopt;
    }

  private:
    void skip_space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t'))
            ++at_;
    }
    // Returns '\0' at the end of the text, which matches none of the characters the callers look
    // for.
    char peek() {
        skip_space();
        return at_ < text_.size() ? text_[at_] : '\0';
    }
    bool take(char c) {
        if (peek() != c) return false;
        ++at_;
        return true;
    }
    // w must not be empty. What follows the word is not examined here: in nullx the x is refused
    // by object(), which expects a comma or a brace.
    bool word(std::string_view w) {
        if (peek() != w[0] || text_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    bool at_end() {
        skip_space();
        return at_ == text_.size();
    }

    // Takes digits only, so a sign gives nothing. The value stays text and cannot overflow,
    // however long it is.
    std::optional<std::string> number() {
        const size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            ++at_;
        if (at_ == start) return std::nullopt;
        return std::string(text_.substr(start, at_ - start));
    }

    std::optional<uint32_t> hex4() {
        if (at_ + 4 > text_.size()) return std::nullopt;
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        return value;
    }

    // Example: 0xE9 needs two bytes, 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. The shifts bind
    // tighter than the |.
    static void append_utf8(std::string& out, uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // The escape after a backslash, appended to out.
    bool escape(std::string& out) {
        if (at_ >= text_.size()) return false;
        const char c = text_[at_++];
        // The two strings are paired by index: n is at 5 in the first, the line feed at 5 in the
        // second.
        const std::string_view simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
        if (const size_t i = simple.find(c); i != std::string_view::npos) {
            out += meaning[i];
            return true;
        }
        if (c != 'u') return false;
        auto unit = hex4();
        if (!unit) return false;
        // Has to come before the refusal of lone low surrogates below, whose range includes this
        // one.
        if (*unit >= 0xDC80 && *unit <= 0xDCFF) {
            out += static_cast<char>(*unit & 0xFF);  // a byte that is not UTF-8
            return true;
        }
        if (*unit >= 0xD800 && *unit <= 0xDBFF) {
            if (!word("\\u")) return false;
            const auto low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
            // Each half carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            append_utf8(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
            return true;
        }
        if (*unit >= 0xDC00 && *unit <= 0xDFFF) return false;
        append_utf8(out, *unit);
        return true;
    }

    // The length of the UTF-8 character at at_, or 0 when the bytes there are not one.
    size_t utf8_character() const {
        // Past the end this gives 0, which is no continuation byte, so a character cut short is
        // refused without a separate length check.
        const auto byte = [&](size_t i) {
            return at_ + i < text_.size() ? static_cast<uint8_t>(text_[at_ + i]) : uint8_t{0};
        };
        const uint8_t lead = byte(0);
        // 0x80 to 0xBF only continue a character, and 0xC0 and 0xC1 could only start overlong
        // forms. From 0xF0 to 0xF4 the comparison adds 1, making 4.
        const size_t length = lead < 0x80   ? 1
                              : lead < 0xC2 ? 0
                              : lead < 0xE0 ? 2
                              : lead < 0xF5 ? 3 + (lead >= 0xF0)
                                            : 0;
        for (size_t i = 1; i < length; ++i)
            if ((byte(i) & 0xC0) != 0x80) return 0;
        // Overlong forms, surrogates and values beyond U+10FFFF.
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F) ||
            (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F)) {
            return 0;
        }
        return length;
    }

    std::optional<std::string> string() {
        if (!take('"')) return std::nullopt;
        std::string out;
        while (at_ < text_.size()) {
            const auto c = static_cast<uint8_t>(text_[at_]);
            if (c == '"') {
                ++at_;
                return out;
            }
            if (c < 0x20) return std::nullopt;
            if (c == '\\') {
                ++at_;
                if (!escape(out)) return std::nullopt;
                continue;
            }
            const size_t length = utf8_character();
            if (length == 0) return std::nullopt;
            out.append(text_.substr(at_, length));
            at_ += length;
        }
        // The text ended before the closing quote.
        return std::nullopt;
    }

    std::string_view text_;
    size_t at_ = 0;
};

}  // namespace

std::optional<JsonObject> parse_json_line(std::string_view line) {
    return Reader(line).object();
}

}  // namespace tilomat::testing
