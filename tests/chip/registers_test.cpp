// Register writes: their effects on the chip record, the keys, rhythm mode and
// the refresh bits they leave on the slots.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "chip_test_support.h"

using namespace chiptest;

namespace {

using SlotBits = std::array<uint32_t, 18>;

// Bits on both slots of the given channels, or on one side of them.
enum Side { kModulator = 1, kCarrier = 2, kBoth = 3 };

// Channel n owns slots 2n (modulator) and 2n + 1 (carrier); Side picks which of the two get the
// bits, ORed into any bits already set.
SlotBits on_channels(std::initializer_list<int> channels, Side side, uint32_t bits) {
    SlotBits marks{};
    for (int n : channels) {
        if (side & kModulator) marks[2 * n] |= bits;
        if (side & kCarrier) marks[2 * n + 1] |= bits;
    }
    return marks;
}

// Sets each listed slot's bits exactly; a slot listed twice keeps the later value.
SlotBits on_slots(std::initializer_list<std::pair<int, uint32_t>> slots) {
    SlotBits marks{};
    for (auto [slot, bits] : slots) marks[slot] = bits;
    return marks;
}

// Slot-by-slot OR, for writes that mark modulators and carriers with different bits.
SlotBits merged(SlotBits a, const SlotBits& b) {
    for (int i = 0; i < 18; ++i) a[i] |= b[i];
    return a;
}

SlotBits dirty_of(const Ym2413Chip* chip) {
    SlotBits bits{};
    for (int i = 0; i < 18; ++i) bits[i] = chip->slots[i].dirty;
    return bits;
}

// Starting states that a case applies before its dirty bits are cleared, so only the write under
// test is measured.
enum Setup { kFresh, kChannel2OnVoice3, kRhythm, kRhythmWithBD, kChannel0Keyed, kVariant1 };

void apply(Ym2413Chip* chip, Setup setup) {
    switch (setup) {
    case kFresh:
        break;
    case kChannel2OnVoice3:
        // Voice 3 at volume 0 for channel 2, so user-voice register writes must pass over its
        // slots.
        chip_write_register(chip, 0x32, 0x30);
        break;
    case kRhythm:
        // Bit 5 of 0x0E turns rhythm mode on; the 0x30 below also sets the BD key bit, bit 4.
        chip_write_register(chip, 0x0E, 0x20);
        break;
    case kRhythmWithBD:
        chip_write_register(chip, 0x0E, 0x30);
        break;
    case kChannel0Keyed:
        // Key bit of channel 0, with block 0 and F-number 0, so channel 0 holds a note.
        chip_write_register(chip, 0x20, 0x10);
        break;
    case kVariant1:
        // Variant 1, under which 0x0E only stores its value, as the variant case below expects.
        chip_set_variant(chip, 1);
        break;
    }
}

// One register write: its setup, address and data, the exact refresh bits each of the 18 slots
// must carry afterwards, and a label for failures.
struct WriteCase {
    const char* what;
    Setup setup;
    uint32_t address;
    uint8_t data;
    SlotBits expected;
};

// The channels still on voice 0 once channel 2 has voice 3.
const std::initializer_list<int> kAllButChannel2 = {0, 1, 3, 4, 5, 6, 7, 8};
// In rhythm mode channels 6 to 8 play the rhythm voices, so user-voice writes reach only channels
// 0 to 5.
const std::initializer_list<int> kMelodyOnly = {0, 1, 2, 3, 4, 5};

const std::vector<WriteCase>& write_cases() {
    // Built once, on the first call. Registers 0x00 to 0x07 mark only the slots on voice 0, on the
    // register's own side. Channel registers 0x10 to 0x28 mark both slots of their channel with
    // the mask 14, and 0x30 to 0x38 mark them with DIRTY_ALL outside rhythm mode. In rhythm mode
    // 0x36 to 0x38 mark only DIRTY_LEVEL on slots 13 to 17. 0x0E marks channels 6 to 8 on entry or
    // exit, and DIRTY_ENV on newly keyed rhythm slots. 0x0A, 0x0F and addresses from 0x40 mark
    // nothing.
    static const std::vector<WriteCase> cases = {
        {"0x00 modulators on voice 0", kChannel2OnVoice3, 0x00, 0x5F,
         on_channels(kAllButChannel2, kModulator, DIRTY_KEYRATE | DIRTY_ENV)},
        {"0x01 carriers on voice 0", kChannel2OnVoice3, 0x01, 0x5F,
         on_channels(kAllButChannel2, kCarrier, DIRTY_KEYRATE | DIRTY_ENV)},
        {"0x02 modulator level", kChannel2OnVoice3, 0x02, 0xC5,
         on_channels(kAllButChannel2, kModulator, DIRTY_LEVEL)},
        {"0x03 waves and carrier level", kChannel2OnVoice3, 0x03, 0xDF,
         merged(on_channels(kAllButChannel2, kModulator, DIRTY_WAVE),
                on_channels(kAllButChannel2, kCarrier, DIRTY_WAVE | DIRTY_LEVEL))},
        {"0x04 modulator envelope", kChannel2OnVoice3, 0x04, 0x12,
         on_channels(kAllButChannel2, kModulator, DIRTY_ENV)},
        {"0x05 carrier envelope", kChannel2OnVoice3, 0x05, 0x12,
         on_channels(kAllButChannel2, kCarrier, DIRTY_ENV)},
        {"0x06 modulator envelope", kChannel2OnVoice3, 0x06, 0x34,
         on_channels(kAllButChannel2, kModulator, DIRTY_ENV)},
        {"0x07 carrier envelope", kChannel2OnVoice3, 0x07, 0x34,
         on_channels(kAllButChannel2, kCarrier, DIRTY_ENV)},
        {"0x00 in rhythm mode", kRhythm, 0x00, 0xFF,
         on_channels(kMelodyOnly, kModulator, DIRTY_KEYRATE | DIRTY_ENV)},
        {"0x03 in rhythm mode", kRhythm, 0x03, 0xFF,
         merged(on_channels(kMelodyOnly, kModulator, DIRTY_WAVE),
                on_channels(kMelodyOnly, kCarrier, DIRTY_WAVE | DIRTY_LEVEL))},
        {"0x0A stores only", kFresh, 0x0A, 0xFF, SlotBits{}},
        {"0x0F test bits", kFresh, 0x0F, 0x0F, SlotBits{}},
        {"0x13 F-number", kFresh, 0x13, 0x44, on_channels({3}, kBoth, 14)},
        {"0x1A mirror of 0x11", kFresh, 0x1A, 0x44, on_channels({1}, kBoth, 14)},
        {"0x23 block and sustain", kFresh, 0x23, 0x2E, on_channels({3}, kBoth, 14)},
        {"0x10 on a held note", kChannel0Keyed, 0x10, 0x55, on_channels({0}, kBoth, 14)},
        {"0x20 key-off", kChannel0Keyed, 0x20, 0x00, on_channels({0}, kBoth, 14)},
        {"0x33 voice and volume", kFresh, 0x33, 0x37, on_channels({3}, kBoth, DIRTY_ALL)},
        {"0x3F mirror of 0x36", kFresh, 0x3F, 0x37, on_channels({6}, kBoth, DIRTY_ALL)},
        {"0x37 voice outside rhythm mode", kFresh, 0x37, 0xA5, on_channels({7}, kBoth, DIRTY_ALL)},
        {"0x40 ignored", kFresh, 0x40, 0xFF, SlotBits{}},
        {"0xFF ignored", kFresh, 0xFF, 0xFF, SlotBits{}},
        {"0x0E enters rhythm mode", kFresh, 0x0E, 0x20, on_channels({6, 7, 8}, kBoth, DIRTY_ALL)},
        {"0x0E leaves rhythm mode", kRhythm, 0x0E, 0x00, on_channels({6, 7, 8}, kBoth, DIRTY_ALL)},
        {"0x0E rhythm keys without rhythm bit", kFresh, 0x0E, 0x1F, SlotBits{}},
        {"0x0E HH key", kRhythm, 0x0E, 0x21, on_slots({{14, DIRTY_ENV}})},
        {"0x0E BD key", kRhythm, 0x0E, 0x30, on_slots({{12, DIRTY_ENV}, {13, DIRTY_ENV}})},
        {"0x0E BD key-off leaves the modulator unmarked", kRhythmWithBD, 0x0E, 0x20,
         on_slots({{13, DIRTY_ENV}})},
        {"0x0E with variant 1 stores only", kVariant1, 0x0E, 0x30, SlotBits{}},
        {"0x36 BD volume", kRhythm, 0x36, 0x7B, on_slots({{13, DIRTY_LEVEL}})},
        {"0x37 HH and SD levels", kRhythm, 0x37, 0xA5, on_slots({{14, DIRTY_LEVEL}, {15, DIRTY_LEVEL}})},
        {"0x38 TOM and CYM levels", kRhythm, 0x38, 0x3C, on_slots({{16, DIRTY_LEVEL}, {17, DIRTY_LEVEL}})},
        {"0x27 channel key in rhythm mode", kRhythm, 0x27, 0x10, on_channels({7}, kBoth, 14)},
    };
    return cases;
}

}  // namespace

