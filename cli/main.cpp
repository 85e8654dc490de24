// vantrel-cli: shows, compares and changes save-state files from the
// command line, through the same codec as the window.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A write past a file-size limit then fails with EFBIG and is reported
    // (and rolled back), instead of ending the program part-way.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return vantrel::cli::Run(args, std::cout, std::cerr);
}
