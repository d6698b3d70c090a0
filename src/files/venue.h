// A venue file: the amplifiers of one installation by network address, each
// with a name and the set-up file it should get, for scanning and batch
// programming.
//
//   {
//     "amplifiers": [
//       {"address": 1, "name": "Stage left top", "setup": "left-top.dsp"},
//       {"address": 7, "name": "Sub", "setup": "sub.dsp", "preset": 3, "product": 5}
//     ]
//   }
//
// "setup" is relative to the venue file's folder (an absolute path is taken
// as it stands). "preset" (1..7) writes into that preset instead of working
// memory; "product" names the product code the design was made for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/setup_record.h"

namespace zent::files {

struct VenueAmplifier {
    int address = 0;
    std::string name;
    std::string setup;       // as written in the file
    std::string setup_path;  // resolved against the venue file's folder
    std::optional<int> preset;
    std::optional<int> product;
    SetupRecord design;  // the set-up file, read and checked
};

struct Venue {
    std::string path;
    std::vector<VenueAmplifier> amplifiers;
};

struct VenueLoad {
    std::optional<Venue> venue;
    std::string error;  // names the file and the entry when venue is empty
};

// Reads and checks the whole venue before anything is sent: every entry has
// an address 0..99 that no other entry has, a name, and a set-up file that
// exists and loads.
[[nodiscard]] VenueLoad load_venue(const std::string& path);
[[nodiscard]] VenueLoad parse_venue(std::string_view text, const std::string& path);

}  // namespace zent::files
