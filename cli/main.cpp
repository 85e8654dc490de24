// vantrel-cli: shows, compares and changes save-state files from the
// command line, through the same codec as the window.
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "FileAccess.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The arguments as Windows gives them, UTF-16, turned into UTF-8 as the
// commands take them: a name in any script arrives whole, whatever the
// console's code page. What the program prints is UTF-8 too.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int k = 1; k < argc; ++k) {
        const int wide = static_cast<int>(std::wcslen(argv[k]));
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, argv[k], wide, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(size), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, argv[k], wide, arg.data(), size, nullptr, nullptr);
        args.push_back(std::move(arg));
    }
    ::SetConsoleOutputCP(CP_UTF8);
    return vantrel::cli::Run(args, std::cout, std::cerr);
}
#else
int main(int argc, char** argv) {
    vantrel::sys::ReportFileSizeLimitAsError();  // a write past `ulimit -f` fails and is reported
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return vantrel::cli::Run(args, std::cout, std::cerr);
}
#endif
