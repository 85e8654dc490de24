// A minimal libretro front end for the emulator tests: loads a core and a
// ROM, optionally loads a state, runs some frames with no input, then
// writes the core's own state and its work RAM to files.
//
// Usage: libretro_host --core CORE.so --rom ROM.sfc [--load STATE]
//                      --frames N [--save STATE_OUT] [--wram WRAM_OUT]
//
// Exit status 0 when every step worked; 1 with a message on standard error
// naming the step that failed; 2 for a usage error. One run, one process:
// the cores keep global state, so each run starts afresh.

#include <dlfcn.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// ---- The part of the libretro ABI these runs use (API version 1) -------

constexpr unsigned kApiVersion = 1;
constexpr unsigned kMemorySystemRam = 2;  // RETRO_MEMORY_SYSTEM_RAM: work RAM

// Environment commands answered with anything but "not supported".
constexpr unsigned kEnvSetPixelFormat = 10;
constexpr unsigned kEnvGetLogInterface = 27;

// The order matters: Log compares these values to decide what to print. The underlying type is
// fixed to int because the value crosses the C boundary as a plain enum.
enum LogLevel : int { kLogDebug = 0, kLogInfo, kLogWarn, kLogError };

using EnvironmentFn = bool (*)(unsigned cmd, void* data);
using VideoRefreshFn = void (*)(const void* data, unsigned width, unsigned height, std::size_t pitch);
using AudioSampleFn = void (*)(std::int16_t left, std::int16_t right);
using AudioSampleBatchFn = std::size_t (*)(const std::int16_t* data, std::size_t frames);
using InputPollFn = void (*)();
using InputStateFn = std::int16_t (*)(unsigned port, unsigned device, unsigned index, unsigned id);
using LogFn = void (*)(LogLevel level, const char* format, ...);

// The core passes a pointer to one of these with the log request, and Environment fills in the
// function. Field order and types must match the C struct, as for the other structs here that
// cross into the core.
struct LogCallback {
    LogFn log;
};

// Passed to the core by loadGame. It only borrows its pointers, so main keeps the path and ROM
// bytes alive around the call.
struct GameInfo {
    const char* path;
    const void* data;
    std::size_t size;
    const char* meta;
};

struct GameGeometry {
    unsigned baseWidth, baseHeight, maxWidth, maxHeight;
    float aspectRatio;
};

struct SystemTiming {
    double fps;
    double sampleRate;
};

struct SystemAvInfo {
    GameGeometry geometry;
    SystemTiming timing;
};

// ---- Front-end callbacks: no picture, no sound, no buttons pressed ------

