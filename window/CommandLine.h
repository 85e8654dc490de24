// The program's command line: `vantrel [FILE...]`, Qt's own options (taken
// by QApplication before this sees them), --help and --version.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

class frmEditor;

// What the command line asks for at start-up.
struct StartUp {
    // The state to open once the window is shown, as a full path; the first
    // FILE when several are given.
    std::optional<std::filesystem::path> file;
};

// The arguments as the system passed them, the program's name first: on
// POSIX systems bytes, which need not be UTF-8 (see PathText.h).
using Arguments = std::vector<std::filesystem::path::string_type>;

// Reads `arguments`, Qt's own options already taken out. --help and
// --version print their text and end the process with status 0; an unknown
// option prints a message and ends it with status 1.
StartUp ReadCommandLine(const Arguments& arguments);

// Shows the editor; the start-up file, if there is one, opens once the
// window is shown. Without one, nothing else happens.
void StartEditor(frmEditor& editor, const StartUp& startUp);

// True when argv asks for --help or --version and holds no other option, so
// that the answer can be printed without a window system.
bool AsksOnlyForText(int argc, const char* const* argv);

// An environment variable's value, or null when it is not set.
using Environment = std::function<const char*(const char* name)>;

// True when Qt would find no window system to show the window on: on X11
// and Wayland systems, no platform chosen (a -platform argument or
// QT_QPA_PLATFORM) and neither DISPLAY nor WAYLAND_DISPLAY set. A chosen
// platform is left to Qt.
bool LacksADisplay(int argc, const char* const* argv, const Environment& environment);

// The one line that says so, and what works instead.
extern const char* const kNoDisplayText;

}  // namespace vantrel
