// zentdsp-ampsim: a stand-in amplifier on a pseudo-terminal. It answers the
// tool's frames as the amplifier does, at the pace of a real serial line, and
// can be told to fail in each of the ways a real link fails.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <set>
#include <sstream>
#include <sys/prctl.h>

#include <CLI/CLI.hpp>

#include "ampsim/amplifier.h"
#include "ampsim/pty_device.h"
#include "ampsim/simulator.h"

namespace {

// Set only by on_stop_signal; Simulator::run and wait_for_stop read it through a volatile
// reference, so each loop test rereads it rather than a cached copy.
volatile int g_stop = 0;

void on_stop_signal(int) { g_stop = 1; }

// Kept as long because the values come from std::stol; both are range-checked before main narrows
// them into AmpState.
struct AmpSpec {
    long product;
    long address;
};

// "3:1,3:2,5:7": product code and address of each amplifier on the line.
std::vector<AmpSpec> parse_amplifiers(const std::string& text) {
    std::vector<AmpSpec> out;
    std::set<long> addresses;
    std::stringstream in(text);
    std::string item;
    // Each comma-separated item must be exactly CODE:ADDRESS: the `used` counts make sure each
    // number takes up its whole side of the colon. For "3:1" colon is 1, the first stol uses 1
    // character and the second uses 1 == 3 - 1 - 1; for "3x:1" the first stol uses 1 character,
    // not 2, and the item is rejected.
    while (std::getline(in, item, ',')) {
        const auto colon = item.find(':');
        long product = -1, address = -1;
        try {
            std::size_t used = 0;
            // Every parse failure, including stol's invalid_argument and out_of_range, is caught
            // below and reported as one ValidationError naming the item.
            if (colon == std::string::npos) throw std::invalid_argument(item);
            product = std::stol(item.substr(0, colon), &used);
            if (used != colon) throw std::invalid_argument(item);
            address = std::stol(item.substr(colon + 1), &used);
            if (used != item.size() - colon - 1) throw std::invalid_argument(item);
        } catch (const std::exception&) {
            throw CLI::ValidationError("--amplifiers", "\"" + item + "\" is not CODE:ADDRESS");
        }
        // The same product codes that --product accepts through CLI::IsMember.
        if (product != 2 && product != 3 && product != 5)
            throw CLI::ValidationError("--amplifiers", "product code " + std::to_string(product) + " is not 2, 3 or 5");
        if (address < 0 || address > 65535)
            throw CLI::ValidationError("--amplifiers", "address " + std::to_string(address) + " is not 0-65535");
        // set::insert reports false for an address already seen; the simulator hands a frame to
        // the first amplifier that matches, so a duplicate could never answer.
        if (!addresses.insert(address).second)
            throw CLI::ValidationError("--amplifiers", "address " + std::to_string(address) + " is given twice");
        out.push_back({product, address});
    }
    if (out.empty()) throw CLI::ValidationError("--amplifiers", "no amplifier given");
    return out;
}

// Blocks the three stop signals before installing their handler, so the handler runs only inside
// the ppoll or sigsuspend of the simulator, whose masks let them through.
void install_signals() {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGHUP);
    // Held back everywhere but in the loop's wait, so no signal is missed
    // between checking the stop flag and waiting.
    pthread_sigmask(SIG_BLOCK, &block, nullptr);
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // With SIGPIPE ignored, a write that would raise it fails with EPIPE and the simulator reports
    // the failure rather than being killed.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zent::ampsim;

