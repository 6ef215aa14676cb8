/*
 * Compares the --report path with each source, then looks at what already stands under that name;
 * the first objection becomes the message, and an empty string means there is none. Paths are
 * compared through the file system, not as text, so links and different spellings of one file are
 * seen through. A comparison the file system cannot answer raises no objection.
 */
#include "cli/report_target.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "cli/batch_names.h"
#include "cli/filled_text.h"
#include "foundation/translation.h"

namespace tilomat {

namespace fs = std::filesystem;

namespace {

// Whether the path lies below the folder, at any depth, both taken with their links resolved.
bool lies_in(const fs::path& path, const std::string& folder) {
    std::error_code unknown;
    // The weak form is needed because the report may not exist yet.
    const fs::path inside = fs::weakly_canonical(path, unknown);
    if (unknown) return false;
    fs::path base = fs::weakly_canonical(folder, unknown);
    if (unknown) return false;
    if (base.filename().empty()) base = base.parent_path();  // "photos/" is "photos"
    // Compares whole path components, so photos2/r.json is not taken to lie in photos. The folder
    // itself does not count as inside.
    const auto [end, _] = std::mismatch(base.begin(), base.end(), inside.begin(), inside.end());
    return end == base.end() && inside != base;
}

// The report's first line, as far as a line of ours could reach.
std::string first_line(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string line(64, '\0');
    file.read(line.data(), static_cast<std::streamsize>(line.size()));
    // A file that cannot be opened yields no bytes, hence an empty line.
    line.resize(static_cast<size_t>(file.gcount()));
    return line.substr(0, line.find('\n'));
}

}  // namespace

bool begins_as_report(const std::string& text) {
    // The spacing counts: without the blank after the colon the text is not recognised.
    return text.starts_with("{\"source\": \"");
}

std::string report_refusal(const CliOptions& o) {
    if (!o.report) return {};
    const std::string& report = *o.report;
    for (const std::string& source : o.sources) {
        std::error_code unknown;
        if (o.recursive && fs::is_directory(source, unknown)) {
            if (lies_in(report, source) && !lies_in(report, *o.output_dir)) {
                return filled_text(Text::ru("--report %s: файл лежит в папке источников %s"),
                                   {report, source});
            }
        } else if (fs::equivalent(report, file_of_source(source), unknown)) {
            return filled_text(Text::ru("--report %s: это один из источников"), {report});
        }
    }
    std::error_code unknown;
    // An empty file or a device passes. On failure file_size returns the largest value, which is
    // above 0, so the error is tested after it.
    if (fs::is_regular_file(report, unknown) && fs::file_size(report, unknown) > 0 && !unknown &&
        !begins_as_report(first_line(report))) {
        return filled_text(Text::ru("--report %s: файл уже есть, и это не отчёт tilomat-cli"),
                           {report});
    }
    return {};
}

}  // namespace tilomat