TEST(Registers, EachWriteLeavesItsRefreshBits) {
    for (const WriteCase& c : write_cases()) {
        ChipPtr chip = make_chip();
        // Each case gets a new chip so earlier cases leave nothing behind, and clearing after the
        // setup keeps the setup's own marks out of the comparison.
        apply(chip.get(), c.setup);
        clear_dirty(chip.get());
        chip_write_register(chip.get(), c.address, c.data);
        EXPECT_EQ(dirty_of(chip.get()), c.expected) << c.what;
    }
}

TEST(Registers, SweepWritesKeyTheNoteOnOnce) {
    ChipPtr chip = make_chip();
    // F-number 277 (0x15 plus bit 8 from 0x19), block 4, key on, and channel 0 on voice 0 at
    // volume 0.
    auto sweep_writes = [&] {
        chip_write_register(chip.get(), 0x10, 0x15);
        chip_write_register(chip.get(), 0x20, 0x19);
        chip_write_register(chip.get(), 0x30, 0x00);
    };
    // The first sweep keys both slots on: they enter ENV_DAMP, and key_bits holds bits 0 and 1.
    sweep_writes();
    for (int i : {0, 1}) {
        const FmSlot& slot = chip->slots[i];
        EXPECT_EQ(slot.fnum, 277);
        EXPECT_EQ(slot.block, 4);
        EXPECT_EQ(slot.block_fnum, (4 << 9) | 277);
        EXPECT_EQ(slot.keyed, 1);
        EXPECT_EQ(slot.env_state, ENV_DAMP);
        EXPECT_EQ(slot.sustain_on, 0);
    }
    EXPECT_EQ(chip->slots[1].volume_tl, 0);
    EXPECT_EQ(chip->channel_voice[0], 0);
    EXPECT_EQ(chip->key_bits, 3u);

    // Eight steps move the carrier out of the damp; repeating the same writes while the key bit
    // stays set must not start the envelope again.
    for (int i = 0; i < 8; ++i) chip_step(chip.get());
    ASSERT_NE(chip->slots[1].env_state, ENV_DAMP);
    const uint8_t mod_state = chip->slots[0].env_state;
    const uint8_t car_state = chip->slots[1].env_state;
    for (int repeat = 0; repeat < 3; ++repeat) {
        sweep_writes();
        EXPECT_EQ(chip->slots[0].env_state, mod_state);
        EXPECT_EQ(chip->slots[1].env_state, car_state);
        EXPECT_EQ(chip->key_bits, 3u);
        chip_step(chip.get());
    }
}

