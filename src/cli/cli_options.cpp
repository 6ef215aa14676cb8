/*
 * Reads the command line into CliOptions, or gives back the message that says why it cannot.
 * parse_cli goes through the arguments once and asks map_option for the maps of a set, then
 * flag_slot for options without a value, then take_value for the rest. Rules that tie several
 * options together are checked after the loop, so the order of the options does not matter to
 * them. With --output-dir the positional arguments become the sources of a batch; otherwise there
 * must be exactly two, source and output. take_map and take_value return an error text, where
 * empty means success.
 */
#include "cli/cli_options.h"

#include <string_view>
#include <vector>

#include "cli/filled_text.h"
#include "cli/memory_budget.h"
#include "foundation/translation.h"

namespace tilomat {

// This text is not tied to the parser: an option added to value_slot, flag_slot, map_option or
// take_value needs its line here too. The four backslashes in the literal print as two, the mark
// that file_of_source looks for.
const char* const kCliUsage = Text::ru(
    "Использование: tilomat-cli [ПАРАМЕТРЫ] SOURCE OUTPUT\n"
    "               tilomat-cli [ПАРАМЕТРЫ] [ПАРАМЕТРЫ ПАКЕТА] --output-dir DIR SOURCE...\n"
    "\n"
    "Делает бесшовно повторяемую 24-битную картинку из первого кадра SOURCE и пишет её в OUTPUT:\n"
    "файл PNG, когда имя OUTPUT оканчивается на .png (в любом регистре), иначе файл BMP; имя\n"
    "картинки другого формата (photo.jpg) не принимается. SOURCE - картинка PNG, JPEG, WebP,\n"
    "TIFF, GIF, TGA или PNM, файл BMP (24 или 16 бит), файл AVI, картинка метафайла (*.img,\n"
    "*.dat), картинка внутри контейнера (FILE\\\\CHUNK\\\\...) или ресурс (::TYPE#NAME).\n"
    "Картинки различаются по содержимому; прозрачные части кладутся на белый фон, фотографии\n"
    "JPEG поворачиваются как следует.\n"
    "\n"
    "Параметры:\n"
    "  --width W, --height H  размер области источника; источник масштабируется до него\n"
    "                         (оба или ни одного; по умолчанию собственный размер источника)\n"
    "  --overlap-x X          горизонтальное смещение в пикселях (по умолчанию 20)\n"
    "  --overlap-y Y          вертикальное смещение (по умолчанию равно горизонтальному)\n"
    "  --blend linear|cut     как смешиваются полосы перекрытия: плавный переход (по умолчанию)\n"
    "                         или шов по рисунку текстуры с плавным переходом тона\n"
    "  --equalize             сначала выровнять освещение источника: разделить его на яркость\n"
    "                         под большим гауссовым размытием, сохранив среднюю яркость\n"
    "  --equalize-radius R    радиус размытия (стандартное отклонение) в пикселях источника,\n"
    "                         с --equalize (по умолчанию восьмая часть меньшей стороны)\n"
    "  --memory SIZE          память, которую плитки могут занять сразу: байты или число\n"
    "                         с K, M или G (512M); источник, которому нужно больше, не\n"
    "                         делается (по умолчанию в пакете: предел памяти cgroup или\n"
    "                         доступная память, что меньше)\n"
    "  --fast-decode          декодировать источник JPEG в 1/2, 1/4 или 1/8 размера, если это\n"
    "                         ещё покрывает --width x --height: быстрее, чуть менее точно\n"
    "  --depth 8|16           бит на канал в плитке PNG: по умолчанию как у источника (PNG или\n"
    "                         TIFF с 16 битами даёт 16 бит, серый остаётся серым, альфа-канал\n"
    "                         сохраняется), у плитки карты набора - как у карты; 8 - 24-битная\n"
    "                         плитка, как раньше\n"
    "  --also MAP OUTPUT      ещё одна карта того же материала (шероховатость, высота...):\n"
    "                         её плитка режется там же, где плитка SOURCE, и пишется в OUTPUT;\n"
    "                         задаётся сколько угодно раз; свет карты не выравнивается\n"
    "  --also-normal MAP OUTPUT\n"
    "                         то же для карты нормалей (RGB = XYZ x 1/2 + 1/2): её векторы\n"
    "                         в полосах снова делаются единичной длины\n"
    "  --output-dir DIR       сделать по плитке на каждый SOURCE в DIR (создаётся, если её нет),\n"
    "                         с именем источника: photos/sea.jpg даёт DIR/sea.bmp\n"
    "  --help                 показать эту справку\n"
    "  --version              показать версию\n"
    "\n"
    "Параметры пакета (с --output-dir):\n"
    "  --format bmp|png       формат файлов плиток (по умолчанию bmp)\n"
    "  --recursive            обходить папки среди источников: их плитки повторяют дерево\n"
    "                         папки в DIR, а файлы, которые не являются изображениями,\n"
    "                         пропускаются\n"
    "  --skip-existing        оставить плитку, которая не старше своего источника\n"
    "  --jobs N               не больше N источников сразу (по умолчанию по одному на ядро)\n"
    "  --report FILE          писать в FILE по объекту JSON на строку и источник: source,\n"
    "                         output, status (made, skipped или failed), error, milliseconds\n"
    "  --shard K/N            делать только источники части K из N (0 <= K < N), выбранные по\n"
    "                         хешу пути каждого источника внутри заданной папки\n"
    "\n"
    "Плитка имеет размер (W - X) x (H - Y) пикселей. При успехе выводится строка размера плитки\n"
    "и код выхода 0; при ошибке сообщение идёт в стандартный вывод ошибок, OUTPUT не пишется,\n"
    "а код выхода 1.\n"
    "\n"
    "С --also выводится строка размера каждой плитки набора, по порядку. MAP другого размера\n"
    "масштабируется, как SOURCE, если у него те же пропорции. Плитки набора пишутся все или ни\n"
    "одной: если не удалась одна, ни один OUTPUT не меняется. OUTPUT не может совпадать\n"
    "с SOURCE, с MAP или с другим OUTPUT.\n"
    "\n"
    "Пакет делает плитки параллельно, по источнику на ядро, пока хватает памяти: источник\n"
    "ждёт, пока не уместится то, что ему нужно по его заголовку. Источник с ошибкой выводит\n"
    "\"SOURCE: ошибка\" в стандартный вывод ошибок, а остальные продолжаются; код выхода 1, если\n"
    "ошибка была хоть у одного. На терминале показывается строка хода работы (\"12/240 плиток\").\n"
    "Ctrl+C даёт доделать начатые плитки и не начинает новых.\n");

namespace {

// Options whose text is stored as given, without a check at this point; null for a name that is
// not one of them. The pointer leads into o and is good only as long as o lives.
std::optional<std::string>* value_slot(CliOptions& o, std::string_view name) {
    if (name == "--width") return &o.width;
    if (name == "--height") return &o.height;
    if (name == "--overlap-y") return &o.overlap_y;
    if (name == "--output-dir") return &o.output_dir;
    if (name == "--format") return &o.format;
    if (name == "--report") return &o.report;
    return nullptr;
}

// The options that stand alone, or none for a name that is not one of them.
bool* flag_slot(CliOptions& o, std::string_view name) {
    // A name listed here takes no value: parse_cli turns down --recursive=yes. Only --help has a
    // one-letter form.
    if (name == "--help" || name == "-h") return &o.help;
    if (name == "--version") return &o.version;
    if (name == "--recursive") return &o.recursive;
    if (name == "--skip-existing") return &o.skip_existing;
    if (name == "--equalize") return &o.equalize;
    if (name == "--fast-decode") return &o.fast_decode;
    return nullptr;
}

// Digits only, below a billion: enough for any count of cores or machines, and no overflow.
std::optional<uint32_t> whole_number(std::string_view text) {
    // Nine digits reach 999999999 at most, which fits both uint32_t and the int32_t that
    // --equalize-radius is cast to. A sign, a space or an empty text gives none; leading zeros are
    // let through, so 007 is 7.
    if (text.empty() || text.size() > 9) return std::nullopt;
    uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // For 12 the value goes from 0 to 1 and then to 1 * 10 + 2 = 12.
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
}

// "K/N" with 0 <= K < N, or why not.
std::optional<BatchShard> read_shard(std::string_view text, std::string& error) {
    // Without a slash find gives npos and substr takes the whole text as K; count then stays
    // empty, and the first message below covers it. Only the first slash splits: in 1/2/3 the
    // rest, 2/3, is not a number and is turned down.
    const size_t slash = text.find('/');
    const auto index = whole_number(text.substr(0, slash));
    const auto count =
        slash == std::string_view::npos ? std::nullopt : whole_number(text.substr(slash + 1));
    if (!index || !count) {
        error = Text::tr("--shard принимает K/N, два целых числа, 0 <= K < N, например 0/4");
    } else if (*count == 0) {
        // Zero is caught before the comparison with K, because in_shard divides by the count.
        error = Text::tr("--shard K/N: N должно быть больше 0");
    } else if (*index >= *count) {
        // For 4/4 the message names the range from 0/4 to 3/4. count is at least 1 here, so count
        // - 1 cannot wrap around.
        const std::string n = std::to_string(*count);
        error = filled_text(Text::ru("--shard %s: K должно быть меньше N (части из %s: от 0/%s до "
                                     "%s/%s)"),
                            {text, n, n, std::to_string(*count - 1), n});
    } else {
        return BatchShard{*index, *count};
    }
    return std::nullopt;
}

// Stores "--name value" into the options, or says why it cannot.
std::string take_value(CliOptions& o, std::string_view name, const std::string& value) {
    // A repeated option overwrites what the earlier one stored, so the last one counts.
    if (name == "--overlap-x") {
        o.overlap_x = value;
    } else if (auto* slot = value_slot(o, name)) {
        *slot = value;
    } else if (name == "--blend") {
        if (value != "linear" && value != "cut") return Text::tr("--blend: linear или cut");
        o.blend = value == "cut" ? BlendMode::Cut : BlendMode::Linear;
    } else if (name == "--equalize-radius") {
        const auto radius = whole_number(value);
        if (!radius || *radius == 0) {
            return Text::tr("--equalize-radius: целое число пикселей больше 0");
        }
        // The cast keeps the value, since whole_number stops below a billion. parse_cli takes a
        // radius above 0 as the sign that the option was given, so a 0 let through here would pass
        // for no option at all.
        o.equalize_radius = static_cast<int32_t>(*radius);
    } else if (name == "--depth") {
        if (value != "8" && value != "16") return Text::tr("--depth: 8 или 16");
        o.depth = value == "8" ? 8 : 16;
    } else if (name == "--jobs") {
        // The result goes straight into the options, even when it is empty: on an error parse_cli
        // returns no options, so a refused value does not get out.
        o.jobs = whole_number(value);
        if (!o.jobs || *o.jobs == 0) return Text::tr("--jobs: целое число больше 0");
    } else if (name == "--memory") {
        o.memory = parse_memory_size(value);
        if (!o.memory) return Text::tr("--memory: размер больше 0: байты или число с K, M или G");
    } else if (name == "--shard") {
        std::string error;
        o.shard = read_shard(value, error);
        // read_shard fills error just when it returns nothing, so an empty error here means that
        // the shard is set.
        return error;
    } else {
        // parse_cli has tried the maps and the flags before, so a name that gets this far is
        // unknown. When such a name is the last argument and has no value, parse_cli reports the
        // missing value instead.
        return filled_text(Text::ru("неизвестный параметр %s"), {name});
    }
    return {};
}

// The option that names a map of the set, or null.
std::optional<MapKind> map_option(std::string_view name) {
    // Asked before the other tables, because a map option takes two values and the general path in
    // parse_cli reads only one.
    if (name == "--also") return MapKind::Plain;
    if (name == "--also-normal") return MapKind::Normal;
    return std::nullopt;
}

// Takes "--also MAP OUTPUT" (or "--also=MAP OUTPUT") from argument i on, leaving i at the last
// one taken; or says why it cannot.
std::string take_map(CliOptions& o, std::string_view name, MapKind kind, int& i, int argc,
                     const char* const* argv) {
    // The argument is read again in full, because name has already lost the part from the equals
    // sign on.
    const std::string_view arg = argv[i];
    std::vector<std::string> values;
    // Only the first equals sign splits, so --also=a=b.png out.png names the map a=b.png. An empty
    // value still counts as one of the two.
    if (const size_t equals = arg.find('='); equals != std::string_view::npos) {
        values.emplace_back(arg.substr(equals + 1));
    }
    // Takes the next arguments as they are, even when they begin with a dash. With --also at i =
    // 3, followed by MAP and OUTPUT, i ends at 5, and the ++i of the loop in parse_cli moves on to
    // 6.
    while (values.size() < 2 && i + 1 < argc)
        values.emplace_back(argv[++i]);
    if (values.size() < 2) return filled_text(Text::ru("%s: укажите MAP и OUTPUT"), {name});
    // Each use adds an entry, so the maps stay in the order given.
    o.also.push_back({values[0], values[1], kind});
    return {};
}

// The first option given that only a batch takes, or null.
const char* batch_option_given(const CliOptions& o) {
    // The tests run in this fixed order, so with several such options the message names the one
    // that is listed first here, wherever it stood on the command line.
    if (o.format) return "--format";
    if (o.recursive) return "--recursive";
    if (o.skip_existing) return "--skip-existing";
    if (o.jobs) return "--jobs";
    if (o.report) return "--report";
    if (o.shard) return "--shard";
    return nullptr;
}

}  // namespace

CliParse parse_cli(int argc, const char* const* argv) {
    CliOptions o;
    std::vector<std::string> positional;
    bool options_done = false;
    // The loop starts at 0, so argv must begin with the first argument behind the program name.
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone dash and an empty argument are positional too. After -- everything is, which is
        // how a source whose name begins with a dash can be given.
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            positional.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        // "--flag", "--name value" or "--name=value".
        const size_t equals = arg.find('=');
        // Without an equals sign equals is npos, and substr then gives the whole argument.
        const std::string_view name = arg.substr(0, equals);
        if (const auto kind = map_option(name)) {
            if (std::string error = take_map(o, name, *kind, i, argc, argv); !error.empty()) {
                return {std::nullopt, std::move(error)};
            }
            continue;
        }
        if (bool* flag = flag_slot(o, name)) {
            if (equals != std::string_view::npos) {
                return {std::nullopt, filled_text(Text::ru("%s не принимает значения"), {name})};
            }
            *flag = true;
            continue;
        }
        std::string value;
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            // The next argument is taken even with a dash in front, so --overlap-x -5 stores -5.
            // The ++i keeps it from being read again as an option.
            value = argv[++i];
        } else {
            return {std::nullopt, filled_text(Text::ru("параметру %s нужно значение"), {name})};
        }
        if (std::string error = take_value(o, name, value); !error.empty()) {
            return {std::nullopt, std::move(error)};
        }
    }
    // Returned before the rules below, so --help works without a SOURCE and beside options that do
    // not fit together. An error found inside the loop still comes first.
    if (o.help || o.version) return {o, {}};
    if (o.equalize_radius > 0 && !o.equalize) {
        return {std::nullopt, Text::tr("--equalize-radius задаётся вместе с --equalize")};
    }
    // The two differ only when exactly one is given: --width 512 alone is refused, while both or
    // neither pass.
    if (o.width.has_value() != o.height.has_value()) {
        return {std::nullopt, Text::tr("--width и --height задаются вместе")};
    }
    // value_slot stored the text unchecked. The comparison is exact, so PNG in capitals is
    // refused.
    if (o.format && *o.format != "bmp" && *o.format != "png") {
        return {std::nullopt, Text::tr("--format: bmp или png")};
    }
    if (o.output_dir) {
        // The message names only the first map, as one is enough to rule out the batch form.
        if (!o.also.empty()) {
            const char* name = o.also.front().kind == MapKind::Normal ? "--also-normal" : "--also";
            return {std::nullopt,
                    filled_text(Text::ru("%s задаётся только без --output-dir: набор карт "
                                         "делается для одного SOURCE"),
                                {name})};
        }
        if (positional.empty()) return {std::nullopt, Text::tr("укажите хотя бы один SOURCE")};
        // One source is enough for a batch, and there is no upper limit here. The list can be
        // moved because positional is not used again.
        o.sources = std::move(positional);
        return {o, {}};
    }
    // Reached only without --output-dir. The batch options are refused here instead of being
    // passed on unused to the form with one source.
    if (const char* name = batch_option_given(o)) {
        return {std::nullopt, filled_text(Text::ru("%s задаётся вместе с --output-dir"), {name})};
    }
    // Exactly two, since their order alone tells SOURCE from OUTPUT. A third name is an error, not
    // a further source.
    if (positional.size() != 2) {
        return {std::nullopt, Text::tr("укажите SOURCE и имя файла OUTPUT")};
    }
    o.source = positional[0];
    o.output = positional[1];
    return {o, {}};
}

}  // namespace tilomat
