/*
 * Turns the argument list into a command and its options, or into an exit status after printing
 * help, the version or an error. ParseCommandLine answers help, version and unknown commands
 * itself, and leaves the rest to Parser, a CLI11 application whose options write straight into its
 * Options member. HelpFormatter and ParseErrorText stand between CLI11 and the user, so that help
 * and errors appear in the program's own words. File names after "--" never reach CLI11; they are
 * appended once parsing has succeeded.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>

#include "tesmora/version.h"
#include "console.h"
#include "i18n.h"
#include "text.h"

namespace {

// The synopsis and description are stored untranslated, marked with N_, and go through _() where
// they are shown.
struct CommandText {
    const char* name;
    const char* synopsis;
    const char* description;
};

// The order matters: Parser takes entries 0, 1 and 2 as info, convert and pack when it adds
// options, and ParseCommandLine picks the Command by comparing addresses with entries 0 and 1. A
// new or moved entry needs both changed, together with the array of three in Parser.
const CommandText kCommands[] = {
    {"info", N_("info [OPTIONS] FILE.grp|FOLDER|-..."),
     N_("Tells for each GRP image whether it is a picture, as every viewer with the\n"
     "Tesmora plug-in sees it: width, height and depth, whether the stream gives\n"
     "every pixel (a cut stream is still shown, the rest as palette index 0), the\n"
     "expanded and stored sizes and the compression ratio; for a file that is no\n"
     "picture, why. A folder stands for every *.grp (any case) below it.\n")},
    {"convert", N_("convert [OPTIONS] FILE.grp|FOLDER|-... [-o OUT]"),
     N_("Converts GRP images to PNG (palettised, all 256 colours) or 8-bit BMP, with\n"
     "indices and palette exactly as stored. A folder stands for every *.grp (any\n"
     "case) below it; into an output folder its files go under the same\n"
     "subfolders. A picture whose stream is cut is written as a viewer shows it\n"
     "(the missing pixels palette index 0) with a warning.\n")},
    {"pack", N_("pack [OPTIONS] IMAGE|FOLDER|-... [-o OUT]"),
     N_("Makes GRP images from PNG and BMP pictures. Palettised pictures (PNG of any\n"
     "depth; 1-, 2-, 4- and 8-bit BMP, also RLE4 and RLE8) keep their indices and\n"
     "palette exactly; grey ones take a grey palette; truecolour ones of at most\n"
     "256 colours are packed exactly, each colour an entry in the order it first\n"
     "appears. More colours are refused with their count unless --quantise asks\n"
     "for 256 (where libimagequant is built in). Pixels that are not opaque are\n"
     "refused unless --background names a colour to flatten them onto, which the\n"
     "file's line and the summary report as a warning. A folder stands for every\n"
     "*.png and *.bmp (any case) below it.\n")},
};

// Ends the help of each command. Its figures are plain text, so they must be kept in step by hand
// with the limits and the bytes a pixel that the code uses.
const char* const kExitText = N_(
    "Limits: pictures above --max-pixels (by default the library's: 32768 a\n"
    "side, 178956970 pixels) are refused from their header, before anything is\n"
    "allocated; the jobs of a run hold no more than --max-memory together (by\n"
    "default half of the memory, or of the cgroup's limit, and at most 1024\n"
    "MiB). pack holds about 21 bytes a pixel (29 when quantising), convert about\n"
    "3. A picture file whose data cannot define most of its pixels is refused as\n"
    "cut short before they are allocated.\n"
    "\n"
    "Exit status: 0 all went well (files skipped because their output exists\n"
    "count as well), 1 a file failed (or, with --strict, was cut), 2 the command\n"
    "line is wrong, 130 interrupted (Ctrl-C; 143 for SIGTERM).\n");

// Printed to standard output when help is asked for, and to standard error when the command is
// absent.
const char* const kMainHelp = N_(
    "usage: tesmora COMMAND [OPTIONS] FILE...\n"
    "\n"
    "  info FILE.grp...       whether GRP images are pictures: sizes, depth, ratio\n"
    "  convert FILE.grp...    GRP images to PNG or BMP\n"
    "  pack IMAGE...          PNG or BMP pictures to GRP images\n"
    "  help [COMMAND]         this text, or every option of COMMAND\n"
    "\n"
    "  -h, --help             this text\n"
    "  -V, --version          the version\n"
    "\n"
    "tesmora COMMAND --help (or tesmora help COMMAND) lists every option.\n");

// Exact, case-sensitive match. The result points into kCommands itself, which is what lets a
// caller compare it with &kCommands[0]; an unknown name gives null.
const CommandText* FindCommand(const std::string& name) {
    for (const CommandText& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// Our usage line and words, then CLI11's list of every option.
class HelpFormatter : public CLI::Formatter {
public:
    // Finds the texts by the name of the CLI11 subcommand, so the subcommands must be registered
    // under the names in kCommands. An application with another name gets an empty synopsis and
    // description.
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode mode) const override {
        const CommandText* c = FindCommand(app->get_name());
        std::string out = Format(_("usage: tesmora %s"), {c ? _(c->synopsis) : ""}) + "\n\n";
        out += c ? _(c->description) : "";
        out += make_positionals(app) + make_groups(app, mode) + "\n" + _(kExitText);
        return out;
    }

    // An option's line, its words in the user's language, padded by the
    // columns a terminal gives them (a kana or kanji takes two).
    std::string make_option(const CLI::Option* opt, bool is_positional) const override {
        const std::string name = "  " + (is_positional ? std::string(_("FILE...")) : make_option_name(opt, false) + make_option_opts(opt));
        const size_t width = get_column_width();
        const size_t used = Columns(name);
        // With a width of 26, a name of 20 columns is followed by 6 blanks; one of 26 or more
        // stands on its own line and the description starts below it.
        std::string out = name + (used < width ? std::string(width - used, ' ') : "\n" + std::string(width, ' '));
        // Line breaks inside a description are followed by the same indent, so the breaks written
        // in the option texts line up in the second column.
        for (const char c : make_option_desc(opt)) out += c == '\n' ? "\n" + std::string(width, ' ') : std::string(1, c);
        return out + "\n";
    }

private:
    // The columns of UTF-8 text: two for each character of three bytes or more
    // (kana, kanji, full-width signs), one for the others.
    static size_t Columns(const std::string& text) {
        size_t columns = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            // Continuation bytes have the form 10xxxxxx and are skipped, so each character is
            // counted once, at its lead byte. E3 81 82 (a kana) adds 2, C3 A9 (an accented letter)
            // adds 1.
            if ((c & 0xC0) == 0x80) continue;
            columns += c >= 0xE0 ? 2 : 1;
        }
        return columns;
    }
};

// CLI11 keeps references to o and inputs, and the callbacks capture this, so a Parser must stay at
// the address where it was built. The values are complete only after app.parse has returned
// without throwing.
struct Parser {
    CLI::App app{"tesmora"};
    Options o;
    std::vector<std::string> inputs;
    CLI::App* commands[3] = {};

    Parser() {
        auto formatter = std::make_shared<HelpFormatter>();
        formatter->column_width(26);
        formatter->label("Positionals", _("Positionals"));
        // Without arguments this removes the main application's help flag; ParseCommandLine
        // answers a leading --help before it parses.
        app.set_help_flag();
        for (int k = 0; k < 3; ++k) {
            CLI::App* sub = app.add_subcommand(kCommands[k].name, _(kCommands[k].description));
            sub->formatter(formatter);
            // Must come before the options are added, because CLI11 copies these defaults into an
            // option when it creates it.
            sub->option_defaults()->group(_("Options"));
            sub->set_help_flag("-h,--help", _("this text"));
            // The subcommands share one vector, as a run uses one command. The empty type name
            // keeps CLI11's own type word out of the help.
            sub->add_option("inputs", inputs, _("files and folders to read; - for standard input"))->type_name("");
            commands[k] = sub;
        }
        // info takes the size limits but not the batch options: RunInfo handles its files in a
        // plain loop, without threads, budget or outputs.
        CLI::App* info = commands[0];
        info->add_flag("--json", o.json, _("one JSON array with an object per file, errors\nincluded"));
        info->add_flag("--strict", o.strict, _("a cut stream is a failure (exit status 1)"));
        AddMaxPixels(info);

        CLI::App* convert = commands[1];
        AddOutput(convert, _("the output file for one input (its extension, .png\nor .bmp, sets the format), a folder (made if\n"
                             "needed; end it with / to say so), or - for standard\noutput. Default: beside each input, with the new\n"
                             "extension; standard output for standard input"));
        convert
            ->add_option_function<std::string>(
                "--format",
                [this](const std::string& v) {
                    std::string lower = v;
                    // Lowers ASCII letters alone, whatever the locale: 'P' is 80 and becomes 112,
                    // 'p'. "PNG" is thus accepted, and o.format holds only "png" or "bmp" from
                    // here.
                    for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
                    // Thrown with finished, translated words, which ParseErrorText passes on
                    // unchanged; the message quotes the text as typed, not the lowered copy.
                    if (lower != "png" && lower != "bmp")
                        throw CLI::ValidationError(Format(_("--format takes png or bmp, not %s"), {DisplayText(v)}));
                    o.format = lower;
                },
                _("the output format (default: from -o's extension,\nelse png)"))
            ->type_name("png|bmp");
        convert->add_flag("--strict", o.strict, _("a cut stream is a failure: no output, exit\nstatus 1"));
        // --fast and --best write the same field, as 1 or 9, which ConvertOne hands to
        // ChoosePngCompression.
        convert->add_flag_callback("--fast", [this] { o.pngLevel = 1; },
                                   _("PNG written for speed: the quickest, a little\nlarger"));
        convert->add_flag_callback("--best", [this] { o.pngLevel = 9; },
                                   _("PNG written for size: the smallest, slower"));
        AddBatch(convert, N_("converted"));

        CLI::App* pack = commands[2];
        AddOutput(pack, _("the output file for one input (NAME.grp), a folder\n(made if needed; end it with / to say so), or -\n"
                          "for standard output. Default: beside each input, as\nNAME.grp; standard output for standard input"));
        // Both spellings set the same flag.
        pack->add_flag("--quantise,--quantize", o.quantise,
                       _("reduce pictures of more than 256 colours to 256\n(libimagequant; not in every build)"));
        pack->add_flag("--dither", o.dither, _("quantise as --quantise does, dithering\n(Floyd-Steinberg)"));
        // Kept as text here; RunPack checks and converts it, so a bad colour is reported there and
        // not by the parser.
        pack->add_option("--background", o.background,
                         _("flatten pixels that are not opaque onto this\ncolour (#RRGGBB) instead of refusing them"))
            ->type_name(_("COLOUR"));
        AddBatch(pack, N_("packed"));
    }

    void AddOutput(CLI::App* sub, const char* text) {
        sub->add_option("-o,--output", o.output, text)->type_name(_("OUT"));
    }

    // Adds --max-unreached as well as --max-pixels. info calls it directly, the other two commands
    // through AddBatch.
    void AddMaxPixels(CLI::App* sub) {
        sub->add_option_function<std::string>(
               "--max-pixels",
               [this](const std::string& v) {
                   // "none" becomes the largest 64-bit value, so later code can compare as usual
                   // without a special case.
                   if (v == "none") {
                       o.maxPixels = UINT64_MAX;
                       return;
                   }
                   // The tests run from left to right and shield std::stoull. The digit test
                   // refuses "-1" and " 5", which stoull would take, and 19 digits, at most
                   // 9999999999999999999, stay below 2^64, so it cannot throw.
                   if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || v.size() > 19 ||
                       std::stoull(v) == 0)
                       throw CLI::ValidationError(_("--max-pixels takes a number of pixels above 0, or none"));
                   o.maxPixels = std::stoull(v);
               },
               _("refuse pictures of more pixels than N (then the\nonly size limit), or none (default: 32768 a side\n"
                 "and 178956970 pixels, as the library)"))
            ->type_name("N");
        sub->add_option_function<std::string>(
               "--max-unreached",
               [this](const std::string& v) {
                   if (v == "none") {
                       o.maxUnreached = UINT64_MAX;
                       return;
                   }
                   // Twelve digits are the bound because the number is shifted by 20 bits
                   // afterwards: 999999999999 MiB is about 1.05e18 bytes and still fits in 64
                   // bits.
                   if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || v.size() > 12 ||
                       std::stoull(v) == 0)
                       throw CLI::ValidationError("--max-unreached", _("a number of MiB above 0, or none"));
                   // MiB to bytes: 64 becomes 67108864.
                   o.maxUnreached = std::stoull(v) << 20;
               },
               _("refuse cut pictures that leave more than MIB of\npixels undefined, or none (default: 64, as the\n"
                 "library)"))
            ->type_name("MIB");
    }

    // What convert and pack have in common. The word arrives untranslated, marked with N_, and is
    // translated where the --jobs text is built.
    void AddBatch(CLI::App* sub, const char* word) {
        AddMaxPixels(sub);
        sub->add_option_function<std::string>(
               "--max-memory",
               [this](const std::string& v) {
                   // 0 is refused because a maxMemory of 0 means "not given" to RunConvert and
                   // RunPack, which would then use the default. Unlike the size limits, this one
                   // has no "none".
                   if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || v.size() > 12 ||
                       std::stoull(v) == 0)
                       throw CLI::ValidationError(_("--max-memory takes a number of MiB above 0"));
                   o.maxMemory = std::stoull(v) << 20;
               },
               _("MiB the jobs of the run hold together at most; a\nfile that needs more is refused (default: half\n"
                 "of the memory, at most 1024)"))
            ->type_name("MIB");
        sub->add_flag("-f,--force", o.force, _("replace outputs that exist (otherwise they are\nkept and the file is "
                                               "skipped); write to a terminal"));
        sub->add_option_function<std::string>(
               "-j,--jobs",
               [this](const std::string& v) {
                   // The length is tested before the conversion, so std::stoul sees at most four
                   // digits and cannot overflow. "2000" passes that test and fails the range; "0"
                   // fails too, as 0 threads stands for the default.
                   if (v.empty() || v.size() > 4 || v.find_first_not_of("0123456789") != std::string::npos ||
                       std::stoul(v) < 1 || std::stoul(v) > 1024)
                       throw CLI::ValidationError(Format(_("--jobs takes a number from 1 to 1024, not %s"), {DisplayText(v)}));
                   o.threads = static_cast<unsigned>(std::stoul(v));
               },
               Format(_("files %s at once, 1 to 1024, each on a\nthread of its own: all the threads the run uses\n"
                        "(default: one per processor this process may\nuse, fewer when memory is short)"),
                      {_(word)}))
            ->type_name("N");
        // --quiet and --verbose set one shared field, so they are alternatives and not independent
        // switches.
        sub->add_flag_callback("-q,--quiet", [this] { o.verbosity = Verbosity::kQuiet; },
                               _("print only failures: no skips, warnings, progress\nor summary"));
        sub->add_flag_callback("-v,--verbose", [this] { o.verbosity = Verbosity::kVerbose; },
                               _("also a line for every file written"));
    }
};

// The option a CLI11 message names: its first word that starts with a dash.
std::string OptionNamed(const std::string& message) {
    for (size_t at = 0; at < message.size(); ++at) {
        // A dash counts only at the start of the text or after a blank, so the one inside
        // "max-pixels" is passed over.
        if (message[at] != '-' || (at > 0 && message[at - 1] != ' ')) continue;
        // The name ends at a blank, colon or equals sign: "--output: 1 required OUT missing" gives
        // "--output". If none follows, the rest of the message is the name.
        const size_t end = message.find_first_of(" :=", at);
        return message.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return "";
}

// Our own sentence, in the user's language, for each kind of error the
// parser reports: its English is never passed on. Values the options check
// themselves come with our words already (CLI::ValidationError).
std::string ParseErrorText(const CLI::ParseError& e) {
    const std::string message = e.what();
    if (dynamic_cast<const CLI::ValidationError*>(&e)) return message;
    if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
        // CLI11 lists the surplus arguments after the first ": " of its message. That list decides
        // the wording: one that starts with a dash is called an unknown option, anything else an
        // unexpected argument.
        const size_t colon = message.find(": ");
        const std::string extras = colon == std::string::npos ? "" : message.substr(colon + 2);
        return Format(!extras.empty() && extras[0] == '-' ? _("unknown option %s") : _("unexpected argument %s"),
                      {DisplayText(extras)});
    }
    const std::string option = DisplayText(OptionNamed(message));
    // CLI11 reports too few and too many values with the same type, so the word "missing" in its
    // English text tells them apart. A CLI11 release with other wording would change which
    // sentence appears.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && !option.empty())
        return Format(message.find("missing") != std::string::npos ? _("%s needs a value") : _("%s is given more than once"),
                      {option});
    if (dynamic_cast<const CLI::ConversionError*>(&e) && !option.empty())
        return Format(_("%s does not take this value"), {option});
    // The catch-all for other error types, and for messages in which no option name was found.
    return _("the command line cannot be read");
}

// With "pack" and "no input files" it prints "tesmora pack: no input files (see tesmora help
// pack)". An empty command, used when none was recognised, points to the general help. The exit
// status is left to the caller.
void UsageError(const std::string& command, const std::string& what) {
    const std::string name = command.empty() ? "tesmora" : "tesmora " + command;
    const std::string see = command.empty() ? "tesmora --help" : "tesmora help " + command;
    PrintErr(name + ": " + DisplayText(what) + Format(_(" (see %s)"), {see}) + "\n");
}

}  // namespace

// kRun means that *command_ret and *options_ret are filled. kExit means that all output is done
// and *exit_ret holds the status; the other two are then left untouched.
ParseOutcome ParseCommandLine(const std::vector<std::string>& args, Command* command_ret, Options* options_ret,
                              int* exit_ret) {
    *exit_ret = kExitOk;
    if (args.empty()) {
        PrintErr(_(kMainHelp));
        *exit_ret = kExitUsage;
        return ParseOutcome::kExit;
    }
    const std::string& first = args[0];
    if (first == "--version" || first == "-V") {
        // The write is checked, so a version that could not be printed ends with a failure status.
        if (!PrintOut(std::string("tesmora ") + TESMORA_VERSION_STRING + "\n")) {
            PrintErr("tesmora: " + Format(_("cannot write standard output: %s"), {OutputError()}) + "\n");
            *exit_ret = kExitFailed;
        }
        return ParseOutcome::kExit;
    }
    Parser parser;
    if (first == "--help" || first == "-h" || first == "help") {
        // "help" takes at most one command name. A leading --help or -h ignores whatever follows
        // it and prints the main text.
        if (first == "help" && args.size() > 1) {
            const CommandText* c = FindCommand(args[1]);
            if (!c || args.size() > 2) {
                UsageError("", _("help takes one command name: info, convert or pack"));
                *exit_ret = kExitUsage;
                return ParseOutcome::kExit;
            }
            PrintOut(parser.app.get_subcommand(c->name)->help());
            return ParseOutcome::kExit;
        }
        PrintOut(_(kMainHelp));
        return ParseOutcome::kExit;
    }
    // Looked up before CLI11 runs, so the command has to be the first argument, and options in
    // front of it are reported as an unknown command.
    const CommandText* c = FindCommand(first);
    if (!c) {
        UsageError("", Format(_("unknown command %s"), {first}));
        *exit_ret = kExitUsage;
        return ParseOutcome::kExit;
    }
    // Everything after "--" is a file name, whatever it looks like.
    const auto dashes = std::find(args.begin() + 1, args.end(), std::string("--"));
    // Still starts with the command name, which CLI11 needs to choose the subcommand. "pack
    // --dither -- -a.png" splits into "pack", "--dither" here and "-a.png" below.
    std::vector<std::string> options(args.begin(), dashes);
    // The "--" itself goes to neither list; the test keeps the iterator from stepping past the end
    // when there is none.
    std::vector<std::string> afterDashes(dashes == args.end() ? args.end() : dashes + 1, args.end());
    // CLI11 takes the arguments last first.
    std::reverse(options.begin(), options.end());
    CLI::App* sub = parser.app.get_subcommand(c->name);
    try {
        // Runs the option callbacks, which may throw. The help request is caught first because
        // CLI11 derives it from ParseError, whose handler would report it as a usage error.
        parser.app.parse(options);
    } catch (const CLI::CallForHelp&) {
        PrintOut(sub->help());
        return ParseOutcome::kExit;
    } catch (const CLI::ParseError& e) {
        UsageError(first, ParseErrorText(e));
        *exit_ret = kExitUsage;
        return ParseOutcome::kExit;
    }
    Options& o = parser.o;
    o.inputs = parser.inputs;
    // Names after "--" follow the others, whatever the order of the options.
    o.inputs.insert(o.inputs.end(), afterDashes.begin(), afterDashes.end());
    // Tested after the two lists are joined, so names given only after "--" are enough.
    if (o.inputs.empty()) {
        UsageError(first, _("no input files"));
        *exit_ret = kExitUsage;
        return ParseOutcome::kExit;
    }
    // Counts the joined list, so a "-" after "--" still stands for standard input and adds to the
    // count.
    if (std::count(o.inputs.begin(), o.inputs.end(), std::string("-")) > 1) {
        UsageError(first, _("standard input (-) can be read only once"));
        *exit_ret = kExitUsage;
        return ParseOutcome::kExit;
    }
    *command_ret = c == &kCommands[0] ? Command::kInfo : c == &kCommands[1] ? Command::kConvert : Command::kPack;
    *options_ret = std::move(o);
    return ParseOutcome::kRun;
}