TEST(Registers, KeyBitOffThenOnKeysAnew) {
    ChipPtr chip = make_chip();
    chip_write_register(chip.get(), 0x20, 0x10);
    for (int i = 0; i < 8; ++i) chip_step(chip.get());
    // Clearing the key bit releases the carrier at once; setting it again puts both slots back
    // into the damp.
    chip_write_register(chip.get(), 0x20, 0x00);
    EXPECT_EQ(chip->slots[1].env_state, ENV_RELEASE);
    EXPECT_EQ(chip->slots[1].keyed, 0);
    EXPECT_EQ(chip->key_bits, 0u);
    chip_write_register(chip.get(), 0x20, 0x10);
    EXPECT_EQ(chip->slots[0].env_state, ENV_DAMP);
    EXPECT_EQ(chip->slots[1].env_state, ENV_DAMP);
}

TEST(Registers, ChannelFieldsCombineTheirRegisters) {
    ChipPtr chip = make_chip();
    chip_write_register(chip.get(), 0x24, 0x2F);  // sustain, block 7, F-number bit 8, no key
    // 0x14 gives the low 8 F-number bits, 0x80, which join bit 8 from 0x24 to make 0x180 on slots
    // 8 and 9.
    chip_write_register(chip.get(), 0x14, 0x80);
    for (int i : {8, 9}) {
        EXPECT_EQ(chip->slots[i].fnum, 0x180);
        EXPECT_EQ(chip->slots[i].block, 7);
        EXPECT_EQ(chip->slots[i].block_fnum, (7 << 9) | 0x180);
    }
    // Sustain reaches only the carrier of a melody channel.
    EXPECT_EQ(chip->slots[9].sustain_on, 1);
    EXPECT_EQ(chip->slots[8].sustain_on, 0);
    EXPECT_EQ(chip->key_bits, 0u);

    // 0x35 = 0x4B: the high nibble 4 selects voice 4, entries 8 and 9, and the low nibble 11 sets
    // the carrier's volume_tl to 4 x 11 = 44.
    chip_write_register(chip.get(), 0x35, 0x4B);
    EXPECT_EQ(chip->channel_voice[5], 4);
    EXPECT_EQ(chip->slots[11].volume_tl, 44);
    EXPECT_EQ(chip->slots[10].patch, &chip->patches[8]);
    EXPECT_EQ(chip->slots[11].patch, &chip->patches[9]);
}