void Log(LogLevel level, const char* format, ...) {
    // Debug and info lines are dropped: kLogInfo is 1, below kLogWarn at 2, while warnings and
    // errors reach standard error.
    if (level < kLogWarn) return;
    std::va_list args;
    va_start(args, format);
    std::fputs("core: ", stderr);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

// The core calls this with a command number, and what data points to depends on that number, so it
// is cast only inside the matching case. The return value tells the core whether the request was
// honoured.
bool Environment(unsigned cmd, void* data) {
    switch (cmd) {
        case kEnvSetPixelFormat: return true;  // any format: the picture is dropped
        case kEnvGetLogInterface: static_cast<LogCallback*>(data)->log = Log; return true;
        default: return false;  // not supported: the core keeps its defaults
    }
}

void VideoRefresh(const void*, unsigned, unsigned, std::size_t) {}
void AudioSample(std::int16_t, std::int16_t) {}
// Reports every frame as consumed, so the core has no reason to think samples are left over.
std::size_t AudioSampleBatch(const std::int16_t*, std::size_t frames) { return frames; }
void InputPoll() {}
std::int16_t InputState(unsigned, unsigned, unsigned, unsigned) { return 0; }

// ---- The core ------------------------------------------------------------

struct Core {
    void (*setEnvironment)(EnvironmentFn);
    void (*setVideoRefresh)(VideoRefreshFn);
    void (*setAudioSample)(AudioSampleFn);
    void (*setAudioSampleBatch)(AudioSampleBatchFn);
    void (*setInputPoll)(InputPollFn);
    void (*setInputState)(InputStateFn);
    unsigned (*apiVersion)();
    void (*init)();
    void (*deinit)();
    bool (*loadGame)(const GameInfo*);
    void (*unloadGame)();
    void (*getSystemAvInfo)(SystemAvInfo*);
    void (*run)();
    std::size_t (*serializeSize)();
    bool (*serialize)(void*, std::size_t);
    bool (*unserialize)(const void*, std::size_t);
    void* (*getMemoryData)(unsigned);
    std::size_t (*getMemorySize)(unsigned);
};

// unique_ptr skips its deleter for a null handle, so a failed dlopen never reaches dlclose.
struct LibraryCloser {
    void operator()(void* handle) const { dlclose(handle); }
};
using Library = std::unique_ptr<void, LibraryCloser>;

using Bytes = std::vector<std::uint8_t>;

// std::exit does not unwind main's locals, so after a failure neither the core's deinit nor
// dlclose runs; the end of the process releases everything. Callers need no else branch, because
// this never returns.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "libretro_host: %s\n", message.c_str());
    std::exit(1);
}

// Fn is deduced from the Core field passed in, so the field's declaration alone sets the
// signature. dlsym knows only names: a wrong parameter list in Core would compile and link, then
// misbehave when called.
template <class Fn>
void Resolve(void* library, const char* name, Fn& into, const std::string& corePath) {
    void* symbol = dlsym(library, name);
    if (!symbol) Fail(corePath + " has no function " + name + "; is it a libretro core?");
    into = reinterpret_cast<Fn>(symbol);
}

// All or nothing: the first missing name ends the run, so main never holds a Core with a null
// pointer and can call its members unchecked.
Core ResolveCore(void* library, const std::string& path) {
    Core core{};
    Resolve(library, "retro_set_environment", core.setEnvironment, path);
    Resolve(library, "retro_set_video_refresh", core.setVideoRefresh, path);
    Resolve(library, "retro_set_audio_sample", core.setAudioSample, path);
    Resolve(library, "retro_set_audio_sample_batch", core.setAudioSampleBatch, path);
    Resolve(library, "retro_set_input_poll", core.setInputPoll, path);
    Resolve(library, "retro_set_input_state", core.setInputState, path);
    Resolve(library, "retro_api_version", core.apiVersion, path);
    Resolve(library, "retro_init", core.init, path);
    Resolve(library, "retro_deinit", core.deinit, path);
    Resolve(library, "retro_load_game", core.loadGame, path);
    Resolve(library, "retro_unload_game", core.unloadGame, path);
    Resolve(library, "retro_get_system_av_info", core.getSystemAvInfo, path);
    Resolve(library, "retro_run", core.run, path);
    Resolve(library, "retro_serialize_size", core.serializeSize, path);
    Resolve(library, "retro_serialize", core.serialize, path);
    Resolve(library, "retro_unserialize", core.unserialize, path);
    Resolve(library, "retro_get_memory_data", core.getMemoryData, path);
    Resolve(library, "retro_get_memory_size", core.getMemorySize, path);
    return core;
}

// Stream-buffer iterators copy raw bytes, without skipping whitespace as formatted input would. An
// empty file gives an empty vector, which is left to the core to accept or refuse.
Bytes ReadFile(const std::string& path, const char* what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(std::string("cannot read the ") + what + " " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const void* data, std::size_t size, const char* what) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing before the check flushes the buffer, so a late write error shows up too. A failed
    // open also leaves the stream failed, so the one test below covers open, write and close.
    out.close();
    if (!out) Fail(std::string("cannot write the ") + what + " to " + path);
}

