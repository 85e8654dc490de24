// Writes a 256 KiB LoROM cartridge that carries a 128 KiB work-RAM image:
// at reset it copies the image into work RAM with DMA and then loops for
// ever without touching work RAM again, so an emulator's state saved from
// it holds exactly the image.
//
// Usage: make_rom WRAM_IMAGE SRAM_KIB OUT.sfc   (SRAM_KIB 0 or 8)
//
// LoROM puts 32 KiB of the file in each bank at $8000..$FFFF: file bank 0
// (code, header, vectors) is $00:8000, and the image fills file banks 1..4,
// which the CPU reads at $01:8000 .. $04:FFFF.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kRomSize = 256 * 1024;
constexpr std::size_t kBankSize = 0x8000;
constexpr std::size_t kImageSize = 128 * 1024;
constexpr std::uint8_t kFirstImageBank = 1;
constexpr std::size_t kHeader = 0x7FC0;  // $00:FFC0

// 65816 code, assembled by hand, at $00:8000. Returns the address of an RTI
// for the interrupt vectors.
std::uint16_t EmitCode(Bytes& rom) {
    std::size_t at = 0;
    auto emit = [&](std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) rom[at++] = b;
    };
    emit({0x78});              // sei            no IRQs
    emit({0x18});              // clc
    emit({0xFB});              // xce            native mode
    emit({0xC2, 0x10});        // rep #$10       16-bit X and Y
    emit({0xE2, 0x20});        // sep #$20       8-bit A
    emit({0x9C, 0x00, 0x42});  // stz $4200      NMITIMEN: no NMI, no timer IRQ, no joypad auto-read
    emit({0x9C, 0x81, 0x21});  // stz $2181      WMADDL \.
    emit({0x9C, 0x82, 0x21});  // stz $2182      WMADDM  > work-RAM address $7E0000
    emit({0x9C, 0x83, 0x21});  // stz $2183      WMADDH /
    emit({0x9C, 0x00, 0x43});  // stz $4300      DMAP0: CPU to B bus, one register, source rising
    emit({0xA9, 0x80});        // lda #$80
    emit({0x8D, 0x01, 0x43});  // sta $4301      BBAD0: $2180, WMDATA
    for (std::size_t k = 0; k < kImageSize / kBankSize; ++k) {
        const auto bank = static_cast<std::uint8_t>(kFirstImageBank + k);
        emit({0xA2, 0x00, 0x80});  // ldx #$8000
        emit({0x8E, 0x02, 0x43});  // stx $4302      A1T0: source $8000 in the bank
        emit({0x8E, 0x05, 0x43});  // stx $4305      DAS0: 0x8000 bytes
        emit({0xA9, bank});        // lda #bank
        emit({0x8D, 0x04, 0x43});  // sta $4304      A1B0: source bank
        emit({0xA9, 0x01});        // lda #$01
        emit({0x8D, 0x0B, 0x42});  // sta $420B      MDMAEN: channel 0; the CPU waits for the end
    }                              // WMADD keeps counting, so the next bank follows on
    emit({0x80, 0xFE});            // bra *          wait for ever
    const auto rti = static_cast<std::uint16_t>(0x8000 + at);
    emit({0x40});                  // rti            for every interrupt vector
    return rti;
}

void Put16(Bytes& rom, std::size_t at, std::uint16_t value) {
    rom[at] = static_cast<std::uint8_t>(value & 0xFF);
    rom[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void WriteHeader(Bytes& rom, std::uint16_t rti, bool sram) {
    const std::string title = "VANTREL WRAM LOADER";  // 21 bytes, space-padded
    for (std::size_t i = 0; i < 21; ++i) rom[kHeader + i] = i < title.size() ? title[i] : ' ';
    rom[kHeader + 0x15] = 0x20;                // map mode: LoROM, slow ROM
    rom[kHeader + 0x16] = sram ? 0x02 : 0x00;  // ROM + RAM + battery, or ROM only
    rom[kHeader + 0x17] = 0x08;                // ROM size: 1 KiB << 8 = 256 KiB
    rom[kHeader + 0x18] = sram ? 0x03 : 0x00;  // SRAM size: 1 KiB << 3 = 8 KiB, or none
    rom[kHeader + 0x19] = 0x01;                // region: North America (NTSC)
    rom[kHeader + 0x1A] = 0x00;                // licensee
    rom[kHeader + 0x1B] = 0x00;                // version
    // Native-mode vectors at $FFE4.., emulation-mode ones at $FFF4..
    for (std::size_t v : {0x24, 0x26, 0x28, 0x2A, 0x2E, 0x34, 0x38, 0x3A, 0x3E}) Put16(rom, kHeader + v, rti);
    Put16(rom, kHeader + 0x3C, 0x8000);        // reset (emulation mode, as the CPU starts)

    // Checksum: the sum of every byte, counted with complement 0xFFFF and
    // checksum 0x0000, which add up to the same as any matching pair.
    Put16(rom, kHeader + 0x1C, 0xFFFF);
    Put16(rom, kHeader + 0x1E, 0x0000);
    std::uint16_t sum = 0;
    for (std::uint8_t b : rom) sum = static_cast<std::uint16_t>(sum + b);
    Put16(rom, kHeader + 0x1C, static_cast<std::uint16_t>(sum ^ 0xFFFF));
    Put16(rom, kHeader + 0x1E, sum);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "make_rom: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Fail("usage: make_rom WRAM_IMAGE SRAM_KIB OUT.sfc (SRAM_KIB 0 or 8)");
    const std::string imagePath = argv[1], sramKib = argv[2], outPath = argv[3];
    if (sramKib != "0" && sramKib != "8") return Fail("SRAM size must be 0 or 8 (KiB), not \"" + sramKib + "\"");

    std::ifstream in(imagePath, std::ios::binary);
    if (!in) return Fail("cannot read the work-RAM image " + imagePath);
    const Bytes image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (image.size() != kImageSize)
        return Fail(imagePath + " holds " + std::to_string(image.size()) + " bytes; a work-RAM image holds 131072");

    Bytes rom(kRomSize, 0);
    const std::uint16_t rti = EmitCode(rom);
    std::copy(image.begin(), image.end(), rom.begin() + kFirstImageBank * kBankSize);
    WriteHeader(rom, rti, sramKib == "8");

    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
    out.close();
    if (!out) return Fail("cannot write " + outPath);
    return 0;
}