TEST(Registers, UserVoiceWritesSetVoice0Fields) {
    const uint8_t voices[][8] = {
        {0xA5, 0x5A, 0xC7, 0x95, 0x3C, 0xE1, 0x96, 0x4B},
        {0x5A, 0xA5, 0x38, 0x6A, 0xC3, 0x1E, 0x69, 0xB4},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    };
    ChipPtr chip = make_chip();
    // Includes all-ones and all-zeros; each time, every field of voice 0 must follow the eight
    // registers and overwrite the previous voice.
    for (const auto& voice : voices) {
        write_user_voice(chip.get(), voice);
        EXPECT_EQ(fields(chip->patches[0]), unpacked(voice, 0));
        EXPECT_EQ(fields(chip->patches[1]), unpacked(voice, 1));
    }
}

TEST(Registers, MirrorsLandNineBelow) {
    const std::pair<uint32_t, uint32_t> mirrors[] = {{0x19, 0x10}, {0x1F, 0x16}, {0x29, 0x20},
                                                     {0x2F, 0x26}, {0x39, 0x30}, {0x3F, 0x36}};
    for (auto [address, target] : mirrors) {
        ChipPtr chip = make_chip();
        chip_write_register(chip.get(), address, 0x51);
        EXPECT_EQ(chip->regs[target], 0x51) << std::hex << address;
        EXPECT_EQ(chip->regs[address], 0) << std::hex << address;
    }
    // Mirrors also take effect: 0x1A acts as 0x11 on channel 1's slots 2 and 3, and 0x3F = 0x53
    // acts as 0x36, giving channel 6 voice 5 and volume_tl 4 x 3 = 12.
    ChipPtr chip = make_chip();
    chip_write_register(chip.get(), 0x1A, 0x77);
    EXPECT_EQ(chip->slots[2].fnum, 0x77);
    EXPECT_EQ(chip->slots[3].fnum, 0x77);
    chip_write_register(chip.get(), 0x3F, 0x53);
    EXPECT_EQ(chip->channel_voice[6], 5);
    EXPECT_EQ(chip->slots[13].volume_tl, 12);
}

TEST(Registers, AddressesFrom0x40AreIgnoredEntirely) {
    ChipPtr chip = make_chip();
    chip_write_register(chip.get(), 0x20, 0x15);
    // A byte snapshot of the whole chip record, so a change anywhere fails; 0xFFFFFFFF checks that
    // very large addresses do not wrap back into range.
    std::vector<unsigned char> before(sizeof(Ym2413Chip));
    std::memcpy(before.data(), chip.get(), sizeof(Ym2413Chip));
    for (uint32_t address : {0x40u, 0x41u, 0x50u, 0x7Fu, 0xFFu, 0x100u, 0x110u, 0xFFFFFFFFu}) {
        chip_write_register(chip.get(), address, 0xFF);
        EXPECT_EQ(std::memcmp(before.data(), chip.get(), sizeof(Ym2413Chip)), 0)
            << "address " << std::hex << address;
    }
    // Latching 0x40 changes the latch itself, so the snapshot is taken again before the data
    // write, which must then change nothing.
    chip_write_io(chip.get(), 0, 0x40);
    std::memcpy(before.data(), chip.get(), sizeof(Ym2413Chip));
    chip_write_io(chip.get(), 1, 0xFF);
    EXPECT_EQ(std::memcmp(before.data(), chip.get(), sizeof(Ym2413Chip)), 0);
}

