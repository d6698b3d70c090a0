// filters import / filters export: equalizer filters to and from the text
// formats of other measurement and processing tools.
#include <cmath>
#include <iostream>
#include <memory>

#include "cli/cli_common.h"
#include "files/atomic_write.h"
#include "files/filter_interchange.h"
#include "files/setup_file.h"

namespace zent::cli {

namespace {

struct FilterImportArgs {
    std::string dsp_path, block, from, format, out_path;
};
struct FilterExportArgs {
    std::string dsp_path, block, format, out_path;
    // 0 also marks the option as left out; the export callback then takes rec.Fs.
    double fs = 0;  // 0: the design's own rate
};

// Joins the names with ", "; for {"rew", "apo"} it returns "rew, apo".
std::string choices(const char* const* names, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += (i ? ", " : "") + std::string(names[i]);
    return s;
}

// An unknown name stops with a UsageError listing every accepted name, which main turns into exit
// status 2.
files::FilterBlock block_arg(const std::string& name) {
    const auto b = files::filter_block_from_name(name);
    if (!b) throw UsageError("--block must be one of " + choices(files::kFilterBlockNames, std::size(files::kFilterBlockNames)));
    return *b;
}

files::FilterFormat format_arg(const std::string& name) {
    const auto f = files::filter_format_from_name(name);
    if (!f) throw UsageError("--format must be one of " + choices(files::kFilterFormatNames, std::size(files::kFilterFormatNames)));
    return *f;
}

}  // namespace

void add_filter_commands(CLI::App& app) {
    auto* filters = app.add_subcommand("filters", "Equalizer filters to and from REW, Equalizer APO, CamillaDSP and biquad lists");
    // Exactly one of import or export must follow filters.
    filters->require_subcommand(1);

    auto* imp = filters->add_subcommand(
        "import", "Map a filter file onto one block of a set-up file; prints what did not map, one line each");
    auto ia = std::make_shared<FilterImportArgs>();
    imp->add_option("FILE", ia->dsp_path, "Set-up file (.dsp) to start from")->required();
    imp->add_option("--block", ia->block, "global, main-left, main-right, line-left or line-right")->required();
    imp->add_option("--from", ia->from, "Filter file to read")->required();
    imp->add_option("--format", ia->format, "rew, apo or camilladsp (default: from the file)");
    imp->add_option("-o,--output", ia->out_path, "Set-up file to write (.dsp)")->required();
    imp->callback([ia] {
        const files::FilterBlock block = block_arg(ia->block);
        std::optional<files::FilterFormat> format;
        // An empty --format leaves the format unset until the file has been read, when it is
        // guessed.
        if (!ia->format.empty()) {
            format = format_arg(ia->format);
            // Biquad lists can be exported but not imported, so naming them here is a usage error.
            if (*format == files::FilterFormat::Biquads) throw UsageError("biquad lists are written, not read");
        }
        // The design is loaded first because its sample rate rec.Fs is passed to import_filters.
        SetupRecord rec = load_design(ia->dsp_path);
        const files::FileBytes text = files::read_input_file(ia->from, files::kMaxFilterFileBytes);
        if (!text.bytes) throw Failure(ia->from + ": cannot be read: " + text.error + ".");
        // The guess sees both the file's contents and its name.
        if (!format) format = files::guess_filter_format(*text.bytes, ia->from);
        const files::FilterImport result = files::import_filters(*text.bytes, *format, block, rec.Fs);
        // Any error refuses the whole import: nothing is applied and no set-up file is written.
        if (!result.error.empty()) throw Failure(ia->from + ": refused: " + result.error + ".");
        // The report of unmapped filters is printed before the record is changed and saved, so it
        // appears even when the save fails.
        std::cout << files::report_text(result) << files::linked_note(rec, block);
        files::apply_filter_import(rec, result);
        if (const std::string error = files::save_setup_file(ia->out_path, rec); !error.empty()) throw Failure(error);
    });

    auto* exp = filters->add_subcommand("export", "Write one block, or the whole design, in another tool's format");
    auto ea = std::make_shared<FilterExportArgs>();
    exp->add_option("FILE", ea->dsp_path, "Set-up file (.dsp)")->required();
    exp->add_option("--block", ea->block, "global, main-left, main-right, line-left or line-right (default: the whole design)");
    exp->add_option("--format", ea->format, "rew, apo, camilladsp or biquads")->required();
    exp->add_option("--fs", ea->fs, "Sample rate in Hz of biquads and CamillaDSP (default: the design's, 103760)");
    exp->add_option("-o,--output", ea->out_path, "File to write")->required();
    exp->callback([ea] {
        const files::FilterFormat format = format_arg(ea->format);
        std::optional<files::FilterBlock> block;
        if (!ea->block.empty()) block = block_arg(ea->block);
        // 0 keeps the design's rate; any other value must be finite and positive, and the negation
        // also refuses NaN.
        if (ea->fs != 0 && !(std::isfinite(ea->fs) && ea->fs > 0)) throw UsageError("--fs must be a positive sample rate");
        // REW and Equalizer APO files hold a single block, so only the other formats can export
        // the whole design.
        if (!block && (format == files::FilterFormat::Rew || format == files::FilterFormat::Apo))
            throw UsageError("--format " + ea->format + " holds one equalizer block: name it with --block");
        const SetupRecord rec = load_design(ea->dsp_path);
        // With --fs left out ea->fs is 0, so the rate comes from the loaded design.
        const double fs = ea->fs > 0 ? ea->fs : rec.Fs;
        const std::string text = block ? files::export_block(rec, *block, format, fs) : files::export_design(rec, format, fs);
        if (const std::string error = files::write_file_atomically(ea->out_path, text); !error.empty())
            throw Failure(ea->out_path + ": " + error);
    });
}

}  // namespace zent::cli