struct Options {
    std::string core, rom;
    std::optional<std::string> load, save, wram;
    // Minus one means the option was not given; 0 is a valid count.
    long frames = -1;
};

[[noreturn]] void Usage(const std::string& problem) {
    std::fprintf(stderr,
                 "libretro_host: %s\n"
                 "usage: libretro_host --core CORE.so --rom ROM.sfc [--load STATE] --frames N\n"
                 "                     [--save STATE_OUT] [--wram WRAM_OUT]\n",
                 problem.c_str());
    std::exit(2);
}

// Arguments are read in flag and value pairs, hence the step of two. A flag given twice keeps its
// last value.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; i += 2) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) Usage(flag + " needs a value");
        const std::string value = argv[i + 1];
        if (flag == "--core") options.core = value;
        else if (flag == "--rom") options.rom = value;
        else if (flag == "--load") options.load = value;
        else if (flag == "--save") options.save = value;
        else if (flag == "--wram") options.wram = value;
        else if (flag == "--frames") {
            char* end = nullptr;
            // strtol stops at the first character it cannot use: "10x" leaves end at 'x' and is
            // refused. An empty value leaves end at the terminator, so it needs its own test.
            options.frames = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || options.frames < 0) Usage("--frames takes a whole number, not " + value);
        } else {
            Usage("unknown option " + flag);
        }
    }
    if (options.core.empty() || options.rom.empty() || options.frames < 0) Usage("--core, --rom and --frames are needed");
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);

    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a run. The handle
    // must outlive every call through core, since closing it invalidates those pointers.
    const Library library{dlopen(options.core.c_str(), RTLD_NOW | RTLD_LOCAL)};
    if (!library) Fail("cannot load the core " + options.core + ": " + dlerror());
    const Core core = ResolveCore(library.get(), options.core);
    if (core.apiVersion() != kApiVersion)
        Fail(options.core + " speaks libretro API version " + std::to_string(core.apiVersion()) + ", not 1");

    // libretro wants the environment callback set before init, and the others before the first
    // run, as the core may call them from there on.
    core.setEnvironment(Environment);
    core.setVideoRefresh(VideoRefresh);
    core.setAudioSample(AudioSample);
    core.setAudioSampleBatch(AudioSampleBatch);
    core.setInputPoll(InputPoll);
    core.setInputState(InputState);
    core.init();

    const Bytes rom = ReadFile(options.rom, "ROM");
    const GameInfo game{options.rom.c_str(), rom.data(), rom.size(), nullptr};
    if (!core.loadGame(&game)) Fail("the core refused the ROM " + options.rom);
    // libretro allows this call only once a game has loaded.
    SystemAvInfo av{};
    core.getSystemAvInfo(&av);

    // Loaded after the game, which unserialize needs, and before the frames, so they continue from
    // this state.
    if (options.load) {
        const Bytes state = ReadFile(*options.load, "state");
        if (!core.unserialize(state.data(), state.size())) Fail("the core refused the state " + *options.load);
    }
    for (long frame = 0; frame < options.frames; ++frame) core.run();

    if (options.save) {
        // The size is asked for after the frames have run, right before use. Zero means the core
        // offers no state.
        Bytes state(core.serializeSize());
        if (state.empty() || !core.serialize(state.data(), state.size())) Fail("the core could not write a state");
        WriteFile(*options.save, state.data(), state.size(), "state");
    }
    if (options.wram) {
        // This memory belongs to the core, so it is written out before unloadGame.
        const void* wram = core.getMemoryData(kMemorySystemRam);
        const std::size_t size = core.getMemorySize(kMemorySystemRam);
        if (!wram || size == 0) Fail("the core does not show its work RAM");
        WriteFile(*options.wram, wram, size, "work RAM");
    }

    // Teardown mirrors setup: game, then core, then the library itself when main returns.
    core.unloadGame();
    core.deinit();
    return 0;
}
