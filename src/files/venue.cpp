/*
 * Reads a venue description from JSON text and builds a Venue, checking the amplifier entries in
 * list order and loading the set-up file each one names. The first fault stops reading and is
 * returned as a message that starts with the venue path and names the entry. A Venue is returned
 * only when every entry has passed. Set-up paths are resolved against the venue file's folder
 * before loading.
 */
#include "files/venue.h"

#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "files/atomic_write.h"
#include "files/setup_file.h"

namespace zent::files {

namespace {

using Json = nlohmann::json;
// The largest venue file load_venue reads is 1 MiB, passed to read_input_file.
constexpr std::size_t kMaxVenueBytes = 1u << 20;

VenueLoad refuse(const std::string& path, const std::string& why) { return {std::nullopt, path + ": " + why}; }

// Entries are numbered from 1 in messages, with the name added when it is a string, for example
// entry 2 ("Sub").
std::string entry_name(std::size_t i, const Json& e) {
    std::string s = "entry " + std::to_string(i + 1);
    if (e.is_object() && e.contains("name") && e["name"].is_string()) s += " (\"" + e["name"].get<std::string>() + "\")";
    return s;
}

// Only an integer JSON value counts, so 1.0 or "1" is refused; both bounds are inclusive.
std::optional<int> whole(const Json& v, int low, int high) {
    if (!v.is_number_integer()) return std::nullopt;
    const auto n = v.get<long long>();
    if (n < low || n > high) return std::nullopt;
    return static_cast<int>(n);
}

}  // namespace

VenueLoad parse_venue(std::string_view text, const std::string& path) {
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::exception& e) {
        return refuse(path, std::string("not a readable venue file (") + e.what() + ")");
    }
    if (!root.is_object() || !root.contains("amplifiers") || !root["amplifiers"].is_array())
        return refuse(path, "it has no \"amplifiers\" list");
    const Json& list = root["amplifiers"];
    if (list.empty()) return refuse(path, "its \"amplifiers\" list is empty");

    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    Venue venue;
    venue.path = path;
    // Holds the addresses taken by earlier entries; a failed insert means the address is repeated.
    std::set<int> seen;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& e = list[i];
        const std::string who = entry_name(i, e);
        if (!e.is_object()) return refuse(path, who + " is not an object");
        for (const auto& [key, value] : e.items()) {
            (void)value;
            if (key != "address" && key != "name" && key != "setup" && key != "preset" && key != "product")
                return refuse(path, who + ": unknown key \"" + key + "\"");
        }
        VenueAmplifier a;
        // A missing key and a value that is not a whole number in range give the same message.
        const auto address = e.contains("address") ? whole(e["address"], 0, 99) : std::nullopt;
        if (!address) return refuse(path, who + ": the address must be a whole number from 0 to 99");
        a.address = *address;
        if (!seen.insert(a.address).second)
            return refuse(path, who + ": address " + std::to_string(a.address) + " is given twice");
        if (!e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty())
            return refuse(path, who + ": it has no name");
        a.name = e["name"].get<std::string>();
        if (!e.contains("setup") || !e["setup"].is_string() || e["setup"].get<std::string>().empty())
            return refuse(path, who + ": it names no set-up file (\"setup\")");
        a.setup = e["setup"].get<std::string>();
        const std::filesystem::path setup(a.setup);
        // For example, a venue file /v/hall.json with setup "sub.dsp" gives /v/sub.dsp.
        a.setup_path = (setup.is_absolute() ? setup : folder / setup).string();
        if (e.contains("preset")) {
            a.preset = whole(e["preset"], 1, 7);
            if (!a.preset) return refuse(path, who + ": the preset must be 1 to 7");
        }
        if (e.contains("product")) {
            a.product = whole(e["product"], 0, 255);
            if (!a.product) return refuse(path, who + ": the product must be a product code 0 to 255");
        }
        // Loading over the defaults means fields a set-up file does not store keep their default
        // values. On a refusal the entry's message ends the whole venue load.
        a.design = SetupRecord::defaults();
        const LoadResult r = load_setup_file(a.setup_path, a.design);
        if (!r.ok) return refuse(path, who + ": " + r.message);
        venue.amplifiers.push_back(std::move(a));
    }
    return {std::move(venue), {}};
}

VenueLoad load_venue(const std::string& path) {
    const FileBytes in = read_input_file(path, kMaxVenueBytes);
    if (!in.bytes) return refuse(path, in.error);
    return parse_venue(*in.bytes, path);
}

}  // namespace zent::files
