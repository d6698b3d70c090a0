// zentdsp-cli: the design, file and amplifier functions of the tool for
// scripts. Exit status 0 on success, 2 for a usage error, 1 for any other
// failure, with one line on stderr saying what failed.
#include <iostream>
#include <string>

#include "cli/cli_common.h"

int main(int argc, char** argv) {
    CLI::App app{"Zent DSP command line: designs, set-up files and the amplifier link", "zentdsp-cli"};
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Show the help of every command");
    app.set_version_flag("--version", std::string("zentdsp-cli ") + ZENT_VERSION, "Print the version and exit");

    zent::cli::add_design_commands(app);
    zent::cli::add_file_commands(app);
    zent::cli::add_filter_commands(app);
    zent::cli::add_amp_commands(app);
    zent::cli::add_plot_command(app);
    zent::cli::add_autoeq_command(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        std::cout << app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        // Without a recognised command the parser only says that one is
        // required; name the word that was taken for one.
        if (app.get_subcommands().empty() && argc > 1 && argv[1][0] != '-') {
            std::string names;
            for (const CLI::App* sub : app.get_subcommands({})) names += (names.empty() ? "" : ", ") + sub->get_name();
            std::cerr << "zentdsp-cli: unknown command \"" << argv[1] << "\"; one of: " << names << "\n";
            return 2;
        }
        std::cerr << "zentdsp-cli: " << e.what() << "\n";
        return 2;
    } catch (const zent::cli::UsageError& e) {
        std::cerr << "zentdsp-cli: " << e.what() << "\n";
        return 2;
    } catch (const zent::cli::Failure& e) {
        std::cerr << "zentdsp-cli: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "zentdsp-cli: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