TEST(Registers, IoPortLatchesTheAddress) {
    ChipPtr direct = make_chip();
    ChipPtr through_io = make_chip();
    chip_write_register(direct.get(), 0x20, 0x19);
    // Port 0 latches the address and port 1 writes the data; the result matches a direct register
    // write.
    chip_write_io(through_io.get(), 0, 0x20);
    chip_write_io(through_io.get(), 1, 0x19);
    EXPECT_EQ(through_io->io_address, 0x20u);
    EXPECT_EQ(std::memcmp(direct->regs, through_io->regs, sizeof direct->regs), 0);
    EXPECT_EQ(through_io->key_bits, direct->key_bits);
    EXPECT_EQ(through_io->slots[1].block_fnum, direct->slots[1].block_fnum);

    // The latch stays for further data writes; any port with bit 0 set writes.
    chip_write_io(through_io.get(), 3, 0x00);
    EXPECT_EQ(through_io->regs[0x20], 0);
    EXPECT_EQ(through_io->key_bits, 0u);
    chip_write_io(through_io.get(), 2, 0x35);
    EXPECT_EQ(through_io->io_address, 0x35u);
    chip_write_io(through_io.get(), 0xFFFFFFFF, 0x4C);
    EXPECT_EQ(through_io->regs[0x35], 0x4C);
}

TEST(Registers, KeyOffOfModulatorKeepsItsStateWhileCarrierReleases) {
    ChipPtr chip = make_chip();
    // Attack rate 15 skips the attack, decay rate 0 holds the decay.
    const uint8_t voice[8] = {0x01, 0x01, 0x3F, 0x00, 0xF0, 0xF0, 0xF0, 0xF0};
    write_user_voice(chip.get(), voice);
    chip_write_register(chip.get(), 0x20, 0x10);
    // Renders until the carrier reaches decay, at most 2000 samples; the modulator must be in
    // decay as well.
    for (int n = 0; n < 2000 && chip->slots[1].env_state != ENV_DECAY; ++n) chip_render_mono(chip.get());
    ASSERT_EQ(chip->slots[0].env_state, ENV_DECAY);
    ASSERT_EQ(chip->slots[1].env_state, ENV_DECAY);
    clear_dirty(chip.get());
    // Keying off the modulator only clears keyed: its state stays in decay and no refresh bit is
    // set.
    slot_key_up(chip.get(), 0);
    EXPECT_EQ(chip->slots[0].keyed, 0);
    EXPECT_EQ(chip->slots[0].env_state, ENV_DECAY);
    EXPECT_EQ(chip->slots[0].dirty, 0u);
    // The carrier instead enters release and is marked DIRTY_ENV.
    slot_key_up(chip.get(), 1);
    EXPECT_EQ(chip->slots[1].keyed, 0);
    EXPECT_EQ(chip->slots[1].env_state, ENV_RELEASE);
    EXPECT_EQ(chip->slots[1].dirty, DIRTY_ENV);

    // Keying the modulator on again puts it back in the damp and marks DIRTY_ENV.
    slot_key_down(chip.get(), 0);
    EXPECT_EQ(chip->slots[0].keyed, 1);
    EXPECT_EQ(chip->slots[0].env_state, ENV_DAMP);
    EXPECT_EQ(chip->slots[0].dirty, DIRTY_ENV);
}