    CLI::App app{"Amplifier simulator: answers the amplifier protocol on a pseudo-terminal until it is "
                 "stopped (SIGTERM or SIGINT), then removes its link.\n"
                 "Prints \"ready DEVICE\" on stdout once the link is in place.",
                 "zentdsp-ampsim"};
    app.set_version_flag("--version", std::string("zentdsp-ampsim ") + ZENT_VERSION, "Print the version and exit");
    SimOptions sim;
    long product = 2;
    long address = 0;
    // -1 stands for "not given": the NonNegativeNumber and PositiveNumber checks keep a given
    // value from ever being negative, and the lines after parsing turn each -1 into an empty
    // optional.
    long no_ack_after = -1;
    long bad_ack_at = -1;
    long hangup_after = -1;
    bool silent = false;
    std::string amplifiers;
    // -1 applies the fault options to every amplifier; otherwise only the one at this address gets
    // them.
    long faults_at = -1;
    app.add_option("--link", sim.link, "Make PATH a symbolic link to the pseudo-terminal's device")
        ->required()
        ->type_name("PATH");
    auto* product_opt = app.add_option("--product", product, "Product code reported in the status reply (2, 3 or 5)")
                            ->check(CLI::IsMember({2, 3, 5}))
                            ->capture_default_str();
    auto* address_opt = app.add_option("--address", address, "Network address the amplifier answers to (0-65535)")
                            ->check(CLI::Range(0, 65535))
                            ->capture_default_str();
    // --product and --address describe the single amplifier used without this list, so the parser
    // rejects either one combined with it.
    app.add_option("--amplifiers", amplifiers,
                   "Several amplifiers on one line, each answering only its own address: CODE:ADDRESS,... "
                   "(e.g. 3:1,3:2,5:7)")
        ->type_name("LIST")
        ->excludes(product_opt)
        ->excludes(address_opt);
    app.add_option("--baud", sim.baud, "Line speed to pace reading and writing at (10 bits a byte)")
        ->check(CLI::Range(50L, 4000000L))
        ->capture_default_str();
    app.add_option("--record", sim.record, "Append every frame received, as hex text, one per line")
        ->type_name("FILE");
    app.add_option("--state", sim.state,
                   "Keep the amplifier's state in FILE, rewritten after every frame before the reply leaves")
        ->type_name("FILE");
    auto* faults = "Faults";
    app.add_option("--no-ack-after", no_ack_after, "Acknowledge only the first N writes, then stay silent to writes")
        ->check(CLI::NonNegativeNumber)
        ->type_name("N")
        ->group(faults);
    app.add_option("--bad-ack-at", bad_ack_at, "The N-th write (from 1) gets an acknowledge whose second byte is not AAh")
        ->check(CLI::PositiveNumber)
        ->type_name("N")
        ->group(faults);
    app.add_flag("--silent", silent, "Never answer")->group(faults);
    app.add_option("--faults-at", faults_at,
                   "Apply --no-ack-after, --bad-ack-at and --silent only to the amplifier at ADDRESS")
        ->check(CLI::Range(0, 65535))
        ->type_name("ADDRESS")
        ->group(faults);
    app.add_flag("--split", sim.split, "Send every reply in two pieces with a pause between")->group(faults);
    app.add_option("--hangup-after", hangup_after, "After N frames, remove the link and close the device as soon as anything more comes in")
        ->check(CLI::NonNegativeNumber)
        ->type_name("N")
        ->group(faults);

    std::vector<AmpSpec> specs;
    try {
        app.parse(argc, argv);
        // Without --amplifiers there is one amplifier, built from --product and --address (by
        // default product 2 at address 0).
        specs = amplifiers.empty() ? std::vector<AmpSpec>{{product, address}} : parse_amplifiers(amplifiers);
        if (faults_at >= 0 && std::none_of(specs.begin(), specs.end(),
                                           [faults_at](const AmpSpec& a) { return a.address == faults_at; }))
            throw CLI::ValidationError("--faults-at", "no amplifier has address " + std::to_string(faults_at));
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "zentdsp-ampsim: " << e.what() << "\n";
        return 2;
    }

    Faults f;
    if (no_ack_after >= 0) f.no_ack_after = no_ack_after;
    if (bad_ack_at >= 0) f.bad_ack_at = bad_ack_at;
    f.silent = silent;
    if (hangup_after >= 0) sim.hangup_after = hangup_after;

    // Must come before run: the simulator's loop expects these signals blocked everywhere except
    // inside its own wait.
    install_signals();
    // Wake-ups on the wire's deadlines, not up to the default 50 us after them.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    try {
        // Declared before the Simulator, which keeps only a reference to it, so the device
        // outlives the simulator and is destroyed after it.
        PtyDevice pty;
        std::vector<Amplifier> amps;
        for (const AmpSpec& spec : specs) {
            AmpState initial;
            initial.product = static_cast<std::uint8_t>(spec.product);
            initial.address = static_cast<int>(spec.address);
            // Amplifiers not chosen by --faults-at get a default Faults, which has no fault set.
            amps.emplace_back(initial, faults_at < 0 || faults_at == spec.address ? f : Faults{});
        }
        Simulator simulator(sim, std::move(amps), pty);
        // The state file is complete before "ready" is printed, so anything reading it after that
        // line finds the initial state.
        simulator.write_state();
        // The link exists before "ready" is printed, so whoever reads stdout can open it at once.
        make_link(sim.link, pty.device());
        std::printf("ready %s\n", pty.device().c_str());
        std::fflush(stdout);
        try {
            simulator.run(g_stop);
        } catch (...) {
            // The link is removed on failure too, then the exception is rethrown to be reported
            // with exit code 1. After a --hangup-after hang-up the link is already gone, readlink
            // fails and remove_link does nothing.
            remove_link(sim.link, pty.device());
            throw;
        }
        remove_link(sim.link, pty.device());
    } catch (const std::exception& e) {
        std::cerr << "zentdsp-ampsim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
