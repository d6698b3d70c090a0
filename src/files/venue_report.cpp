/*
 * Writes the outcome of a batch run over a venue as two files beside the venue file, a JSON report
 * and a tab-separated text table, and reads the JSON report back. Both paths come from
 * venue_report_path, so the writer and the reader agree on the names.
 */
#include "files/venue_report.h"

#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "files/atomic_write.h"

namespace zent::files {

namespace {

using Json = nlohmann::json;

std::string text_report(const std::vector<VenueRow>& rows) {
    // The table has one header line, then one row per entry. An empty product shows as "-", and
    // the time has two decimals, so 3.456 prints as 3.46.
    std::string out = "address\tname\tfile\tproduct\tframes\toutcome\ttime (s)\n";
    for (const auto& r : rows) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2f", r.seconds);
        out += std::to_string(r.address) + '\t' + r.name + '\t' + r.file + '\t' + (r.product.empty() ? "-" : r.product) +
               '\t' + std::to_string(r.frames) + '\t' + r.outcome + '\t' + seconds + '\n';
    }
    return out;
}

}  // namespace

std::string venue_report_path(const std::string& venue_path, const std::string& extension) {
    std::filesystem::path p(venue_path);
    // stem drops only the last extension, so hall.json in /v gives /v/hall.report.json and
    // /v/hall.report.txt.
    return (p.parent_path() / (p.stem().string() + ".report." + extension)).string();
}

std::string write_venue_report(const std::string& venue_path, const std::vector<VenueRow>& rows) {
    Json list = Json::array();
    for (const auto& r : rows)
        list.push_back({{"address", r.address},
                        {"name", r.name},
                        {"file", r.file},
                        {"product", r.product},
                        {"frames", r.frames},
                        {"outcome", r.outcome},
                        {"seconds", r.seconds}});
    const Json doc{{"amplifiers", list}};
    // The JSON report is written first. If that write fails, the text report is not written and
    // the first error is returned.
    if (auto e = write_file_atomically(venue_report_path(venue_path, "json"), doc.dump(2) + "\n"); !e.empty()) return e;
    return write_file_atomically(venue_report_path(venue_path, "txt"), text_report(rows));
}

std::optional<std::vector<VenueRow>> read_venue_report(const std::string& venue_path, std::string& error) {
    const std::string path = venue_report_path(venue_path, "json");
    const auto bytes = read_whole_file(path);
    if (!bytes) {
        error = path + ": no earlier report";
        return std::nullopt;
    }
    try {
        std::vector<VenueRow> rows;
        const Json doc = Json::parse(*bytes);
        // address and outcome are required, and a missing one throws into the catch below. The
        // other fields take defaults when missing.
        for (const auto& a : doc.at("amplifiers")) {
            VenueRow r;
            r.address = a.at("address").get<int>();
            r.name = a.value("name", "");
            r.file = a.value("file", "");
            r.product = a.value("product", "");
            r.frames = a.value("frames", 0);
            r.outcome = a.at("outcome").get<std::string>();
            r.seconds = a.value("seconds", 0.0);
            rows.push_back(std::move(r));
        }
        return rows;
    } catch (const Json::exception& e) {
        error = path + ": " + e.what();
        return std::nullopt;
    }
}

}  // namespace zent::files