TEST(Registers, RhythmModeInAndOut) {
    ChipPtr chip = make_chip();
    // Volume registers written before rhythm mode: entering it turns their high nibbles into
    // levels, 9 x 4 = 36 for slot 14 and 6 x 4 = 24 for slot 16.
    chip_write_register(chip.get(), 0x36, 0x40);
    chip_write_register(chip.get(), 0x37, 0x93);
    chip_write_register(chip.get(), 0x38, 0x6C);
    chip_write_register(chip.get(), 0x0E, 0x20);
    EXPECT_EQ(chip->rhythm_on, 1);
    // Rhythm slots 12 to 17 take kinds 0, 1, 3, 3, 3, 3, and only slots 14 and 17 hold their
    // phase.
    const uint8_t kinds_on[6] = {0, 1, 3, 3, 3, 3};
    const uint8_t hold_on[6] = {0, 0, 1, 0, 0, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(chip->slots[12 + i].slot_kind, kinds_on[i]) << "slot " << 12 + i;
        EXPECT_EQ(chip->slots[12 + i].hold_phase, hold_on[i]) << "slot " << 12 + i;
    }
    EXPECT_EQ(chip->channel_voice[6], 16);
    EXPECT_EQ(chip->channel_voice[7], 17);
    EXPECT_EQ(chip->channel_voice[8], 18);
    EXPECT_EQ(chip->slots[14].patch, &chip->patches[34]);
    EXPECT_EQ(chip->slots[17].patch, &chip->patches[37]);
    EXPECT_EQ(chip->slots[14].volume_tl, 36);  // 4 x 9 from 0x37
    EXPECT_EQ(chip->slots[16].volume_tl, 24);  // 4 x 6 from 0x38

    chip_write_register(chip.get(), 0x0E, 0x00);
    EXPECT_EQ(chip->rhythm_on, 0);
    // On leaving, the kinds alternate 0 and 1 again, and the voices come back from the stored high
    // nibbles of 0x36 to 0x38: 0x40, 0x93 and 0x6C give 4, 9 and 6.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(chip->slots[12 + i].slot_kind, i % 2) << "slot " << 12 + i;
        EXPECT_EQ(chip->slots[12 + i].hold_phase, 0) << "slot " << 12 + i;
    }
    EXPECT_EQ(chip->channel_voice[6], 4);
    EXPECT_EQ(chip->channel_voice[7], 9);
    EXPECT_EQ(chip->channel_voice[8], 6);
    // Leaving does not restore the volumes of slots 14 and 16.
    EXPECT_EQ(chip->slots[14].volume_tl, 36);
    EXPECT_EQ(chip->slots[16].volume_tl, 24);
}

TEST(Registers, RhythmLevelsAndVolumes) {
    ChipPtr chip = make_chip();
    chip_write_register(chip.get(), 0x0E, 0x20);
    // In rhythm mode 0x37 = 0xA5 sets slot 14 from the high nibble, 10 x 4 = 40, and slot 15 from
    // the low nibble, 5 x 4 = 20. 0x38 does the same for slots 16 and 17. 0x36 gives slot 13 only
    // its low nibble, 11 x 4 = 44, and the channel voices stay 16 to 18.
    chip_write_register(chip.get(), 0x37, 0xA5);
    EXPECT_EQ(chip->slots[14].volume_tl, 40);
    EXPECT_EQ(chip->slots[15].volume_tl, 20);
    EXPECT_EQ(chip->channel_voice[7], 17);
    chip_write_register(chip.get(), 0x38, 0x3C);
    EXPECT_EQ(chip->slots[16].volume_tl, 12);
    EXPECT_EQ(chip->slots[17].volume_tl, 48);
    EXPECT_EQ(chip->channel_voice[8], 18);
    chip_write_register(chip.get(), 0x36, 0x7B);
    EXPECT_EQ(chip->slots[13].volume_tl, 44);
    EXPECT_EQ(chip->channel_voice[6], 16);
}

