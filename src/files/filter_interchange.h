// Equalizer filters in and out of the text formats other measurement and
// processing tools use: REW filter-settings files, Equalizer APO configuration
// lines and the Biquad filters of a CamillaDSP YAML configuration; out also as
// raw second-order coefficient lists.
//
// Those tools describe peaking filters in the textbook (cookbook) form, where
// the gain is split as sqrt(A) between numerator and denominator. Our peaking
// section carries the full gain in the numerator, so the same Q gives a
// narrower cut. Both are the same analog prototype once Q is scaled by
// sqrt(A): Q_ours = Q_textbook * 10^(gain/40). Shelves, lowpass and highpass
// are the textbook forms already and keep their numbers.
//
// An import never changes a record by itself: it returns the sections it
// would use and a report of everything that did not map exactly; the caller
// shows the report and applies the sections only when the user accepts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/setup_record.h"

namespace zent::files {

enum class FilterFormat : std::uint8_t { Rew, Apo, Camilla, Biquads };
inline constexpr const char* kFilterFormatNames[] = {"rew", "apo", "camilladsp", "biquads"};
[[nodiscard]] std::optional<FilterFormat> filter_format_from_name(std::string_view name);
// The format of an import without a named format: a REW header, a YAML
// "filters:" key or a .yml/.yaml name, otherwise APO lines.
[[nodiscard]] FilterFormat guess_filter_format(std::string_view text, std::string_view path);

enum class FilterBlock : std::uint8_t { Global, MainLeft, MainRight, LineLeft, LineRight };
inline constexpr const char* kFilterBlockNames[] = {"global", "main-left", "main-right", "line-left", "line-right"};
// How the windows name a block ("Global equalizer", "Main driver left", ...).
inline constexpr const char* kFilterBlockTitles[] = {"Global equalizer", "Main driver left", "Main driver right",
                                                     "Line driver left", "Line driver right"};
[[nodiscard]] std::optional<FilterBlock> filter_block_from_name(std::string_view name);
[[nodiscard]] int filter_block_sections(FilterBlock block);

// Files larger than this are refused before they are parsed.
inline constexpr std::size_t kMaxFilterFileBytes = 1u << 20;

// One filter as the source file describes it, in the textbook forms.
enum class SourceKind : std::uint8_t { Peaking, LowShelf, HighShelf, Lowpass, Highpass, Other };
struct SourceFilter {
    int line = 0;           // 1-based line of the file
    SourceKind kind = SourceKind::Other;
    std::string type_text;  // the type as written ("PK", "LSC", "Peaking", ...)
    bool enabled = true;
    double freq_Hz = 1000, gain_dB = 0, Q = 0.7071067811865476;
    std::optional<double> slope_dB;  // a shelf given by its slope in dB per octave
};

// A line of the file (or a filter) that was not taken as it stands.
struct ReportLine {
    int line = 0;  // 0 when it concerns no single line
    std::string text;
};

struct ParsedFilters {
    std::vector<SourceFilter> filters;
    std::vector<ReportLine> notes;  // lines that were not read, with the reason
    std::string error;              // non-empty: the whole file is refused
};
[[nodiscard]] ParsedFilters parse_filters(std::string_view text, FilterFormat format);

// Parameters of one equalizer section (type code as in dsp::EqType).
struct SectionParams {
    double type = 0, freq_Hz = 1000, gain_dB = 0, Q = 1;
    bool operator==(const SectionParams&) const = default;
};

struct FilterImport {
    FilterBlock block = FilterBlock::Global;
    std::vector<SectionParams> sections;  // one per section of the block
    std::vector<ReportLine> report;       // sorted by line
    std::string error;                    // non-empty: nothing to import
};

// Maps the switched-on filters in file order onto the block's sections; the
// sections left over become Bypass. Each filter that cannot be taken as it
// stands (a type we have not, a value outside the editors' ranges, a shelf
// given by slope, no section left, a response that differs by more than
// 0.1 dB between 20 Hz and 20 kHz at rate fs) gets a report line with the
// nearest mapping used, or says it is left out.
[[nodiscard]] FilterImport map_filters(const ParsedFilters& parsed, FilterBlock block, double fs);
// parse_filters then map_filters; a file without a switched-on filter is refused.
[[nodiscard]] FilterImport import_filters(std::string_view text, FilterFormat format, FilterBlock block, double fs);
// The report as text, one line per entry ("line 4: ..."), empty when all mapped.
[[nodiscard]] std::string report_text(const FilterImport& imp);

// Writes the imported sections into the block's parameters and designs its
// coefficient table at rec.Fs.
void apply_filter_import(SetupRecord& rec, const FilterImport& imp);

// A line for the report when the block is the right side of a linked pair
// (the right outputs then play the left equalizer); empty otherwise.
[[nodiscard]] std::string linked_note(const SetupRecord& rec, FilterBlock block);

// The block's sections as they stand in the record.
[[nodiscard]] std::vector<SectionParams> block_sections(const SetupRecord& rec, FilterBlock block);

// Peaking Q between our section and the textbook form at the same gain.
[[nodiscard]] double textbook_peak_Q_to_section(double Q, double gain_dB);
[[nodiscard]] double section_peak_Q_to_textbook(double Q, double gain_dB);

// One block in a format (biquads at rate fs; the other formats do not depend on it).
[[nodiscard]] std::string export_block(const SetupRecord& rec, FilterBlock block, FilterFormat format, double fs);
// The whole design: CamillaDSP as a complete two-way pipeline at rate fs, or
// the biquads of each output in chain order. REW and APO hold one channel of
// equalizers only and are refused with an empty result.
[[nodiscard]] std::string export_design(const SetupRecord& rec, FilterFormat format, double fs);

}  // namespace zent::files
