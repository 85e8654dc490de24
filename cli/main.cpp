// vantrel-cli: shows, compares and changes save-state files from the
// command line, through the same codec as the window.
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "FileAccess.h"

int main(int argc, char** argv) {
    vantrel::sys::ReportFileSizeLimitAsError();  // a write past `ulimit -f` fails and is reported
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return vantrel::cli::Run(args, std::cout, std::cerr);
}
