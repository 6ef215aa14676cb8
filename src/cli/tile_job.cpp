#include "cli/tile_job.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "cli/material_set.h"
#include "foundation/error_collector.h"
#include "foundation/translation.h"
#include "streams/source_name.h"
#include "tile/tile_surfaces.h"
#include "tile/working_set.h"

namespace tilomat {

namespace {

std::string rule_text(TileField field) {
    switch (field) {
        case TileField::Width:
            return Text::tr("ширина: должна быть целым числом больше 0");
        case TileField::Height:
            return Text::tr("высота: должна быть целым числом больше 0");
        case TileField::OverlapX:
            return Text::tr(
                "горизонтальное смещение: должно быть целым числом больше 0 и меньше ширины");
        case TileField::OverlapY:
            break;
    }
    return Text::tr("вертикальное смещение: должно быть целым числом больше 0 и меньше высоты");
}

// The size line of the tile written: a PNG file's size is its own, not that of the pixels.
std::string status_line(Size made, const std::string& output) {
    struct stat written {};
    if (!has_extension(output, ".png") || stat(output.c_str(), &written) != 0) {
        return tile_status_text(made.width, made.height);
    }
    return tile_status_text(made.width, made.height, written.st_size);
}

// With --fast-decode a JPEG source need only cover the source area that the numbers ask for;
// numbers that break the rules get the whole picture, and their rule's message after it.
Size decoded_at_least(const CliOptions& o) {
    if (!o.fast_decode || !o.width || !o.height) return {};
    const std::optional<int32_t> width = parse_int(*o.width), height = parse_int(*o.height);
    if (!width || !height || *width <= 0 || *height <= 0) return {};
    return {*width, *height};
}

// The command line's numbers for a source of this size, or the rule they break.
std::optional<TileParameters> parameters_for(const CliOptions& o, Size size, TileField& broken) {
    const TileInput input{!o.width.has_value(), !o.overlap_y.has_value(), size.width,
                          size.height,          o.width.value_or(""),     o.height.value_or(""),
                          o.overlap_x,          o.overlap_y.value_or("")};
    auto p = read_tile_parameters(input, &broken);
    if (p) {
        p->equalize = o.equalize;
        p->equalize_radius = o.equalize_radius;
        p->blend = o.blend;
    }
    return p;
}

// The part of the budget a source holds while its tile is made.
class BudgetHold {
  public:
    BudgetHold() = default;
    BudgetHold(const BudgetHold&) = delete;
    BudgetHold& operator=(const BudgetHold&) = delete;
    ~BudgetHold() {
        if (budget_ != nullptr) budget_->give_back(bytes_);
    }

    // Waits for the working set the source's header tells; false when given up. A source whose
    // header cannot be read, or whose numbers break a rule, holds nothing: its load or its rule
    // says why it makes no tile.
    bool take(MemoryBudget& budget, const std::function<bool()>& give_up, const CliOptions& o,
              const std::string& source, bool literal, const std::string& output) {
        const auto head = read_source_head(source, literal);
        if (!head) return true;
        TileField broken = TileField::Width;
        const auto p = parameters_for(o, head->size, broken);
        if (!p) return true;
        const int64_t bytes = std::max(tile_working_set(*head, *p, has_extension(output, ".png"),
                                                        keeps_depth(output, o.depth)),
                                       maps_working_set(o.also, *p, o.depth));
        switch (budget.take(bytes, give_up)) {
            case MemoryBudget::Take::TooLarge:
                throw_no_tile_memory();
            case MemoryBudget::Take::GivenUp:
                return false;
            case MemoryBudget::Take::Held:
                break;
        }
        budget_ = &budget;
        bytes_ = bytes;
        return true;
    }

  private:
    MemoryBudget* budget_ = nullptr;
    int64_t bytes_ = 0;
};

TileOutcome tile_of(const CliOptions& o, const std::string& source_name, const std::string& output,
                    bool literal, MemoryBudget* budget, const std::function<bool()>& give_up) {
    BudgetHold hold;
    if (budget != nullptr && !hold.take(*budget, give_up, o, source_name, literal, output)) {
        return {false, {}, false};
    }
    // A single tile is a set of one: one read of the source serves both ways (its deep samples
    // when it has any, else its 24-bit rows), and each map, if any, is cut along its paths.
    SetPicture source;
    load_set_picture(source, source_name, keeps_depth(output, o.depth), literal,
                     decoded_at_least(o));
    TileField broken = TileField::Width;
    const auto p = parameters_for(o, source.size(), broken);
    if (!p) return {false, rule_text(broken)};
    write_material_set(source, *p, output, o.also, o.depth, decoded_at_least(o));
    const Size made{p->W - p->X, p->H - p->Y};
    std::string lines = status_line(made, output);
    for (const SetMap& m : o.also)
        lines += '\n' + status_line(made, m.output);
    return {true, lines};
}

}  // namespace

std::optional<TileOutcome> make_tile(const CliOptions& o, const std::string& source,
                                     const std::string& output, bool literal, MemoryBudget* budget,
                                     const std::function<bool()>& give_up) {
    std::optional<TileOutcome> outcome;
    collect_all_errors([&] {
        // Memory runs out wherever the largest buffer happens to be asked for: in a decoder, a
        // blend or the writer, it is this tile's size that did not fit.
        try {
            outcome = tile_of(o, source, output, literal, budget, give_up);
        } catch (const std::bad_alloc&) {
            throw_no_tile_memory();
        } catch (SystemCode code) {
            if (code != ENOMEM) throw;
            throw_no_tile_memory();
        }
    });
    return outcome;
}

}  // namespace tilomat