TEST(Registers, RhythmSustainReachesSingleRhythmSlots) {
    ChipPtr chip = make_chip();
    chip_write_register(chip.get(), 0x0E, 0x20);
    // The sustain bit (0x20) of each rhythm channel reaches slots 13 to 17, but not slot 12.
    chip_write_register(chip.get(), 0x26, 0x20);
    chip_write_register(chip.get(), 0x27, 0x20);
    chip_write_register(chip.get(), 0x28, 0x20);
    const uint8_t expected[6] = {0, 1, 1, 1, 1, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(chip->slots[12 + i].sustain_on, expected[i]) << 12 + i;
}

// The level-or-voice choice reads the stored register 0x0E, not rhythm_on.
TEST(Registers, HighNibbleFollowsStoredRhythmBit) {
    ChipPtr chip = make_chip();
    chip_set_variant(chip.get(), 1);
    // Under variant 1 the rhythm bit is stored but rhythm_on stays 0, yet 0x37's high nibble still
    // sets slot 14's level, and channel 7's voice stays 0.
    chip_write_register(chip.get(), 0x0E, 0x20);
    ASSERT_EQ(chip->rhythm_on, 0);
    chip_write_register(chip.get(), 0x37, 0xA5);
    EXPECT_EQ(chip->slots[14].volume_tl, 40);
    EXPECT_EQ(chip->slots[15].volume_tl, 20);
    EXPECT_EQ(chip->channel_voice[7], 0);
}

TEST(Registers, RhythmKeysMapToSlots) {
    // Bits 0 to 4 of 0x0E key slot 14, 17, 16, 15 and the pair 12 and 13, but only when bit 5 is
    // set: 0x1F keys nothing.
    const std::pair<uint8_t, uint32_t> keys[] = {
        {0x30, (1u << 12) | (1u << 13)}, {0x21, 1u << 14}, {0x28, 1u << 15},
        {0x24, 1u << 16},                {0x22, 1u << 17}, {0x3F, 0x3F000u},
        {0x1F, 0u},
    };
    for (auto [data, mask] : keys) {
        ChipPtr chip = make_chip();
        chip_write_register(chip.get(), 0x0E, data);
        EXPECT_EQ(chip->key_bits, mask) << std::hex << int(data);
        for (int i = 12; i < 18; ++i) {
            EXPECT_EQ(chip->slots[i].keyed, (mask >> i) & 1) << "slot " << i;
        }
    }
}

TEST(Registers, ChannelKeysAreOredWithRhythmKeys) {
    ChipPtr chip = make_chip();
    chip_write_register(chip.get(), 0x0E, 0x20);
    // Channel 7's key bit keys both of its slots, 14 and 15, through the same key_bits the rhythm
    // keys use.
    chip_write_register(chip.get(), 0x27, 0x10);
    EXPECT_EQ(chip->key_bits, (1u << 14) | (1u << 15));
    EXPECT_EQ(chip->slots[14].keyed, 1);
    EXPECT_EQ(chip->slots[15].keyed, 1);
    // HH added while the channel key holds, once slot 14 is out of its damp:
    // no new key-on, which would put it back into the damp.
    for (int n = 0; n < 5000 && chip->slots[14].env_state == ENV_DAMP; ++n) chip_render_mono(chip.get());
    const uint8_t state = chip->slots[14].env_state;
    ASSERT_NE(state, ENV_DAMP);
    chip_write_register(chip.get(), 0x0E, 0x21);
    EXPECT_EQ(chip->slots[14].env_state, state);
    // The channel key released: HH keeps slot 14 keyed, SD's slot is released.
    chip_write_register(chip.get(), 0x27, 0x00);
    EXPECT_EQ(chip->key_bits, 1u << 14);
    EXPECT_EQ(chip->slots[15].env_state, ENV_RELEASE);
    EXPECT_EQ(chip->slots[14].env_state, state);
}

TEST(Registers, Variant1MakesRhythmRegisterStoreOnly) {
    ChipPtr chip = make_chip();
    chip_set_variant(chip.get(), CHIP_VARIANT_NO_RHYTHM);
    // Under CHIP_VARIANT_NO_RHYTHM the write is stored, but no rhythm key, slot kind or voice
    // changes.
    chip_write_register(chip.get(), 0x0E, 0x30);
    EXPECT_EQ(chip->regs[0x0E], 0x30);
    EXPECT_EQ(chip->rhythm_on, 0);
    EXPECT_EQ(chip->key_bits, 0u);
    EXPECT_EQ(chip->slots[14].slot_kind, SLOT_MODULATOR);
    EXPECT_EQ(chip->channel_voice[6], 0);

    // After a later write to 0x20, key_bits holds slots 12 and 13, matching the BD bit still
    // stored in 0x0E, and slot 12 is in the damp, while rhythm_on stays 0.
    chip_write_register(chip.get(), 0x20, 0x00);
    EXPECT_EQ(chip->key_bits, (1u << 12) | (1u << 13));
    EXPECT_EQ(chip->slots[12].env_state, ENV_DAMP);
    EXPECT_EQ(chip->rhythm_on, 0);
}
